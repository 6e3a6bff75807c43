// Output templates: bracketed tokens in a template stand for parts of the lyrics on display.

#include <QList>

#include "controls/LyricsField.h"
#include "util/modStr.h"

namespace {

struct Token {
  QString name;
  QString value;
};

// Every token replaced by its value in one pass over the template, letter case ignored: a value is
// never read again, so text that came from a page cannot pose as a token.
QString Expand(const QString& format, const QList<Token>& tokens) {
  QString out;
  out.reserve(format.size());
  qsizetype i = 0;
  while (i < format.size()) {
    const Token* hit = nullptr;
    if (format[i] == QLatin1Char('[')) {
      const QStringView rest = QStringView(format).mid(i);
      for (const Token& t : tokens)
        if (rest.startsWith(t.name, Qt::CaseInsensitive)) {
          hit = &t;
          break;
        }
    }
    if (hit) {
      out += hit->value;
      i += hit->name.size();
    } else {
      out += format[i++];
    }
  }
  return out;
}

// "%" first, so the "%26" that an ampersand becomes is not escaped again.
QString EscapeForIpodLink(const QString& value) {
  return modStr::ReplaceAll(modStr::ReplaceAll(value, QStringLiteral("%"), QStringLiteral("%25")), QStringLiteral("&"),
                            QStringLiteral("%26"));
}

}  // namespace

QString LyricsField::GetLyricsByFormat(const QString& format, bool fullForm) const {
  const Lyrics& data = *LyricsData;
  if (!data.Ready) return QString();
  if (!fullForm) {
    return modStr::RemoveTabReturn(Expand(format, {{QStringLiteral("[title]"), data.Title},
                                                   {QStringLiteral("[artist]"), data.Artist},
                                                   {QStringLiteral("[source]"), data.Source}}));
  }
  const QString shown = GetText();
  const QString body = modStr::GetRestData(shown, modStr::NL + modStr::NL, 2);
  return Expand(format, {{QStringLiteral("[return]"), modStr::NL},
                         {QStringLiteral("[original]"), shown},
                         {QStringLiteral("[title]"), data.Title},
                         {QStringLiteral("[artist]"), data.Artist},
                         {QStringLiteral("[credit]"), data.Credit},
                         {QStringLiteral("[lyrics]"), body},
                         {QStringLiteral("[source]"), data.Source},
                         {QStringLiteral("[title:ipod]"), EscapeForIpodLink(data.Title)},
                         {QStringLiteral("[artist:ipod]"), EscapeForIpodLink(data.Artist)}});
}
