#include "player/LyricsTarget.h"

#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "util/SongText.h"

namespace LyricsTarget {

Settings Settings::Now() {
  return Settings{modPrefs::itunes_autoExec, modPrefs::itunes_autoExecSync, modiTunes::CooperationToggleOn(),
                  modiTunes::Listening};
}

bool CooperationWrites(const Settings& s) {
  return s.autoExecSync && s.cooperationToggle;
}

namespace {

// The bridge polls the player while cooperation is on; without its poll the write is the other one's.
bool CooperationDecides(const Settings& s) {
  return CooperationWrites(s) && s.listening;
}

bool SameTrack(const iTunesStatus& a, const iTunesStatus& b) {
  return a.ID == b.ID && a.Title == b.Title && a.Artist == b.Artist;
}

}  // namespace

bool WriteWanted(const Settings& settings) {
  return settings.autoExec || CooperationDecides(settings);
}

Start StartNow() {
  const Settings settings = Settings::Now();
  return Start{settings.cooperationToggle, CooperationWrites(settings) && settings.listening, WriteWanted(settings)};
}

Plan AfterDownload(const Settings& settings, const iTunesStatus* polled, bool startedForTrack) {
  // The cooperation writes whatever was downloaded into the track playing: only its own song goes in,
  // unless the download was started for that very track.
  if (CooperationDecides(settings) && polled) {
    if (polled->PlayerStatus == 0) return {Action::NotPlaying, false, true};
    return {Action::Write, !startedForTrack, true};
  }
  // The user asked for every download in the player: it goes into the track that played at its start.
  return {settings.autoExec ? Action::Write : Action::None, false, false};
}

Plan AfterDownloadNow(bool startedForTrack) {
  return AfterDownload(Settings::Now(), modiTunes::Status.get(), startedForTrack);
}

Song SongOf(const Lyrics& record) {
  const bool unknownSite = record.InternalSource.compare(QStringLiteral("unknown"), Qt::CaseInsensitive) == 0;
  return Song{record.Title, unknownSite ? QString() : record.Artist};
}

Verdict Decide(const Request& request, const iTunesStatus& playing,
               const std::optional<trackfile::FileIdentity>& playingFile) {
  const iTunesStatus& target = request.target ? *request.target : playing;
  if (!target.SamePlayer(playing)) return Verdict::OtherPlayer;
  if (playing.PlayerStatus == 0 || !SameTrack(playing, target)) return Verdict::TrackEnded;
  if (!playing.LyricsAvailable) return Verdict::CannotCarry;
  if (playingFile && target.File.known && *playingFile != target.File) return Verdict::FileReplaced;
  if (const std::optional<Song>& song = request.onlySong) {
    if (!SongText::SameName(song->title, playing.Title)) return Verdict::OtherTitle;
    // An artist missing on either side is no evidence against the song.
    if (!song->artist.trimmed().isEmpty() && !playing.Artist.trimmed().isEmpty() &&
        !SongText::SameName(song->artist, playing.Artist))
      return Verdict::OtherArtist;
  }
  return Verdict::Write;
}

QString OtherSongText(Verdict verdict, const Song& lyrics, const iTunesStatus& playing) {
  const auto song = [verdict](const QString& title, const QString& artist) {
    QString text = QStringLiteral("《") + title + QStringLiteral("》");
    if (verdict == Verdict::OtherArtist) text += QStringLiteral("（") + artist + QStringLiteral("）");
    return text;
  };
  const QString reason =
      verdict == Verdict::OtherArtist ? QStringLiteral("とは歌手が違うため") : QStringLiteral("の歌詞ではないため");
  return song(lyrics.title, lyrics.artist) + QStringLiteral("は再生中の") + song(playing.Title, playing.Artist) +
         reason + QStringLiteral("、設定しませんでした");
}

}  // namespace LyricsTarget
