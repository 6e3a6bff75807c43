// The one-pass charset search agrees with the regular expression it replaces, on declarations as
// pages write them and on the ways a declaration can be broken; the other forms HTML allows are read
// as a browser reads them.

#include <gtest/gtest.h>

#include "sites/CharsetDeclaration.h"
#include "util/modStr.h"

namespace {

QString ByPattern(const QByteArray& page) {
  return modStr::RegExSearch(QString::fromLatin1(page), CharsetDeclaration::kPattern, 2);
}

TEST(CharsetDeclaration, AgreesWithItsPattern) {
  struct Row {
    const char* page;
    const char* name;
  } rows[] = {
      {R"(<html><head><meta http-equiv="Content-Type" content="text/html; charset=EUC-JP"></head>)", "EUC-JP"},
      {"<META name='content-type' content='text/html;charset=x-sjis' />", "x-sjis"},
      {"<META\tNAME=\"Content-Type\"\r\n  CONTENT=\"TEXT/HTML;\f\vcharset=UTF-8\"\n/\n>", "UTF-8"},
      {R"(<meta http-equiv="Content-Type" content="text/html; charset=a"b">)", "a\"b"},
      {R"(<meta http-equiv="Content-Type" content="text/html; charset=">)", ""},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=\xe3\x81\x82\">", "\xe3\x81\x82"},
      // Broken ones: the name crosses a line end, a space or a quote is missing, the element never ends.
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf\n-8\">", ""},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf\r-8\">", ""},
      {R"(<meta http-equiv="Content-Type"content="text/html; charset=utf-8">)", ""},
      {R"(<meta http-equiv=Content-Type content="text/html; charset=utf-8">)", ""},
      {R"(<meta  http-equiv="Content-Type" content="text/html; charset=utf-8" x>)", ""},
      {R"(<metahttp-equiv="Content-Type" content="text/html; charset=utf-8">)", ""},
      // An open one before a closed one on the same line, and on the line before.
      {R"(<meta name="Content-Type" content="text/html; charset=a <meta name="Content-Type" content="text/html; charset=b">)",
       "a <meta name=\"Content-Type\" content=\"text/html; charset=b"},
      {"<meta name=\"Content-Type\" content=\"text/html; charset=a\n<meta name=\"Content-Type\" "
       "content=\"text/html; charset=b' >",
       "b"},
      {"", ""},
      {"<", ""},
  };
  for (const Row& r : rows) {
    const QByteArray page(r.page);
    EXPECT_EQ(CharsetDeclaration::Find(page), QString::fromLatin1(r.name)) << r.page;
    EXPECT_EQ(CharsetDeclaration::Find(page), ByPattern(page)) << r.page;
  }
}

TEST(CharsetDeclaration, AgreesWithItsPatternOnCutDeclarations) {
  // Every prefix of a page with two declarations, the first one unclosed.
  const QByteArray page =
      "<head>\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=\" x <META "
      "name='Content-Type'  content=\"text/html;  charset=Shift_JIS'/ >\n</head>";
  for (qsizetype n = 0; n <= page.size(); ++n)
    EXPECT_EQ(CharsetDeclaration::Find(page.left(n)), ByPattern(page.left(n))) << n;
}

// The meta element of any form, read as a browser reads a page before it knows its encoding.
TEST(CharsetDeclaration, TheFirstMetaElementThatDeclaresOne) {
  const struct {
    const char* page;
    const char* name;
  } rows[] = {
      {R"(<meta charset="UTF-8">)", "utf-8"},
      {"<META\tCharSet='Shift_JIS'/>", "shift_jis"},
      {"<meta charset=euc-jp>", "euc-jp"},
      {"<meta/charset=utf-8>", "utf-8"},
      {R"(<meta name="viewport" content="width=device-width"><meta charset="utf-8">)", "utf-8"},
      {R"(<meta content="text/html; charset=EUC-JP" http-equiv="Content-Type">)", "euc-jp"},
      {R"(<meta http-equiv='content-type' content='text/html;charset="iso-2022-jp"'>)", "iso-2022-jp"},
      {R"(<meta content = "text/html; charset = utf-8" http-equiv = "Content-Type">)", "utf-8"},
      // Either may come first in one element; the charset attribute needs no http-equiv.
      {R"(<meta charset="utf-8" content="text/html; charset=euc-jp" http-equiv="Content-Type">)", "utf-8"},
      {R"(<meta content="text/html; charset=euc-jp" charset="utf-8">)", "utf-8"},
      // The first of two attributes of one name counts.
      {R"(<meta charset="utf-8" charset="euc-jp">)", "utf-8"},
      {R"(<meta charset="utf-16le">)", "utf-8"},
      // None: a content without http-equiv, an http-equiv of another kind, an empty name, a comment, an
      // attribute's value, a comment that never ends, a tag that is not meta, after the body's start.
      {R"(<meta content="text/html; charset=euc-jp">)", ""},
      {R"(<meta http-equiv="refresh" content="0; charset=euc-jp">)", ""},
      {R"(<meta charset=""><meta charset="utf-8">)", "utf-8"},
      {R"(<!-- <meta charset="shift_jis"> --><meta charset="utf-8">)", "utf-8"},
      {R"(<!--><meta charset="utf-8">)", "utf-8"},
      {R"(<a title='<meta charset="shift_jis">'><meta charset="utf-8">)", "utf-8"},
      {R"(<!-- <meta charset="utf-8">)", ""},
      {R"(<metadata charset="utf-8">)", ""},
      {R"(<body><meta charset="utf-8">)", ""},
      {R"(<meta charset="utf-8)", ""},
      {"", ""},
      {"<", ""},
      {"<meta", ""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(CharsetDeclaration::FromMetaElement(QByteArray(r.page)), QString::fromLatin1(r.name)) << r.page;
}

// Every cut of a page full of declarations ends the reading within the page.
TEST(CharsetDeclaration, MetaElementsCutAnywhere) {
  const QByteArray page = R"(<html><!-- x --><head a=b c='d' e="f" g><meta name=x content="text/html; )"
                          R"(charset=utf-8" http-equiv="Content-Type"/><meta charset='euc-jp'></head>)";
  for (qsizetype n = 0; n <= page.size(); ++n) (void)CharsetDeclaration::FromMetaElement(page.left(n));
  EXPECT_EQ(CharsetDeclaration::FromMetaElement(page), QStringLiteral("utf-8"));
}

TEST(CharsetDeclaration, TheCharsetOfAContentType) {
  const struct {
    const char* value;
    const char* name;
  } rows[] = {
      {"text/html; charset=UTF-8", "UTF-8"},
      {"text/html;charset=Shift_JIS", "Shift_JIS"},
      {"text/html; Charset = \"EUC-JP\"", "EUC-JP"},
      {"text/html; charset='x-sjis'; foo=bar", "x-sjis"},
      {"text/html; charset=utf-8 ; foo", "utf-8"},
      {"text/html; charsetx; charset=utf-8", "utf-8"},
      {"text/html; charset=\"utf-8", ""},
      {"text/html; charset=", ""},
      {"text/html", ""},
      {"", ""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(CharsetDeclaration::FromContentType(QString::fromLatin1(r.value)), QString::fromLatin1(r.name))
        << r.value;
}

}  // namespace
