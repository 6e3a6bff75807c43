// Lyrics in audio files through TagLib. MP3 files get their lyrics frame spliced into the ID3v2 tag
// as it stands (see Id3v2Splice.h); the other formats are saved by TagLib with only the lyrics field set.
// The whole new version is made and checked (the lyrics read back, the audio byte for byte the old one's)
// before it takes the track's place (see ReplaceTrack.h). A write reads the track through the one
// descriptor it opened, so that what it checks is what it replaces.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "trackfile/AudioFileStart.h"
#include "trackfile/AudioPayload.h"
#include "trackfile/FileBytes.h"
#include "trackfile/Id3v2Splice.h"
#include "trackfile/LocalTrack.h"
#include "trackfile/OpenTrack.h"
#include "trackfile/ReplaceTrack.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

const char* const kXiphLyrics = "LYRICS";
const char* const kApeLyrics = "LYRICS";
const char* const kMp4Lyrics = "\251lyr";
const char* const kAsfLyrics = "WM/Lyrics";
const char* const kId3Lyrics = "USLT";

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::TagLibLyricsStore", text);
}

TagLib::String ToTagLib(const QString& s) {
  return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

QString FromTagLib(const TagLib::String& s) {
  return QString::fromStdString(s.to8Bit(true));
}

QByteArray ReadHead(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  const QByteArray head = f.read(Id3v2Splice::kHeaderSize);
  const qint64 size = Id3v2Splice::TagSizeAt(head);
  return size > 0 ? head + f.read(size - head.size()) : QByteArray();
}

// A lyrics frame rendered for the tag's own version.
class VersionedLyricsFrame : public TagLib::ID3v2::UnsynchronizedLyricsFrame {
 public:
  VersionedLyricsFrame(int major, TagLib::String::Type encoding) : UnsynchronizedLyricsFrame(encoding) {
    header()->setVersion(major);
  }
};

TagLib::ID3v2::UnsynchronizedLyricsFrame* FirstLyricsFrame(TagLib::MPEG::File& file) {
  if (!file.hasID3v2Tag()) return nullptr;
  const TagLib::ID3v2::FrameList& frames = file.ID3v2Tag()->frameListMap()[kId3Lyrics];
  return frames.isEmpty() ? nullptr : dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frames.front());
}

TrackFileLyrics ReadMpeg(TagLib::MPEG::File& file, const QString& path) {
  TrackFileLyrics out;
  const QByteArray tag = ReadHead(path);
  if (tag.isEmpty()) {
    // A tag that is not at the very start would be left behind by a new one.
    if (file.hasID3v2Tag()) {
      out.because = NoLyricsBecause::Tag;
      out.reason = Tr("ID3v2 tag not at the start of the file");
      return out;
    }
  } else if (!Id3v2Splice::Parse(tag, &out.reason)) {
    out.because = NoLyricsBecause::Tag;
    return out;
  }
  if (auto* frame = FirstLyricsFrame(file)) out.lyrics = FromTagLib(frame->text());
  out.canCarry = true;
  out.because = NoLyricsBecause::Nothing;
  return out;
}

// The file's ID3v2 tag with the lyrics frame replaced, and the size of the tag it replaces.
QString NewMpegTag(const QString& path, const QString& lyrics, QByteArray* newTagOut, qint64* oldTagSize) {
  const QByteArray oldTag = ReadHead(path);
  std::optional<Id3v2Splice::RawTag> raw;
  QString reason;
  if (!oldTag.isEmpty() && !(raw = Id3v2Splice::Parse(oldTag, &reason))) return reason;
  const int major = raw ? raw->major : 4;

  VersionedLyricsFrame frame(major, major == 3 ? TagLib::String::UTF16 : TagLib::String::UTF8);
  frame.setLanguage("XXX");
  {
    TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (auto* old = FirstLyricsFrame(file)) {
      frame.setLanguage(old->language());
      frame.setDescription(old->description());
      frame.setTextEncoding(old->textEncoding());
    }
  }
  frame.setText(ToTagLib(lyrics));
  const TagLib::ByteVector rendered = frame.render();
  const QByteArray frameBytes(rendered.data(), rendered.size());
  const QByteArray newTag =
      raw ? Id3v2Splice::Splice(*raw, kId3Lyrics, frameBytes) : Id3v2Splice::NewTag(major, frameBytes);
  if (newTag.isEmpty()) return Tr("the lyrics do not fit into the ID3v2 tag");
  *newTagOut = newTag;
  *oldTagSize = oldTag.size();
  return QString();
}

// The other formats: the lyrics field of the file's own tag, read or set.
struct TagAccess {
  QString reason;  // set when the format cannot carry lyrics
  std::function<QString()> get;
  std::function<void(const QString&)> set;
  NoLyricsBecause because = NoLyricsBecause::Nothing;
};

TagAccess XiphAccess(TagLib::Ogg::XiphComment* tag) {
  return {QString(),
          [tag] {
            const auto& fields = tag->fieldListMap();
            return fields.contains(kXiphLyrics) ? FromTagLib(fields[kXiphLyrics].front()) : QString();
          },
          [tag](const QString& s) { tag->addField(kXiphLyrics, ToTagLib(s), true); }};
}

TagAccess ApeAccess(TagLib::APE::Tag* tag) {
  return {QString(),
          [tag] {
            const auto& items = tag->itemListMap();
            return items.contains(kApeLyrics) ? FromTagLib(items[kApeLyrics].toString()) : QString();
          },
          [tag](const QString& s) { tag->addValue(kApeLyrics, ToTagLib(s), true); }};
}

// Where an Ogg FLAC stream keeps the comment block the tag library reads (the last one up to the block
// marked last): its packet, or -1 for none, and whether it is the block marked last.
struct OggFlacComment {
  int packet = -1;
  bool last = false;
};

OggFlacComment FindOggFlacComment(TagLib::Ogg::FLAC::File& file) {
  OggFlacComment found;
  unsigned int index = 0;
  TagLib::ByteVector block = file.packet(index);
  // The first mapping has a packet of its own for every block; the later one starts with the stream
  // information block.
  block = block.startsWith("fLaC") ? file.packet(++index) : block.mid(13);
  while (block.size() >= 4) {
    const auto head = static_cast<unsigned char>(block[0]);
    if (head == 0xff && (static_cast<unsigned char>(block[1]) & 0xfe) == 0xf8) break;  // audio: no block marked last
    if ((head & 0x7f) == 4) found = {int(index), bool(head & 0x80)};
    if (head & 0x80) return found;
    block = file.packet(++index);
  }
  return {};
}

// The tag library's save of an Ogg FLAC comment (1.13, as Debian 12 has it) clears the block's last-block
// mark, and a decoder then reads the audio as metadata: the block is rendered here with its mark as the
// file had it.
bool SaveOggFlac(TagLib::Ogg::FLAC::File& file) {
  const OggFlacComment comment = FindOggFlacComment(file);
  const TagLib::ByteVector data = file.tag()->render(false);
  if (comment.packet < 0 || data.size() >= 1u << 24) return false;
  TagLib::ByteVector block = TagLib::ByteVector::fromUInt(data.size());
  block[0] = static_cast<char>(comment.last ? 0x84 : 0x04);
  block.append(data);
  file.setPacket(static_cast<unsigned int>(comment.packet), block);
  return file.TagLib::Ogg::File::save();
}

TagAccess Access(TagLib::File* file) {
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    // Saving would rewrite a stray ID3v2 tag in another version.
    if (flac->hasID3v2Tag()) return {Tr("FLAC file with an ID3v2 tag"), {}, {}, NoLyricsBecause::Tag};
    return XiphAccess(flac->xiphComment(true));
  }
  // A comment block would have to be added as a packet of its own, and the stream's header count changed.
  if (auto* oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file); oggFlac && FindOggFlacComment(*oggFlac).packet < 0)
    return {Tr("Ogg FLAC file without a comment block"), {}, {}, NoLyricsBecause::Tag};
  if (dynamic_cast<TagLib::Ogg::File*>(file)) {
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) return XiphAccess(xiph);
  }
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    auto* tag = mp4->tag();
    return {QString(),
            [tag] {
              const TagLib::StringList values = tag->item(kMp4Lyrics).toStringList();
              return values.isEmpty() ? QString() : FromTagLib(values.front());
            },
            [tag](const QString& s) { tag->setItem(kMp4Lyrics, TagLib::MP4::Item(TagLib::StringList(ToTagLib(s)))); }};
  }
  if (auto* ape = dynamic_cast<TagLib::APE::File*>(file)) return ApeAccess(ape->APETag(true));
  if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(file)) return ApeAccess(wv->APETag(true));
  if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
    auto* tag = asf->tag();
    return {QString(),
            [tag] {
              const auto values = tag->attribute(kAsfLyrics);
              return values.isEmpty() ? QString() : FromTagLib(values.front().toString());
            },
            [tag](const QString& s) { tag->setAttribute(kAsfLyrics, TagLib::ASF::Attribute(ToTagLib(s))); }};
  }
  return {Tr("a format without a lyrics field"), {}, {}, NoLyricsBecause::Format};
}

// The file as the tag library reads it, up to a number of bytes: what would need more is not read.
class BoundedStream : public TagLib::FileStream {
 public:
  BoundedStream(const QString& path, qint64 budget)
      : TagLib::FileStream(QFile::encodeName(path).constData(), true), left_(budget) {}
  TagLib::ByteVector readBlock(unsigned long length) override {
    if (qint64(length) > left_) exhausted_ = true;
    const TagLib::ByteVector block =
        left_ > 0 ? TagLib::FileStream::readBlock(static_cast<unsigned long>(std::min<qint64>(length, left_)))
                  : TagLib::ByteVector();
    left_ -= block.size();
    return block;
  }
  bool Exhausted() const { return exhausted_; }

 private:
  qint64 left_;
  bool exhausted_ = false;
};

// What the tag library may read of a file besides a tag in front: room for large pictures in the tags.
constexpr qint64 kReadBudget = 64 * 1024 * 1024;

// The Ogg codec of a stream: the first packet names it.
std::unique_ptr<TagLib::File> OpenOgg(TagLib::IOStream* stream) {
  stream->seek(0);
  const TagLib::ByteVector page = stream->readBlock(27 + 255 + 8);
  stream->seek(0);
  if (page.size() < 28) return nullptr;
  const TagLib::ByteVector packet = page.mid(27 + static_cast<unsigned char>(page[26]));
  if (packet.startsWith("\x01vorbis")) return std::make_unique<TagLib::Ogg::Vorbis::File>(stream, false);
  if (packet.startsWith("OpusHead")) return std::make_unique<TagLib::Ogg::Opus::File>(stream, false);
  if (packet.startsWith("Speex   ")) return std::make_unique<TagLib::Ogg::Speex::File>(stream, false);
  if (packet.startsWith("\x7f"
                        "FLAC"))
    return std::make_unique<TagLib::Ogg::FLAC::File>(stream, false);
  return nullptr;
}

// The tag library's file of the kind the file's start showed; the stream stays the caller's.
std::unique_ptr<TagLib::File> OpenTagFile(TagLib::IOStream* stream, AudioKind kind) {
  auto* frames = TagLib::ID3v2::FrameFactory::instance();
  switch (kind) {
    case AudioKind::Mpeg: return std::make_unique<TagLib::MPEG::File>(stream, frames, false);
    case AudioKind::Flac: return std::make_unique<TagLib::FLAC::File>(stream, frames, false);
    case AudioKind::Ogg: return OpenOgg(stream);
    case AudioKind::Mp4: return std::make_unique<TagLib::MP4::File>(stream, false);
    case AudioKind::Ape: return std::make_unique<TagLib::APE::File>(stream, false);
    case AudioKind::WavPack: return std::make_unique<TagLib::WavPack::File>(stream, false);
    case AudioKind::Asf: return std::make_unique<TagLib::ASF::File>(stream, false);
    case AudioKind::Wave:
    case AudioKind::Aiff:
    case AudioKind::None: break;
  }
  return nullptr;
}

TrackFileLyrics ReadTags(const QString& path, const AudioFileStart& start) {
  TrackFileLyrics out;
  BoundedStream stream(path, kReadBudget + start.id3v2Size);
  const std::unique_ptr<TagLib::File> file = OpenTagFile(&stream, start.kind);
  if (!file && (start.kind == AudioKind::Wave || start.kind == AudioKind::Aiff)) {
    out.because = NoLyricsBecause::Format;
    out.reason = Tr("a format without a lyrics field");
  } else if (!file || !file->isValid()) {
    out.because = NoLyricsBecause::Format;
    out.reason = Tr("not an audio file that can be read");
  } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.get())) {
    out = ReadMpeg(*mpeg, path);
  } else if (const TagAccess access = Access(file.get()); !access.reason.isEmpty()) {
    out.because = access.because;
    out.reason = access.reason;
  } else {
    out.lyrics = access.get();
    out.canCarry = true;
    out.because = NoLyricsBecause::Nothing;
  }
  if (stream.Exhausted()) {
    out = {};
    out.because = NoLyricsBecause::Unreadable;
    out.reason = Tr("the tags are too large to read");
  }
  return out;
}

// The error that keeps the file from being read at its start or its end (its disk or share gone, say);
// 0 when both can be read, or the file is not there.
int ReadError(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  char byte = 0;
  int error = 0;
  const qint64 size = FileBytes::SizeOf(fd);
  for (const qint64 at : {qint64(0), size - 1})
    if (qint64 got = 0; !error && at >= 0) error = FileBytes::ReadAt(fd, &byte, 1, at, &got);
  if (size < 0) error = errno;
  ::close(fd);
  return error;
}

// The tag library opens a file only when its start shows the kind its name claims (any kind it can
// read, for a name that claims none). `path` may be another name of the file than the one it claims by.
// A file that could not be read is told as such, not as one of another kind.
TrackFileLyrics ReadLocal(const QString& path, AudioKind claimed, AudioKind* kind = nullptr) {
  const AudioFileStart start = ReadAudioFileStart(path, claimed);
  if (kind) *kind = start.kind;
  TrackFileLyrics out;
  if (start.kind != AudioKind::None) {
    out = ReadTags(path, start);
  } else {
    out.because = claimed == AudioKind::None ? NoLyricsBecause::Format : NoLyricsBecause::Mismatch;
    out.reason = claimed == AudioKind::None ? Tr("not an audio file that can be read")
                                            : Tr("the file's start does not match its kind");
  }
  if (out.canCarry || out.because == NoLyricsBecause::Unreadable) return out;
  if (const int error = ReadError(path)) {
    out.because = NoLyricsBecause::Unreadable;
    out.error = error;
    out.reason = Tr("the file could not be read");
  }
  return out;
}

// Why a write did not begin: the track could not be read, or cannot carry lyrics.
WriteResult Refused(const TrackFileLyrics& why) {
  if (why.because == NoLyricsBecause::Unreadable && why.error) return ReadFailedWith(why.error, why.reason);
  return {WriteFailure::CannotCarry, 0, why.reason, why.because};
}

// The lyrics field set and saved by TagLib, in the file itself.
QString SaveTag(const QString& path, AudioKind kind, const QString& lyrics) {
  TagLib::FileStream stream(QFile::encodeName(path).constData(), false);
  if (!stream.isOpen() || stream.readOnly()) return Tr("the file could not be saved");
  const std::unique_ptr<TagLib::File> file = OpenTagFile(&stream, kind);
  if (!file || !file->isValid()) return Tr("not an audio file that can be read");
  const TagAccess access = Access(file.get());
  if (!access.set) return access.reason;
  access.set(lyrics);
  auto* oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file.get());
  if (!(oggFlac ? SaveOggFlac(*oggFlac) : file->save())) return Tr("the file could not be saved");
  return QString();
}

QString FdPath(int fd) {
  return QStringLiteral("/proc/self/fd/") + QString::number(fd);
}

// A failure of the tag library while it saved: a full disk is told as one.
WriteResult SaveFailed(int fd, const QString& reason) {
  struct statvfs vfs {};
  if (::fstatvfs(fd, &vfs) == 0 && qint64(vfs.f_bavail) * qint64(vfs.f_frsize) < 64 * 1024)
    return FailedWith(ENOSPC, reason);
  return {WriteFailure::NotWhole, 0, reason};
}

// Fills the new version: the MP3's new tag and the old audio after it, or a copy of the file that the
// tag library then saves with the lyrics. Then checks it.
WriteResult FillAndCheck(const OpenTrack& track, AudioKind claimed, AudioKind kind, const QString& lyrics,
                         const QByteArray& newTag, qint64 oldTagSize, int copy) {
  namespace bytes = FileBytes;
  const qint64 size = track.Stat().st_size;
  if (kind == AudioKind::Mpeg) {
    if (const int error = bytes::WriteAt(copy, newTag.constData(), newTag.size(), 0))
      return FailedWith(error, QStringLiteral("the new tag could not be written"));
    if (const int error = bytes::CopyRange(track.Fd(), oldTagSize, size - oldTagSize, copy, newTag.size(), false))
      return FailedWith(error, QStringLiteral("the audio could not be copied"));
  } else {
    if (const int error = bytes::CopyRange(track.Fd(), 0, size, copy, 0, false))
      return FailedWith(error, QStringLiteral("the track could not be copied"));
    if (const QString failure = SaveTag(FdPath(copy), kind, lyrics); !failure.isEmpty())
      return SaveFailed(copy, failure);
    // The tag library wrote zeros where the track has holes.
    if (bytes::HasHoles(track.Fd()))
      if (const int error = bytes::DigHoles(copy)) return FailedWith(error, QStringLiteral("holes could not be kept"));
  }
  if (const int error = bytes::Sync(copy))
    return FailedWith(error, QStringLiteral("the new version could not be synced"));
  const TrackFileLyrics written = ReadLocal(FdPath(copy), claimed);
  if (!written.canCarry || written.lyrics != lyrics)
    return {WriteFailure::NotWhole, 0, QStringLiteral("the lyrics did not read back")};
  QString why;
  if (CompareAudioPayload(track.Fd(), copy, kind, &why) != PayloadMatch::Same)
    return {WriteFailure::NotWhole, 0, QStringLiteral("the audio did not stay as it was: ") + why};
  return {};
}

}  // namespace

TrackFileLyrics TagLibLyricsStore::Read(const QString& url) {
  TrackFileLyrics out;
  const std::optional<QString> path = LocalTrack::WritablePath(url, &out);
  return path ? ReadLocal(*path, KindOfName(*path)) : out;
}

WriteResult TagLibLyricsStore::Write(const QString& url, const QString& lyrics, const FileIdentity& expected) {
  TrackFileLyrics refused;
  const std::optional<QString> local = LocalTrack::WritablePath(url, &refused);
  if (!local) return Refused(refused);
  // Through a symbolic link the link stays and the file it names changes.
  const QString path = QFileInfo(*local).canonicalFilePath();
  OpenTrack track;
  if (const int error = track.Open(path)) return ReadFailedWith(error, QStringLiteral("the track could not be opened"));
  const struct stat& st = track.Stat();
  if (expected.known && !(FileIdentity{true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                                       qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec} == expected))
    return {WriteFailure::Replaced, 0, QStringLiteral("another file stands where the track's was")};

  const AudioKind claimed = KindOfName(path);
  AudioKind kind = AudioKind::None;
  const TrackFileLyrics before = ReadLocal(track.FdPath(), claimed, &kind);
  if (!before.canCarry) return Refused(before);
  QByteArray newTag;
  qint64 oldTagSize = 0;
  if (kind == AudioKind::Mpeg)
    if (const QString failure = NewMpegTag(track.FdPath(), lyrics, &newTag, &oldTagSize); !failure.isEmpty())
      return {WriteFailure::CannotCarry, 0, failure, NoLyricsBecause::Tag};

  WriteResult result = ReplaceTrack(track, [&](int copy, const QString&) {
    return FillAndCheck(track, claimed, kind, lyrics, newTag, oldTagSize, copy);
  });
  if (!result.Written()) return result;
  const TrackFileLyrics after = Read(url);
  if (after.canCarry && after.lyrics == lyrics) return result;
  // The write went to its end through the open folder; where the path no longer leads to the file written
  // (its disk unmounted meanwhile), or it cannot be read, the track may hold the lyrics all the same.
  struct stat written {};
  struct stat there {};
  if (after.because == NoLyricsBecause::Missing || after.because == NoLyricsBecause::Unreadable ||
      ::fstatat(track.Folder(), QFile::encodeName(track.Name()).constData(), &written, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::stat(QFile::encodeName(path).constData(), &there) != 0 || !SameFile(written, there)) {
    RecheckWhenBack(url, lyrics);
    return {WriteFailure::Unconfirmed, after.error, QStringLiteral("the track could not be read back where it is")};
  }
  return {WriteFailure::NotWhole, 0, QStringLiteral("the lyrics did not read back from the track")};
}

}  // namespace trackfile
