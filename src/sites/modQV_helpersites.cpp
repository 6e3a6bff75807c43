// Genius and JOYSOUND: the page helper has already read the site and printed one JSON object with
// "title", "artist", "lyrics" and, for JOYSOUND, "credit". The values are stored as they come: the
// helper delivers them clean.

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/DebugLog.h"

namespace modQV {

namespace {

// Reads the helper's object member by member, in the order the record is filled. The first fault
// (no JSON object, a required member missing or not a text) ends the reading: the fields written
// so far stay, the record stays not ready, and the debug log says what was wrong.
class HelperResult {
 public:
  HelperResult(const QByteArray& output, const QString& site) : mSite(site) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError)
      Fail(QStringLiteral("the helper's output is not JSON (") + error.errorString() + QStringLiteral(")"));
    else if (!doc.isObject())
      Fail(QStringLiteral("the helper's output is not a JSON object"));
    else
      mObject = doc.object();
  }

  // Stores the text of the member into `field`; false (and nothing stored) once reading has failed.
  bool Read(const char* key, QString& field) {
    if (mFailed) return false;
    const QString name = QString::fromLatin1(key);
    const auto it = mObject.constFind(name);
    if (it == mObject.constEnd())
      Fail(QStringLiteral("the helper's output lacks \"") + name + QStringLiteral("\""));
    else if (!it->isString())
      Fail(QStringLiteral("\"") + name + QStringLiteral("\" in the helper's output is not a text"));
    else
      field = it->toString();
    return !mFailed;
  }

 private:
  void Fail(const QString& reason) {
    mFailed = true;
    DebugLog::Event(QStringLiteral("Error"), mSite + QStringLiteral(": ") + reason);
  }

  QString mSite;
  QJsonObject mObject;
  bool mFailed = false;
};

}  // namespace

QString ParsePage_genius(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString site = QStringLiteral("Genius");
  HelperResult result(page, site);
  if (!result.Read("title", lyrics.Title) || !result.Read("artist", lyrics.Artist)) return QString();
  lyrics.Credit = QStringLiteral("Artist: ") + lyrics.Artist;
  if (!result.Read("lyrics", lyrics.LyricsText)) return QString();
  SiteParsing::Complete(lyrics, site);
  return QString();
}

QString ParsePage_joysound(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString site = QStringLiteral("JOYSOUND");
  HelperResult result(page, site);
  if (result.Read("title", lyrics.Title) && result.Read("artist", lyrics.Artist) &&
      result.Read("credit", lyrics.Credit) && result.Read("lyrics", lyrics.LyricsText))
    SiteParsing::Complete(lyrics, site);
  return QString();
}

}  // namespace modQV
