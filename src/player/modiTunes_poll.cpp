// The status poll: the probe's answer read into a fresh iTunesStatus.

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "player/modiTunes.h"
#include "player/modiTunes_internal.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

namespace modiTunes {

namespace {

// A stable 64-bit id from the player's track id and the track's address; 0 when it has neither.
qint64 TrackId(const QString& trackId, const QString& url) {
  if (trackId.isEmpty() && url.isEmpty()) return 0;
  const QByteArray digest = QCryptographicHash::hash((trackId + QChar(0) + url).toUtf8(), QCryptographicHash::Sha256);
  quint64 v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<quint8>(digest.at(i));
  v &= 0x7fffffffffffffffull;
  return v == 0 ? 1 : static_cast<qint64>(v);
}

// A title or artist as the program searches and shows it: on one line. A player may pass a line break
// through from the file's tag; the breaks and the blanks around them become one blank, none at the ends.
QString OneLine(const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("[ \\t]*(?:[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}][ \\t]*)+"));
  QString line;
  qsizetype done = 0;
  for (const QRegularExpressionMatch& m : breaks.globalMatch(text)) {
    line += QStringView(text).mid(done, m.capturedStart() - done);
    if (m.capturedStart() > 0 && m.capturedEnd() < text.size()) line += u' ';
    done = m.capturedEnd();
  }
  return done == 0 ? text : line + QStringView(text).mid(done);
}

// Whether `title` is the name of the file at `url` (extension included), as players give for a track
// whose tags they have not read.
bool IsFileName(const QString& title, const QString& url) {
  if (title.isEmpty() || url.isEmpty()) return false;
  const QUrl address(url);
  const QString name = address.fileName(QUrl::FullyDecoded);
  return !name.isEmpty() && title == name;
}

// Lyrics that use carriage returns alone get the program's line ends.
QString NormaliseLineEnds(QString text) {
  if (!text.contains(modStr::NL)) text.replace(QChar(13), modStr::NL);
  return text;
}

}  // namespace

void UpdateStatus() {
  if (!CheckiTunesStatus() || !iTunesControllable) return;
  auto status = std::make_shared<iTunesStatus>();
  status->Player = PlayerBusName;
  status->PlayerOwner = PlayerOwner;
  Status = status;
  // A refused call reads like an empty answer: no state and no title, so the player counts as stopped.

  const QVariantMap& properties = detail::LastReply.properties;
  const QString state = properties.value(QStringLiteral("PlaybackStatus")).toString();
  if (state == QLatin1String("Stopped")) {
    status->PlayerStatus = 0;
    return;
  }
  if (state == QLatin1String("Paused")) {
    status->PlayerStatus = 2;
  } else if (state != QLatin1String("Playing")) {
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("iTunes returned unknown status (") + state + QStringLiteral("); assuming playing"));
  }

  const QVariantMap metadata = properties.value(QStringLiteral("Metadata")).toMap();
  status->Title = OneLine(metadata.value(QStringLiteral("xesam:title")).toString());
  status->Artist = OneLine(metadata.value(QStringLiteral("xesam:artist")).toStringList().value(0));
  status->Url = metadata.value(QStringLiteral("xesam:url")).toString();
  // A player without the track's tags (yet: mpv as it restarts) names the file: that is no title.
  if (IsFileName(status->Title, status->Url)) status->Title.clear();
  // A player that names neither has no track to tell of yet.
  if (status->Title.isEmpty() && status->Artist.isEmpty()) status->PlayerStatus = 0;

  // A track without a file that takes lyrics may still show what the player knows of them. The file is
  // read off this thread: until it has been, the record says so.
  status->Lyrics = NormaliseLineEnds(metadata.value(QStringLiteral("xesam:asText")).toString());
  if (!status->Url.isEmpty()) detail::TakeFile(*status, detail::TrackFiles().Lookup(status->Url));

  status->ID = TrackId(metadata.value(QStringLiteral("mpris:trackid")).toString(), status->Url);
}

void detail::TakeFile(iTunesStatus& status, const std::optional<trackfile::TrackFileLyrics>& file) {
  status.LyricsAvailable = file && file->canCarry;
  status.CannotCarryBecause = file ? file->because : trackfile::NoLyricsBecause::Reading;
  status.CannotCarryDetail = file && !file->canCarry ? file->reason : QString();
  if (status.LyricsAvailable) status.Lyrics = NormaliseLineEnds(file->lyrics);
}

std::shared_ptr<iTunesStatus> PlayingTrack() {
  if (!Listening) {
    // As the write's own listening does, which launches no player either.
    iTunesInstalled = true;
    UpdateStatus();
    const std::shared_ptr<iTunesStatus> seen = Status;
    Status.reset();  // outside listening nothing keeps a record
    return std::make_shared<iTunesStatus>(seen ? *seen : iTunesStatus(0));
  }
  return std::make_shared<iTunesStatus>(Status ? *Status : iTunesStatus(0));
}

}  // namespace modiTunes
