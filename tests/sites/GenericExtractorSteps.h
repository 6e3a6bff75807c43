#pragma once

// The generic extractor's steps written plainly, one text operation after the other, with the
// regular expressions they stand for: what its one-pass code is checked against (the site tests and
// the fuzz target).

#include <QString>

#include "util/modStr.h"

namespace genericsteps {

inline QString PlainTitle(const QString& text) {
  return modStr::SuperTrim(
      modStr::DecodeHTMLCharRef(modStr::RegExSearch(text, QStringLiteral("<TITLE>(.+)</TITLE>"), 1)));
}

inline QString PlainBody(const QString& text) {
  QString body = text;
  for (const char* block : {"<HEAD>([\\w\\W]+?)</HEAD>", "<SCRIPT([\\w\\W]+?)</SCRIPT>", "<STYLE([\\w\\W]+?)</STYLE>"})
    body = modStr::RegExReplace(body, QString::fromLatin1(block), QString());
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  for (const char* tag : {"<BR>", "<BR />", "</div>", "</blockquote>", "</P>"})
    body = modStr::ReplaceAll(body, QString::fromLatin1(tag), modStr::NL);
  body = modStr::RemoveHTMLTags(body);
  body = modStr::ReplaceAll(body, modStr::Tab, QStringLiteral(" "));
  body = modStr::ReplaceAll(body, QStringLiteral("  "), QString());
  for (int i = 0; i < 3; ++i) body = modStr::ReplaceAll(body, modStr::NL + modStr::NL + modStr::NL, modStr::NL);
  for (int i = 0; i < 2; ++i) body = modStr::ReplaceAll(body, modStr::NL + u' ' + modStr::NL, modStr::NL);
  return modStr::SuperTrim(modStr::DecodeHTMLCharRef(body));
}

}  // namespace genericsteps
