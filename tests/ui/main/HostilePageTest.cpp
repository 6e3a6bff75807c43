// Downloads from the main window's queue against a server that never stops sending, and addresses
// that look like curl's own patterns.

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include "DriverTest.h"
#include "ui/main/winFloatingLyrics.h"

using testsupport::HttpReply;

namespace {

class HostilePageTest : public DriverTest {};

TEST_F(HostilePageTest, AnEndlessPageFailsAloneAndAPatternAddressIsOneFetch) {
  server_.Route("/endless",
                HttpReply::Page(QByteArray()).Streamed(QByteArray("<p>more and more</p>\n").repeated(10000), -1));
  server_.Route("/list[1-3]/{a,b}.html", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  dialogs_.Expect(U(u8"受信したデータが 16 MB を超えたため、ダウンロードを中止しました。"));
  window_->AddQueue(server_.Url(QStringLiteral("/endless")));
  window_->AddQueue(server_.Url(QStringLiteral("/list[1-3]/{a,b}.html")));
  ASSERT_TRUE(WaitIdle(60000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  EXPECT_FALSE(dialogs_.Shown().value(0).Text().contains(U("more and more")));

  ASSERT_EQ(server_.Requests().size(), 2);
  EXPECT_TRUE(server_.Requests()[1].Path().endsWith("/list[1-3]/{a,b}.html"));
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
  EXPECT_TRUE(ViewText().endsWith(U("one line of words"))) << ViewText().toStdString();
}

TEST_F(HostilePageTest, LyricsOfOneMegabyteLineShowTheirBeginningAndEveryOutputTakesThemWhole) {
  const QByteArray line = QByteArray("words without end ").repeated(58255) + "THE END";
  ASSERT_GT(line.size(), 1000 * 1000);
  server_.Route("/long",
                HttpReply::Page("<html><head><title>Long</title></head><body><div>" + line + "</div></body></html>"));
  server_.Route("/short", HttpReply::Page("<html><head><title>Short</title></head><body><div>one line of words</div>"
                                          "</body></html>"));
  modPrefs::copy_autoExec = true;
  modPrefs::other_disableAutoExecOnUnknownSite = false;  // the fixture server is no known lyrics site
  window_->AddQueue(server_.Url(QStringLiteral("/long")));
  ASSERT_TRUE(WaitIdle(60000));
  ASSERT_TRUE(Ready());
  LyricsField* view = window_->MainLyrics();
  // The view lays out only the beginning, says it is cut, and takes no typing meanwhile.
  EXPECT_TRUE(view->IsCut());
  EXPECT_LT(view->document()->characterCount(), LyricsField::kShownCharacters + 200);
  EXPECT_TRUE(view->toPlainText().endsWith(U(u8"文字をコピー、保存、適用に使います）")))
      << view->toPlainText().right(80).toStdString();
  EXPECT_TRUE(view->isReadOnly());
  // What leaves the program is the whole text: the view's text, the clipboard, the record.
  EXPECT_TRUE(ViewText().endsWith(QStringLiteral("THE END")));
  EXPECT_GT(ViewText().size(), line.size());
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.contains(QString::fromLatin1(line))) << copied.size();

  // The next page is shown whole, and the view takes typing again.
  window_->AddQueue(server_.Url(QStringLiteral("/short")));
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(view->IsCut());
  EXPECT_FALSE(view->isReadOnly());
  EXPECT_TRUE(ViewText().endsWith(U("one line of words")));
}

}  // namespace
TEST_F(HostilePageTest, AWordOfAMillionLettersIsShownInBothViewsAndEveryOutputTakesItWhole) {
  const QByteArray word = QByteArray("x").repeated(1024 * 1024) + "END";
  server_.Route("/word",
                HttpReply::Page("<html><head><title>Word</title></head><body><div>" + word + "</div></body></html>"));
  modPrefs::copy_autoExec = true;
  modPrefs::other_disableAutoExecOnUnknownSite = false;  // the fixture server is no known lyrics site
  window_->AddQueue(server_.Url(QStringLiteral("/word")));
  ASSERT_TRUE(WaitIdle(60000));
  ASSERT_TRUE(Ready());
  ASSERT_NE(winFloatingLyrics::existing(), nullptr);
  for (LyricsField* view : {window_->MainLyrics(), winFloatingLyrics::existing()->MainLyricsView()}) {
    EXPECT_TRUE(view->IsCut());
    int longest = 0;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) longest = qMax(longest, b.length() - 1);
    EXPECT_LE(longest, LyricsField::kLaidOutParagraph);
    EXPECT_TRUE(view->GetText().endsWith(QString::fromLatin1("\n\n" + word)))
        << view->GetText().right(40).toStdString();
  }
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.contains(QString::fromLatin1(word))) << copied.size();
}
