// The tracks' files as the poll sees them: read off the main thread, and a record that was waiting for
// its file's read brought up to date when the read ends.

#include "player/modiTunes.h"
#include "player/modiTunes_internal.h"

namespace modiTunes {

namespace {

// A read ended: the record of the playing track that waited for it takes what was read, so the next look
// at the track need not wait for the next poll.
void FileRead(const QString& url) {
  const std::shared_ptr<iTunesStatus> seen = Status;
  if (!seen || seen->Url != url || seen->CannotCarryBecause != platform::NoLyricsBecause::Reading) return;
  const std::optional<platform::TrackFileLyrics> file = detail::TrackFiles().Lookup(url);
  if (!file) return;  // changed again since: another read runs
  auto settled = std::make_shared<iTunesStatus>(*seen);
  detail::TakeFile(*settled, file);
  Status = settled;
}

}  // namespace

platform::TrackTagCache& detail::TrackFiles() {
  static platform::TrackTagCache cache([](const QString& url) { return platform::TagLibLyricsStore().Read(url); });
  static const bool connected = QObject::connect(&cache, &platform::TrackTagCache::Finished, &cache, &FileRead);
  Q_UNUSED(connected);
  return cache;
}

std::shared_ptr<iTunesStatus> detail::Settled(const std::shared_ptr<iTunesStatus>& status) {
  if (!status || status->CannotCarryBecause != platform::NoLyricsBecause::Reading) return status;
  auto settled = std::make_shared<iTunesStatus>(*status);
  TakeFile(*settled, TrackFiles().ReadNow(status->Url));
  if (Status == status) Status = settled;
  return settled;
}

}  // namespace modiTunes
