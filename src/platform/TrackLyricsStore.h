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

// Why lyrics were not written, in the terms the user is told.
enum class WriteFailure {
  None,          // written, and read back with the audio checked
  CannotCarry,   // the file cannot carry lyrics (`because` says why)
  Replaced,      // another file stands where the one expected was
  DiskFull,      // no room on the disk for what the write needs
  NoPermission,  // this user may not write there
  Changed,       // the file was changed, moved or removed while it was written
  Journal,       // the write could not be recorded in the journal first
  NotWhole,      // the new version did not read back whole: the lyrics, or the audio, not as they must be
  System,        // another error of the system (`error` names it)
};

struct WriteResult {
  WriteFailure failure = WriteFailure::None;
  int error = 0;                                       // the system's error number behind the failure, when one is
  QString reason;                                      // for the log, in English
  NoLyricsBecause because = NoLyricsBecause::Nothing;  // with CannotCarry
  bool unfinished = false;  // the track was left part-way changed: the next start finishes it
  bool Written() const { return failure == WriteFailure::None; }
};

class TrackLyricsStore {
 public:
  virtual ~TrackLyricsStore() = default;
  // What the file at the address (a file: URL) holds.
  virtual TrackFileLyrics Read(const QString& url) = 0;
  // Writes the lyrics into the file the address names, when it is the file of identity `expected`
  // (when that is known), and reads them back. Runs off the main thread; the file stays either as it
  // was or whole with the lyrics.
  virtual WriteResult Write(const QString& url, const QString& lyrics, const FileIdentity& expected = {}) = 0;
};

// Through TagLib, opened only on a file whose start shows the kind its name claims, and reading a
// bounded amount of it: ID3v2 USLT (MP3), Xiph LYRICS (FLAC, Ogg), MP4 ©lyr, APE LYRICS (APE, WavPack) and
// ASF WM/Lyrics. Only the lyrics change: the file keeps its tags, their versions and its audio, and what
// it carries besides its bytes (owner, group, mode, extended attributes, hard links, holes).
class TagLibLyricsStore : public TrackLyricsStore {
 public:
  TrackFileLyrics Read(const QString& url) override;
  WriteResult Write(const QString& url, const QString& lyrics, const FileIdentity& expected = {}) override;
};

}  // namespace platform
