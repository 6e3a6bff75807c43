// Cleaning a remote page before Qt lays it out: the bounds hold for pages of any shape, and the
// page's text survives them.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

#include "support/QtGTest.h"
#include "util/RemoteHTML.h"

namespace {

// Gives the number of tables on the deepest path below a frame. A frame adds one only if it is a
// QTextTable, so the root frame adds nothing: two tables side by side give 1, a table inside a
// cell of another gives 2.
int TableDepth(QTextFrame* frame) {
  int deepest = 0;
  for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, TableDepth(child));
  return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

// Measures the nesting in the document Qt builds from the markup, not in the tags, so tables that
// Qt would add or drop while parsing are counted as they end up.
int Laid(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return TableDepth(document.rootFrame());
}

TEST(RemoteHTMLTest, CasesOfShape) {
  // The 30 levels must stay above kMaxTableDepth, or no table would have to be dropped and the
  // counts below would prove nothing.
  const QString deep = QStringLiteral("<table><tr><td>").repeated(30) + QStringLiteral("core") +
                       QStringLiteral("</td></tr></table>").repeated(30) + QStringLiteral("after");
  const QString cleaned = RemoteHTML::Clean(deep);
  EXPECT_EQ(cleaned.count(QStringLiteral("<table>")), RemoteHTML::kMaxTableDepth);
  EXPECT_EQ(cleaned.count(QStringLiteral("</table>")), RemoteHTML::kMaxTableDepth);
  EXPECT_EQ(Laid(cleaned), RemoteHTML::kMaxTableDepth);
  // "core" sits inside the levels past the bound and "after" follows all the closing tags, so both
  // show that dropping a table keeps its text.
  QTextDocument document;
  document.setHtml(cleaned);
  EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("core")));
  EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("after")));

  // Each output is compared exactly. A cell without a row gets one, a colspan of 99999 comes out
  // as 64, and a </b> whose <b> lies outside the cell is dropped, so "y" stays in the cell with
  // "x".
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<p>a < b & c</p>", "<p>a &lt; b & c</p>"},
      {"x<!-- hidden <table> -->y<!-- never closed", "xy"},
      {"<!DOCTYPE html><?xml version=\"1.0\"?>text", "text"},
      {"<script>if (a<b) document.write('<td>')</script>t", "t"},
      {"<style>p { a<b } </style  >t", "<style>p { a b } </style>t"},
      {"</div></table></b>text", "text"},
      {"<table><td colspan=\"99999\" rowspan=3>c</table>",
       "<table><tr><td colspan=\"64\" rowspan=3>c</td></tr></table>"},
      {"<td>cell</td> outside", " cell outside"},
      {"<table><tr><td><b>x</td><td>y</b></table>", "<table><tr><td><b>x</b></td><td>y</td></tr></table>"},
      {"<b><table><tr><td>x</b>y", "<b><table><tr><td>xy</td></tr></table></b>"},
      {"<p>plain <a href=\"x.html\">link</a></p>", "<p>plain <a href=\"x.html\">link</a></p>"},
      {"text<", "text&lt;"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoteHTML::Clean(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

  // Unclosed nesting elements stop counting at the bound; their text stays.
  const QString divs = RemoteHTML::Clean(QStringLiteral("<div>t").repeated(1000));
  EXPECT_EQ(divs.count(QStringLiteral("<div>")), RemoteHTML::kMaxNestingDepth);
  // Neither div tag contains a "t", so this counts the texts alone.
  EXPECT_EQ(divs.count(u't'), 1000);
  // Paragraphs and list items, often left open, are never counted.
  EXPECT_EQ(RemoteHTML::Clean(QStringLiteral("<p>a<li>b").repeated(500)).count(QStringLiteral("<p>")), 500);
}

TEST(RemoteHTMLTest, ALongPageIsCutAndSaysSo) {
  // Each paragraph is 11 characters, so the page is 11 times the limit.
  const QString page = QStringLiteral("<p>line</p>").repeated(RemoteHTML::kMaxCharacters);
  const QString cleaned = RemoteHTML::Clean(page);
  // The 100 spare characters leave room for the notice and the closing tags added after the cut.
  EXPECT_LT(cleaned.size(), RemoteHTML::kMaxCharacters + 100);
  EXPECT_TRUE(cleaned.endsWith(U(u8"……（ページが長すぎるため、ここから先は表示していません）</p>")));
}

// Random pages of hostile shapes: every one comes out within the bounds.
TEST(RemoteHTMLTest, RandomShapesStayWithinTheBounds) {
  const QStringList pieces = {
      "<table>", "</table>", "<tr>",          "</tr>",      "<td>",    "</td>",    "<th colspan=1000>",
      "<tbody>", "<div>",    "</div>",        "<ul>",       "<li>",    "</ul>",    "<blockquote>",
      "<b>",     "</b>",     "<font size=7>", "<span>",     "</span>", "<p>",      "<",
      ">",       "<!--",     "-->",           "<a href=x>", "</a>",    "<script>", "</script>",
      "<br>",    "text ",    "ひらがな"};
  // The fixed seed gives the same pages on every run, so a traced page number can be reproduced.
  QRandomGenerator random(20261217);
  for (int page = 0; page < 60; ++page) {
    QString html;
    const int length = static_cast<int>(random.bounded(200, 4000));
    for (int i = 0; i < length; ++i) html += pieces.at(static_cast<int>(random.bounded(pieces.size())));
    const QString cleaned = RemoteHTML::Clean(html);
    SCOPED_TRACE(page);
    // A lone "<" grows to four characters as "&lt;" and open elements gain closing tags, hence a
    // bound above the input's own size.
    EXPECT_LE(cleaned.size(), 2 * html.size() + 100);
    EXPECT_LE(Laid(cleaned), RemoteHTML::kMaxTableDepth);
  }
}

}  // namespace
