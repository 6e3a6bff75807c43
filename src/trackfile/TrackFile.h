#pragma once

// A track's own audio file, as the rest of the program sees it: what it holds (read off the main thread,
// once per file identity), and lyrics written into it whole. Only a local, regular audio file that may be
// written, in a format whose tag has a lyrics field, can carry them.
// A write leaves the track either exactly as it was or whole with the lyrics, whatever cuts it off; what
// a cut leaves is settled at the next start, or as soon as its disk is back.
//
// This header is all the rest of the program includes. Behind it stand rooms by idea, each including only
// the rooms below it (tests/layers/test_layers.py):
//
//  settle/    what cut-off writes left in the journal, finished or undone only onto the bytes they left
//  tags/      the formats' tags and containers, read and rendered by the program or through TagLib; the
//             store whose Write runs a write's steps
//  journal/   a write's steps: the track held open, the new version, the rename or the write in place with
//             its undo file, each recorded in the journal first; every byte moved through FileBytes; the
//             file work's lanes, and the look that keeps out of a disk whose work stands still
//  (here)     this face and the file's look: an address's local path, a file's identity, the mount table,
//             whether a disk lies on another computer, TrackTagCache
//
// The entry points, and where each one's order is kept beside its code:
//
//  a look       LookAtFile (the main thread waits a moment at most), TrackTagCache::Lookup (a file read
//               once per identity), FileSystemOf, OnNetworkFileSystem
//  a write      WriteTrack: TrackLyricsStore::Write (TagLibLyricsStore) on the file work of the track's
//               disk, answered once; HangingWork refuses a disk whose work hangs. The steps, each with its
//               function: journal/ReplaceTrack.h; the wait: WriteTrack in journal/TrackWork.cpp
//  the settling SetJournalFolder at start-up, then SettleLeftovers; Told and LetGo once the user has seen
//               what it found; RecheckWhenBack. The steps, each with its function:
//               settle/RecoverLeftovers.cpp
//  the work     RunWork and WorkBusy: one lane for each file system (journal/TrackWork.cpp)
//  the quit     SettleForQuit: its order beside it in journal/TrackWork.cpp

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

namespace trackfile {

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

// The identity of the file a file: URL names now. It waits as long as the file's file system does.
FileIdentity IdentifyFile(const QString& url);

// Whether a file system of this type (statfs's f_type) lies on another computer: NFS, SMB/CIFS, AFS,
// Ceph, 9p, Coda, NCP, and FUSE when `mountType`, the type the mount table names ("fuse.sshfs"), is one
// of the remote ones (sshfs, rclone, s3fs..., and the desktops' own network folders: GNOME's
// gvfsd-fuse, KDE's kio-fuse). A write there may fail or hang as the network does.
bool NetworkFileSystem(quint64 type, const QString& mountType = QString());
// A file system as the file work knows it: the device number the mount table gives its mount.
using FileSystem = quint64;
// The file system that holds the file a file: URL names: the one of `identity`, when it is known and
// mounted, else the mount whose point holds the path. Told by the mount table alone: never waits.
FileSystem FileSystemOf(const QString& url, const FileIdentity& identity = {});
// Whether that file system lies on another computer, told by the mount table's type for it.
bool OnNetworkFileSystem(const QString& url, const FileIdentity& identity = {});
// Whether the file system of this device number is served by a process (FUSE) or another computer, whose
// server may stop answering: told by the mount table's type alone.
bool ServedFileSystem(FileSystem fileSystem);

// Why a track cannot carry lyrics, in the terms the user is told.
enum class NoLyricsBecause {
  Nothing,     // it can
  NotLocal,    // a stream, or a file on another computer
  Missing,     // the file is not there
  Unreadable,  // not a regular file that can be read
  ReadOnly,
  Format,    // a file of a format without a lyrics field, or no audio file at all
  Tag,       // a tag that cannot be changed without losing what it holds (`reason` says which)
  Mismatch,  // the file's start does not show the kind its name claims
  Reading,   // not known yet: the file is being read
  Damaged,   // the file's structure is damaged: it cannot be read as its kind (`reason` says where)
  Streams,   // the file holds several streams side by side
  NoAudio,   // the file holds no audio data
};

struct TrackFileLyrics {
  bool canCarry = false;  // lyrics can be written into this track's file
  QString lyrics;         // the lyrics the file holds; empty when none
  QString reason;         // why the track cannot carry lyrics, in the user's language (the log, and the
                          // user with Tag, Damaged, Streams and NoAudio, and Format where it names what
                          // the file holds: FormatNamesWhatItHolds)
  NoLyricsBecause because = NoLyricsBecause::NotLocal;
  int error = 0;  // with Unreadable: the system's error that kept the file from being read, when one did
};

// Whether the reason of a refusal of the file's format says what the file holds (an RF64 WAV, an Ogg stream
// of another kind), beyond a kind the program does not read or write.
bool FormatNamesWhatItHolds(const QString& reason);

// Why the address cannot name a file that carries lyrics, told by its name and the file's kind and
// permissions alone; nothing when the file must be read to tell.
std::optional<TrackFileLyrics> RefusedUnread(const QString& url);

// RefusedUnread and IdentifyFile of an address, as the main thread may ask them: looked at on a thread of
// its own, and waited for `waitMs` at most. Nothing when the file has not answered by then (a file server
// gone), and at once while an earlier look into the file system it lies on (its mount, or the one a link
// on its way leads into) still waits: one look that hangs for each file system, however many files.
struct FileLook {
  std::optional<TrackFileLyrics> refused;
  FileIdentity identity;
};
std::optional<FileLook> LookAtFile(const QString& url, int waitMs = 250);
// Runs `work`, a look or a read of a track's file, in a process of its own that shares this thread's memory
// and files while this thread waits: a file whose server does not answer holds that process, and no thread
// the program needs in order to end.
void LookApart(const std::function<void()>& work);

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
  Unconfirmed,   // written to its end, but the track could not be read back where it is (its disk
                 // unmounted meanwhile, say): it may hold the lyrics; looked at again when a disk comes back
  Unreadable,    // the file could not be read (`error` names why): its disk or its share gone, say
  System,        // another error of the system (`error` names it)
};

struct WriteResult {
  WriteFailure failure = WriteFailure::None;
  int error = 0;   // the system's error number behind the failure, when one is
  QString reason;  // for the log, in English; with CannotCarry in the user's language, as TrackFileLyrics's
  NoLyricsBecause because = NoLyricsBecause::Nothing;  // with CannotCarry
  bool unfinished = false;     // the track was left part-way changed: finished when its disk answers again
  QString folder = QString();  // with DiskFull: a folder on the disk that is full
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
  // Whether the file (of identity `identity`, when known) lies on another computer (OnNetworkFileSystem);
  // asked on the main thread as a write starts, so it never waits on the file.
  virtual bool OnNetwork(const QString& url, const FileIdentity& identity) {
    return OnNetworkFileSystem(url, identity);
  }
};

// Through TagLib, opened only on a file whose start shows the kind its name claims (after an ID3v2 tag,
// the kind what follows it shows), and reading a bounded amount of it: ID3v2 USLT (MP3, and the ID3 chunk
// of WAV and AIFF), Xiph LYRICS (FLAC, Ogg), MP4 ©lyr, APE LYRICS (APE, WavPack) and ASF WM/Lyrics. Lyrics
// found elsewhere where readers look (TXXX, UNSYNCEDLYRICS, another comment block, the APE tag or Lyrics3v2
// block behind an MP3) count as the file's, and a write clears them. Only the lyrics change: the file
// keeps its tags, their versions (but ID3v2.2, written as ID3v2.4 or, where it holds frames ID3v2.4
// lacks, ID3v2.3, and the unsynchronisation, extended header and footer of an ID3v2 tag, which are
// dropped) and its audio, and what it carries besides its bytes (owner, group, mode, extended attributes,
// hard links, holes); a new tag carries the fields readers took from the file's other tags, as the
// player showed them.
class TagLibLyricsStore : public TrackLyricsStore {
 public:
  TrackFileLyrics Read(const QString& url) override;
  WriteResult Write(const QString& url, const QString& lyrics, const FileIdentity& expected = {}) override;
};

// What a track's file holds, read off the main thread and once per file identity: the poll asks every
// second, and an unchanged file is not read again. A read runs on a thread of its own, which nothing
// waits for: a quit leaves a read still running behind.
class TrackTagCache : public QObject {
  Q_OBJECT
 public:
  // `read` reads one file; it runs on another thread and shares nothing with the caller's objects.
  using Reader = std::function<TrackFileLyrics(const QString& url)>;
  explicit TrackTagCache(Reader read, QObject* parent = nullptr);
  ~TrackTagCache() override;

  // At once: what the file the address names now holds, when it has been read in its present state
  // (or needs no reading); else nothing, and a read of it starts unless one runs. A file that does not
  // answer a look (LookAtFile) answers what was last read of it, or nothing.
  std::optional<TrackFileLyrics> Lookup(const QString& url);
  // Forgets what was read; reads still running are dropped when they end.
  void Clear();

 Q_SIGNALS:
  // A read of the file at this address ended; Lookup answers it while the file stays as it was.
  void Finished(const QString& url);

 private:
  struct Shared;
  std::optional<TrackFileLyrics> Known(const QString& url, const FileIdentity& identity);
  std::optional<TrackFileLyrics> LastRead(const QString& url);
  std::shared_ptr<Shared> shared_;
  Reader read_;
};

// --- The journal, and what earlier runs left in it ---

enum class FolderState {
  Ready,       // a folder of this user's own (made when missing)
  MovedAside,  // something else was at its path: moved aside and a fresh folder made
  Unusable,    // neither: nothing can be recorded
};
struct FolderCheck {
  FolderState state = FolderState::Ready;
  QString aside;  // where what stood at the path went
  int error = 0;  // why the folder is unusable
};

// Makes `folder` the journal's folder and takes this run's lock in it. Only a real folder owned by this
// user is used as it is; anything else at the path (a link, a file, a FIFO, another user's folder) is
// moved aside under its name, a dot and the time, and a fresh folder made. An empty path: nothing is
// recorded (tests).
FolderCheck SetJournalFolder(const QString& folder);
QString JournalFolder();

// What settling the journal did, each track by its path.
struct Leftovers {
  QStringList removed;   // copies removed
  QStringList finished;  // tracks whose cut-off write was finished
  QStringList undone;    // tracks whose cut-off write was undone (only its old bytes were intact)
  // Tracks changed since the cut that hold a version's whole audio (another tag, the same song copied over):
  // untouched, and what could mend them goes once the user is told.
  QStringList leftAlone;
  // Tracks that may be half written and could not be mended now, with the files that can mend them; kept
  // for a later settling, and told once for each reason: a reason that holds now is told again.
  struct Damaged {
    enum class Why {
      Missing,     // not found (moved elsewhere, deleted, its disk not there)
      Unwritable,  // found, but it cannot be read or written now (`error`: a disk back read-only, say)
      Unsearched,  // not among the files of its folder that were looked at, and the folder holds more
      Unsure,      // found, but whether it was changed since cannot be told: what would tell (`files`) is
                   // damaged or gone, or, a bare record, has no sums to tell damage from a change
      Damaged,     // found, but what could mend it was found damaged or gone (`files`)
      Record,      // the journal's record of the write is damaged (`files`), and its undo file cannot stand in
      Changed,     // found, changed since the cut, but its audio is neither version's whole audio: the files
                   // that hold them are kept until the user lets them go
    };
    QString track;
    QString undo;
    QString newVersion;
    Why why = Why::Missing;
    QStringList files;
    QString entry;  // the journal's entry
    int error = 0;  // with Unwritable: the system's error
  };
  QList<Damaged> damaged;
  QStringList leftAloneEntries;  // the entries of the tracks left alone, kept until the user is told
  // Tracks of writes that could not be read back (RecheckWhenBack), readable again: with the lyrics, or
  // without them.
  QStringList landed;
  QStringList notLanded;
  int keptForLater = 0;  // entries kept for a later settling (damaged ones included)
  // Files that stood where the journal's undo files go but were none of this program's: moved out of
  // the journal's folder to these paths, never removed.
  QStringList movedAside;
  FileSystem fileSystem = 0;  // the file system settled; 0: all at once
};

// Settles what runs that have ended left in the journal, and with `thisRun` what this run's writes left
// (cut off by a disk that went away); what a living run holds, and what this run's work still running
// recorded, is left to them. With `only`, only what lies on that file system (LeftoversByFileSystem); else
// all at once. Runs on the file work of the file system settled. Marks nothing told: what it says is told
// once Told says so.
Leftovers RecoverLeftovers(bool thisRun = false, std::optional<FileSystem> only = std::nullopt);
// The user has seen what `leftovers` says: its entries are marked told (for that reason), and the entries
// of the tracks left alone dropped with their copies. On the file work of `leftovers.fileSystem`.
void Told(const Leftovers& leftovers);
// The user lets go of what could mend the tracks of `leftovers` that were not found (deleted, say), or that
// hold audio neither version's (another song put in their place): their undo files and new versions are
// removed with their entries, unless a track has come back, or can be mended, meanwhile; then the rest is
// marked told. On the file work of `leftovers.fileSystem`.
void LetGo(const Leftovers& leftovers);
// A write that went to its end into the file at the address, whose track could not be read back there:
// each settling of the disk it lies on while the program runs looks at it again, and tells what it holds
// once it can be read.
void RecheckWhenBack(const QString& url, const QString& lyrics);
// Settles what ended runs left now, each file system's on its file work apart (RecoverLeftovers with
// `only`), and from then on, each time a file system is mounted or unmounted, what the journal keeps
// again, this run's writes included: a track whose disk comes back is mended while the program runs.
// `settled` runs on the thread of `context` with what each settling did. A file system whose settling
// still runs (one that hangs) is settled once more when it ends; it holds no other.
void SettleLeftovers(QObject* context, std::function<void(const Leftovers&)> settled);

// --- The file work: one lane for each file system ---

// Runs `work` on a thread of its own once the work asked for before it on the file system `on` has ended;
// work on another file system never waits for it. `file` names what the work is about (a write that
// waits behind it and does not move says so). `done` then runs on the thread of `context`, through its
// event loop. False when no thread could be made: neither runs.
bool RunWork(FileSystem on, const QString& file, std::function<void()> work, QObject* context,
             std::function<void()> done);
// Whether work is under way or waiting.
bool WorkBusy();

// What a write into a track's file answers the one who waits for it: that it is done, or that nothing has
// moved for the time given.
struct WriteAnswer {
  bool done = false;  // the write ended, as `result` says
  WriteResult result;
  bool network = false;  // the file lies on another computer (TrackLyricsStore::OnNetwork)
  // Not done: nothing of the write, nor of the work it waits behind on its file system, was read, written
  // or synced for the time given (a file server gone).
  bool begun = false;  // the write had begun: it goes on by itself, and ends later; else it never begins
  QString hanging;     // the file whose work does not move: the track's own, or another on its disk
};
// Writes the lyrics into the file the address names (when it is of identity `expected`, where that is
// known) through `store`, as file work of the file system it lies on, and answers once on the thread of
// `context`: when the write is done, or once nothing has moved for `stallMs`. A write that had begun by
// then goes on, and `late` takes its end. Given up or begun is one state, changed once: a write told it
// never begins does not. Answers at once whether the file lies on another computer; nothing when no thread
// could be made (no callback runs then). `store` must outlive the write.
std::optional<bool> WriteTrack(TrackLyricsStore& store, const QString& url, const QString& lyrics,
                               const FileIdentity& expected, int stallMs, QObject* context,
                               std::function<void(const WriteAnswer&)> answered,
                               std::function<void(const WriteResult&)> late = {});
// The file whose work holds the file system of `url` (of identity `identity`, when known) and has not
// moved for `stallMs`: a write there would wait behind it. Empty when none does.
QString HangingWork(const QString& url, const FileIdentity& identity, int stallMs);
// What a write into the file at `url` would meet now, asked at once: with `look`, the file's identity
// when it answers a look at once (LookAtFile); then the work that holds its disk (HangingWork).
struct Readiness {
  std::optional<FileIdentity> file;
  QString hanging;  // empty when no work hangs there
};
Readiness ReadinessOf(const QString& url, const FileIdentity& identity, int stallMs, bool look);
// The program quits: a write in place that has begun finishes or undoes itself, whichever is shorter, a
// new version being made stops and is removed, a write that has not begun never begins; this waits for
// them while they move, giving up once nothing of them has moved for `stallMs` (a file that hangs: its
// write stays in the journal). Any other work is left to the journal. True when no track is left mixed.
bool SettleForQuit(int stallMs);

}  // namespace trackfile
