// The one-pass charset search agrees with the regular expression it replaces, on declarations as
// pages write them and on the ways a declaration can be broken.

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

}  // namespace
