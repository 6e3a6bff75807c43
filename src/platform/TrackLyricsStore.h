#pragma once

// The lyrics stored in a track's own audio file, which the player names by address. Only a local,
// regular audio file that may be written, in a format whose tag has a lyrics field, can carry them.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// Which file a path names at one moment: a file put in its place (another song copied over it, say)
// has another identity. Unknown for what is not a local file that exists.
struct FileIdentity {
  bool known = false;
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a file: URL names now.
FileIdentity IdentifyFile(const QString& url);

// Why a track cannot carry lyrics, in the terms the user is told.
enum class NoLyricsBecause {
  Nothing,     // it can
  NotLocal,    // a stream, or a file on another computer
  Missing,     // the file is not there
  Unreadable,  // not a regular file that can be read
  ReadOnly,
  Format,    // a file of a format without a lyrics field, or no audio file at all
  Tag,       // a tag that cannot be changed without losing what it holds
  Mismatch,  // the file's start does not show the kind its name claims
  Reading,   // not known yet: the file is being read
};

struct TrackFileLyrics {
  bool canCarry = false;  // lyrics can be written into this track's file
  QString lyrics;         // the lyrics the file holds; empty when none
  QString reason;         // why the track cannot carry lyrics (for the log)
  NoLyricsBecause because = NoLyricsBecause::NotLocal;
};

// Why the address cannot name a file that carries lyrics, told by its name and the file's kind and
// permissions alone; nothing when the file must be read to tell.
std::optional<TrackFileLyrics> RefusedUnread(const QString& url);

class TrackLyricsStore {
 public:
  virtual ~TrackLyricsStore() = default;
  // What the file at the address (a file: URL) holds.
  virtual TrackFileLyrics Read(const QString& url) = 0;
  // Writes the lyrics and reads them back. Empty when written and confirmed; else why not.
  virtual QString Write(const QString& url, const QString& lyrics) = 0;
};

// Through TagLib, opened only on a file whose start shows the kind its name claims, and reading a
// bounded amount of it: ID3v2 USLT (MP3), Xiph LYRICS (FLAC, Ogg), MP4 ©lyr, APE LYRICS (APE, WavPack) and
// ASF WM/Lyrics. Only the lyrics change: the file keeps its tags, their versions and its audio.
class TagLibLyricsStore : public TrackLyricsStore {
 public:
  TrackFileLyrics Read(const QString& url) override;
  QString Write(const QString& url, const QString& lyrics) override;
};

}  // namespace platform
