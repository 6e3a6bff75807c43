// Lyrics in audio files through TagLib. MP3 files get their lyrics frame spliced into the ID3v2 tag
// as it stands (see Id3v2Splice.h; an ID3v2.2 tag is rendered anew as ID3v2.4), FLAC files into their
// first comment block (FlacBlocks.h), MP4 files into their item list (Mp4Items.h), ASF files into their
// header (AsfObjects.h), Monkey's Audio and WavPack files into their APE tag (ApeItems.h); Ogg files are
// saved by TagLib with only the lyrics field set. A new tag in a file
// whose readers took its fields from another tag (an ID3v1 tag, an APE tag) carries those fields. The whole new version
// is made and checked (the lyrics read back, the audio byte for byte the old one's, every other tag field by field the
// old one's: TagFields.h) before it takes the track's place (see ReplaceTrack.h). A write reads the track through the
// one descriptor it opened, so that what it checks is what it replaces. A file whose own structure keeps lyrics out
// (damaged, several streams, no audio) is told so when it is read.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/unknownframe.h>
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

#include "trackfile/ApeItems.h"
#include "trackfile/AsfObjects.h"
#include "trackfile/AudioFileStart.h"
#include "trackfile/AudioPayload.h"
#include "trackfile/FileBytes.h"
#include "trackfile/FlacBlocks.h"
#include "trackfile/Id3v2Splice.h"
#include "trackfile/InPlaceWrite.h"
#include "trackfile/LocalTrack.h"
#include "trackfile/Mp4Items.h"
#include "trackfile/OpenTrack.h"
#include "trackfile/ReplaceTrack.h"
#include "trackfile/TagFields.h"
#include "trackfile/TagLibFiles.h"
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

// A lyrics frame rendered for the tag's own version.
class VersionedLyricsFrame : public TagLib::ID3v2::UnsynchronizedLyricsFrame {
 public:
  VersionedLyricsFrame(int major, TagLib::String::Type encoding) : UnsynchronizedLyricsFrame(encoding) {
    header()->setVersion(major);
  }
};

TagLib::ID3v2::UnsynchronizedLyricsFrame* FirstLyricsFrame(TagLib::ID3v2::Tag* tag) {
  if (!tag) return nullptr;
  const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[kId3Lyrics];
  return frames.isEmpty() ? nullptr : dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frames.front());
}

TagLib::PropertyMap ToPropertyMap(const TagProperties& properties) {
  TagLib::PropertyMap map;
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    TagLib::StringList values;
    for (const QString& v : it.value()) values.append(ToTagLib(v));
    map.insert(ToTagLib(it.key()), values);
  }
  return map;
}

// Why a new tag in front could not carry what readers take from the tags of `from` now; empty when it can.
QString CannotBeCarried(const QString& path, AudioKind kind, const QStringList& from, const QString& into) {
  QStringList left;
  Carried(ReadTagView(path, kind), from, &left);
  if (left.isEmpty()) return QString();
  return Tr("a new %1 tag could not carry these fields of the file's other tags: %2").arg(into, left.join(u", "));
}

TrackFileLyrics ReadMpeg(TagLib::MPEG::File& file, const QString& path) {
  TrackFileLyrics out;
  out.because = NoLyricsBecause::Tag;
  const QByteArray tag = ReadId3v2Head(path);
  if (tag.isEmpty()) {
    // A tag that is not at the very start would be left behind by a new one.
    if (file.hasID3v2Tag()) {
      out.reason = Tr("ID3v2 tag not at the start of the file");
      return out;
    }
    if (file.hasAPETag() || file.hasID3v1Tag()) {
      out.reason = CannotBeCarried(path, AudioKind::Mpeg, {QStringLiteral("APE"), QStringLiteral("ID3v1")},
                                   QStringLiteral("ID3v2"));
      if (!out.reason.isEmpty()) return out;
    }
  } else {
    const std::optional<Id3v2Splice::RawTag> raw = Id3v2Splice::Parse(tag, &out.reason);
    if (!raw) return out;
    // The tag in the form it goes on in. The tag library stops at a frame it cannot read, and drops every
    // frame after it: the lyrics written there would not read back.
    ParsedId3v2 parsed(raw->bytes);
    const TagLib::ID3v2::FrameList& read = parsed.Tag() ? parsed.Tag()->frameList() : TagLib::ID3v2::FrameList();
    if (read.size() < uint(raw->frames.size())) {
      out.because = NoLyricsBecause::Damaged;
      out.reason = Tr("the tag reader stops at the ID3v2 frame %1 and drops the frames after it")
                       .arg(QString::fromLatin1(raw->frames.at(int(read.size())).id));
      return out;
    }
    // An ID3v2.2 tag is rendered anew: a frame without a later form would be lost.
    if (raw->major == 2) {
      QStringList lost;
      for (TagLib::ID3v2::Frame* frame : read)
        if (dynamic_cast<TagLib::ID3v2::UnknownFrame*>(frame))
          lost.append(QString::fromLatin1(QByteArray(frame->frameID().data(), frame->frameID().size())));
      if (!lost.isEmpty()) {
        out.reason = Tr("the ID3v2.2 tag holds frames that ID3v2.4 has no form for: %1").arg(lost.join(u", "));
        return out;
      }
    }
    if (auto* frame = FirstLyricsFrame(parsed.Tag())) out.lyrics = FromTagLib(frame->text());
  }
  out.canCarry = true;
  out.because = NoLyricsBecause::Nothing;
  out.reason.clear();
  return out;
}

// A lyrics frame for a tag of version `major`, in the form of the one it replaces where there is one.
TagLib::ID3v2::UnsynchronizedLyricsFrame* LyricsFrame(int major, TagLib::ID3v2::UnsynchronizedLyricsFrame* old,
                                                      const QString& lyrics) {
  auto* frame = new VersionedLyricsFrame(major, major == 3 ? TagLib::String::UTF16 : TagLib::String::UTF8);
  frame->setLanguage("XXX");
  if (old) {
    frame->setLanguage(old->language());
    frame->setDescription(old->description());
    frame->setTextEncoding(old->textEncoding());
  }
  frame->setText(ToTagLib(lyrics));
  return frame;
}

// The file's ID3v2 tag with the lyrics frame replaced, and the size of the tag it replaces. An ID3v2.2 tag
// is rendered anew as ID3v2.4 with every frame the tag library carries over; a file without a tag gets
// one that carries what readers took from its APE and ID3v1 tags (`carried`).
QString NewMpegTag(const QString& path, const TagView& before, const QString& lyrics, QByteArray* newTagOut,
                   qint64* oldTagSize, TagProperties* carried) {
  const QByteArray oldTag = ReadId3v2Head(path);
  std::optional<Id3v2Splice::RawTag> raw;
  QString reason;
  if (!oldTag.isEmpty() && !(raw = Id3v2Splice::Parse(oldTag, &reason))) return reason;
  const int major = raw && raw->major != 2 ? raw->major : 4;
  *oldTagSize = oldTag.size();

  const std::unique_ptr<ParsedId3v2> parsed = raw ? std::make_unique<ParsedId3v2>(raw->bytes) : nullptr;
  TagLib::ID3v2::UnsynchronizedLyricsFrame* old = FirstLyricsFrame(parsed ? parsed->Tag() : nullptr);
  if ((raw && raw->major == 2) ||
      (!raw && !(*carried = Carried(before, {QStringLiteral("APE"), QStringLiteral("ID3v1")}, nullptr)).isEmpty())) {
    TagLib::ID3v2::Tag fresh;
    TagLib::ID3v2::Tag* tag = parsed ? parsed->Tag() : &fresh;
    if (!tag) return Tr("unreadable ID3v2 tag");
    if (!raw) tag->setProperties(ToPropertyMap(*carried));
    TagLib::ID3v2::UnsynchronizedLyricsFrame* frame = LyricsFrame(4, old, lyrics);
    if (old) tag->removeFrame(old);
    tag->addFrame(frame);
    const TagLib::ByteVector rendered = tag->render(TagLib::ID3v2::v4);
    *newTagOut = QByteArray(rendered.data(), rendered.size());
    return QString();
  }
  const std::unique_ptr<TagLib::ID3v2::UnsynchronizedLyricsFrame> frame(LyricsFrame(major, old, lyrics));
  const TagLib::ByteVector rendered = frame->render();
  const QByteArray frameBytes(rendered.data(), rendered.size());
  const QByteArray newTag =
      raw ? Id3v2Splice::Splice(*raw, kId3Lyrics, frameBytes) : Id3v2Splice::NewTag(major, frameBytes);
  if (newTag.isEmpty()) return Tr("the lyrics do not fit into the ID3v2 tag");
  *newTagOut = newTag;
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

// Whether the logical stream that starts an Ogg file has others beside it: their first pages come before
// its headers end (a chain of streams one after another is written as one: its later streams stay as they
// are). The serial number and offset of the first page of another stream; -1 for none.
qint64 OtherOggStream(int fd, quint32* serial) {
  constexpr int kPages = 16;
  qint64 pos = 0;
  quint32 first = 0;
  for (int page = 0; page < kPages; ++page) {
    QByteArray head(27 + 255, '\0');
    qint64 got = 0;
    if (FileBytes::ReadAt(fd, head.data(), head.size(), pos, &got) != 0 || got < 27 || !head.startsWith("OggS"))
      return -1;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint32 s = quint32(h[14]) | quint32(h[15]) << 8 | quint32(h[16]) << 16 | quint32(h[17]) << 24;
    const bool last = h[5] & 4;
    if (page == 0) {
      first = s;
    } else if (s != first) {
      *serial = s;
      return pos;
    }
    if (last) return -1;
    const int segments = h[26];
    if (got < 27 + segments) return -1;
    qint64 size = 27 + segments;
    for (int i = 0; i < segments; ++i) size += h[27 + i];
    pos += size;
  }
  return -1;
}

TrackFileLyrics TooLarge() {
  TrackFileLyrics out;
  out.because = NoLyricsBecause::Unreadable;
  out.reason = Tr("the tags are too large to read");
  return out;
}

// What in the file's own structure keeps lyrics out, found by reading its metadata (never its audio):
// a FLAC block, an MP4 box, an ASF object or an APE tag whose size does not fit, no audio data, a second
// logical Ogg stream.
std::optional<TrackFileLyrics> StructureProblem(const QString& path, const AudioFileStart& start) {
  if (start.kind == AudioKind::Mpeg || start.kind == AudioKind::Wave || start.kind == AudioKind::Aiff)
    return std::nullopt;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;  // told as the file that could not be read
  TrackFileLyrics out;
  out.because = NoLyricsBecause::Damaged;
  if (start.kind == AudioKind::Flac) {
    const FlacBlocks::Layout layout = FlacBlocks::Read(fd, start.id3v2Size, kReadBudget);
    out.reason = layout.damage;
    if (layout.noAudio) out.because = NoLyricsBecause::NoAudio;
    if (layout.tooLarge) out = TooLarge();
  } else if (start.kind == AudioKind::Mp4) {
    const Mp4Items::Layout layout = Mp4Items::Read(fd, kReadBudget);
    out.reason = layout.damage;
    if (layout.noAudio) out.because = NoLyricsBecause::NoAudio;
    if (layout.tooLarge) out = TooLarge();
  } else if (start.kind == AudioKind::Asf) {
    const AsfObjects::Layout layout = AsfObjects::Read(fd, kReadBudget);
    out.reason = layout.damage;
    if (layout.tooLarge) out = TooLarge();
  } else if (start.kind == AudioKind::Ape || start.kind == AudioKind::WavPack) {
    const ApeItems::Layout layout = ApeItems::Read(fd, kReadBudget);
    out.reason = layout.damage;
    if (layout.tooLarge) out = TooLarge();
  } else {
    quint32 serial = 0;
    if (const qint64 at = OtherOggStream(fd, &serial); at >= 0) {
      out.because = NoLyricsBecause::Streams;
      out.reason = Tr("the Ogg file holds a second logical stream (serial number %1) from byte %2").arg(serial).arg(at);
    }
  }
  ::close(fd);
  if (out.reason.isEmpty()) return std::nullopt;
  return out;
}

TrackFileLyrics ReadTags(const QString& path, const AudioFileStart& start) {
  if (std::optional<TrackFileLyrics> problem = StructureProblem(path, start)) return *problem;
  TrackFileLyrics out;
  BoundedStream stream(path, kReadBudget + start.id3v2Size);
  const std::unique_ptr<TagLib::File> file = OpenTagFile(&stream, start.kind);
  if (!file && (start.kind == AudioKind::Wave || start.kind == AudioKind::Aiff)) {
    out.because = NoLyricsBecause::Format;
    out.reason = Tr("a format without a lyrics field");
  } else if (!file) {
    out.because = NoLyricsBecause::Format;
    out.reason = Tr("not an audio file that can be read");
  } else if (!file->isValid()) {
    // Its start showed the kind: the file is of it, and damaged.
    out.because = NoLyricsBecause::Damaged;
    out.reason = Tr("the tag library cannot follow the file's structure");
  } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.get())) {
    out = ReadMpeg(*mpeg, path);
  } else if (const TagAccess access = Access(file.get()); !access.reason.isEmpty()) {
    out.because = access.because;
    out.reason = access.reason;
  } else {
    out.lyrics = access.get();
    out.canCarry = true;
    out.because = NoLyricsBecause::Nothing;
    // A new APE tag carries what readers took from the file's other tags.
    const bool newApeTag =
        (dynamic_cast<TagLib::APE::File*>(file.get()) && !static_cast<TagLib::APE::File*>(file.get())->hasAPETag()) ||
        (dynamic_cast<TagLib::WavPack::File*>(file.get()) &&
         !static_cast<TagLib::WavPack::File*>(file.get())->hasAPETag());
    if (newApeTag) {
      out.reason =
          CannotBeCarried(path, start.kind, {QStringLiteral("ID3v2"), QStringLiteral("ID3v1")}, QStringLiteral("APE"));
      if (!out.reason.isEmpty()) {
        out.canCarry = false;
        out.because = NoLyricsBecause::Tag;
      }
    }
  }
  if (stream.Exhausted()) out = TooLarge();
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

// How the new version is made: the track with its bytes [from, to) replaced by `head` (the MP3's tag, the
// FLAC metadata, the MP4 movie box, the ASF header, the APE tag at the end), or a copy that the tag library
// saves with the lyrics (`head` empty).
struct NewVersion {
  AudioKind claimed = AudioKind::None;
  AudioKind kind = AudioKind::None;
  QString lyrics;
  QByteArray head;
  qint64 from = 0;
  qint64 to = 0;
  TagView before;         // every tag the track carries
  TagProperties carried;  // what a new tag carries over
};

// The metadata, movie box, header object or APE tag of a FLAC, MP4, ASF, Monkey's Audio or WavPack track,
// with the lyrics.
QString NewHead(int fd, const AudioFileStart& start, NewVersion* plan) {
  QString failure;
  const auto read = [&](qint64 from, qint64 to) {
    QByteArray bytes(to - from, '\0');
    qint64 got = 0;
    if (FileBytes::ReadAt(fd, bytes.data(), bytes.size(), from, &got) != 0 || got != bytes.size()) bytes.clear();
    return bytes;
  };
  if (plan->kind == AudioKind::Flac) {
    const FlacBlocks::Layout layout = FlacBlocks::Read(fd, start.id3v2Size, kReadBudget);
    if (!layout.Readable()) return layout.damage;
    QList<QByteArray> fields;
    const bool comment = std::any_of(layout.blocks.cbegin(), layout.blocks.cend(),
                                     [](const FlacBlocks::Block& b) { return b.type == FlacBlocks::VorbisComment; });
    if (!comment) {
      plan->carried = Carried(plan->before, {QStringLiteral("ID3v1")}, nullptr);
      for (auto it = plan->carried.cbegin(); it != plan->carried.cend(); ++it)
        for (const QString& v : it.value()) fields.append((it.key() + u'=' + v).toUtf8());
    }
    plan->from = layout.start;
    plan->to = layout.audio;
    if (const QByteArray metadata = read(layout.start, layout.audio); !metadata.isEmpty())
      plan->head = FlacBlocks::WithLyrics(layout, metadata, plan->lyrics, fields, &failure);
  } else if (plan->kind == AudioKind::Ape || plan->kind == AudioKind::WavPack) {
    QByteArray tag;
    const ApeItems::Layout layout = ApeItems::Read(fd, kReadBudget, &tag);
    if (!layout.Readable()) return layout.damage;
    plan->from = layout.start >= 0 ? layout.start : layout.end;
    plan->to = layout.end;
    if (layout.start >= 0) {
      plan->head = ApeItems::WithLyrics(tag, plan->lyrics);
    } else {
      // A new tag, before an ID3v1 tag, carries what readers took from the file's other tags.
      plan->carried = Carried(plan->before, {QStringLiteral("ID3v2"), QStringLiteral("ID3v1")}, nullptr);
      TagLib::APE::Tag fresh;
      fresh.setProperties(ToPropertyMap(plan->carried));
      fresh.addValue(kApeLyrics, ToTagLib(plan->lyrics), true);
      const TagLib::ByteVector rendered = fresh.render();
      plan->head = QByteArray(rendered.data(), rendered.size());
    }
  } else if (plan->kind == AudioKind::Asf) {
    QByteArray header;
    const AsfObjects::Layout layout = AsfObjects::Read(fd, kReadBudget, &header);
    if (!layout.Readable()) return layout.damage;
    plan->to = layout.size;
    plan->head = AsfObjects::WithLyrics(header, plan->lyrics, &failure);
  } else {
    const Mp4Items::Layout layout = Mp4Items::Read(fd, kReadBudget);
    if (!layout.Readable()) return layout.damage;
    qint64 replaced = 0;
    if (const QByteArray moov = read(layout.moov, layout.moov + layout.moovSize); !moov.isEmpty())
      plan->head = Mp4Items::WithLyrics(layout, moov, plan->lyrics, &replaced, &failure);
    plan->from = layout.moov;
    plan->to = layout.moov + replaced;
  }
  return plan->head.isEmpty() && failure.isEmpty() ? Tr("the file could not be read") : failure;
}

// Fills the new version as `plan` says, then checks it: the lyrics read back, the audio is the track's
// byte for byte, and every other tag is as it was; ReplaceTrack syncs it then, once, with what it is given
// to take the track's place. `sameEnd` takes what the audio's comparison found of the ends of both, with
// their sum where the write will most likely change the track in place. Step 3 of a write (TrackFile.h):
// the new head made before (NewMpegTag with Id3v2Splice::Splice or the tag library's render; NewHead with
// FlacBlocks::WithLyrics or Mp4Items::WithLyrics) and the track's other bytes, or SaveTag;
// FileBytes::CopyRange; ReadLocal of the copy, CompareAudioPayload, ReadTagView of the copy and
// TagsNotKept.
WriteResult FillAndCheck(const OpenTrack& track, const NewVersion& plan, int copy, SameEnd* sameEnd) {
  const qint64 size = track.Stat().st_size;
  if (!plan.head.isEmpty() && plan.head.size() == plan.to - plan.from) {
    // The audio keeps its place: the whole track is copied from its start, a block's edge, so that a file
    // system that clones files clones it, and the new head goes over the old one.
    if (const int error = FileBytes::CopyRange(track.Fd(), 0, size, copy, 0, false))
      return FailedWith(error, QStringLiteral("the track could not be copied"));
    if (const int error = FileBytes::WriteAt(copy, plan.head.constData(), plan.head.size(), plan.from))
      return FailedWith(error, QStringLiteral("the new tag could not be written"));
  } else if (!plan.head.isEmpty()) {
    if (const int error = FileBytes::CopyRange(track.Fd(), 0, plan.from, copy, 0, false))
      return FailedWith(error, QStringLiteral("the track could not be copied"));
    if (const int error = FileBytes::WriteAt(copy, plan.head.constData(), plan.head.size(), plan.from))
      return FailedWith(error, QStringLiteral("the new tag could not be written"));
    if (const int error =
            FileBytes::CopyRange(track.Fd(), plan.to, size - plan.to, copy, plan.from + plan.head.size(), false))
      return FailedWith(error, QStringLiteral("the audio could not be copied"));
  } else {
    if (const int error = FileBytes::CopyRange(track.Fd(), 0, size, copy, 0, false))
      return FailedWith(error, QStringLiteral("the track could not be copied"));
    if (const QString failure = SaveTag(FdPath(copy), plan.kind, plan.lyrics); !failure.isEmpty())
      return SaveFailed(copy, failure);
    // The tag library wrote zeros where the track has holes.
    if (FileBytes::HasHoles(track.Fd()))
      if (const int error = FileBytes::DigHoles(copy))
        return FailedWith(error, QStringLiteral("holes could not be kept"));
  }
  const TrackFileLyrics written = ReadLocal(FdPath(copy), plan.claimed);
  if (!written.canCarry || written.lyrics != plan.lyrics)
    return {WriteFailure::NotWhole, 0, QStringLiteral("the lyrics did not read back")};
  QString why;
  if (CompareAudioPayload(track.Fd(), copy, plan.kind, &why, sameEnd, LikelyInPlace(track)) != PayloadMatch::Same) {
    // A quit stopped the comparison: the copy goes with its record.
    if (InPlaceWrite::Stopping()) return FailedWith(ECANCELED, QStringLiteral("the program quits"));
    return {WriteFailure::NotWhole, 0, QStringLiteral("the audio did not stay as it was: ") + why};
  }
  const TagView after = ReadTagView(FdPath(copy), plan.kind);
  if (!after.unreadable.isEmpty())
    return {WriteFailure::NotWhole, 0, QStringLiteral("the new version's tags did not read back: ") + after.unreadable};
  // A tag the write would change besides the lyrics: the file cannot take them as it is.
  if (const QString changed = TagsNotKept(plan.before, after, plan.carried); !changed.isEmpty())
    return {WriteFailure::CannotCarry, 0, changed, NoLyricsBecause::Tag};
  return {};
}

}  // namespace

TrackFileLyrics TagLibLyricsStore::Read(const QString& url) {
  TrackFileLyrics out;
  const std::optional<QString> path = LocalTrack::WritablePath(url, &out);
  return path ? ReadLocal(*path, KindOfName(*path)) : out;
}

// The whole write (TrackFile.h). Step 1: OpenTrack::Open, the identity compared, the tags read (ReadLocal,
// and ReadTagView: every tag the track carries, with what a new tag carries over, Carried), the new head
// planned; then ReplaceTrack with FillAndCheck; step 5's end: the lyrics read back from the track (where its
// path no longer leads to it: WriteFailure::Unconfirmed, RecheckWhenBack).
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

  NewVersion plan;
  plan.claimed = KindOfName(path);
  plan.lyrics = lyrics;
  const TrackFileLyrics before = ReadLocal(track.FdPath(), plan.claimed, &plan.kind);
  if (!before.canCarry) return Refused(before);
  plan.before = ReadTagView(track.FdPath(), plan.kind);
  if (!plan.before.unreadable.isEmpty())
    return {WriteFailure::CannotCarry, 0, plan.before.unreadable, NoLyricsBecause::Damaged};
  const AudioFileStart start = ReadAudioFileStart(track.FdPath(), plan.kind);
  if (plan.kind == AudioKind::Mpeg) {
    qint64 oldTagSize = 0;
    if (const QString failure = NewMpegTag(track.FdPath(), plan.before, lyrics, &plan.head, &oldTagSize, &plan.carried);
        !failure.isEmpty())
      return {WriteFailure::CannotCarry, 0, failure, NoLyricsBecause::Tag};
    plan.to = oldTagSize;
  } else if (plan.kind != AudioKind::Ogg) {
    if (const QString failure = NewHead(track.Fd(), start, &plan); !failure.isEmpty())
      return {WriteFailure::CannotCarry, 0, failure, NoLyricsBecause::Tag};
  }

  SameEnd sameEnd;
  WriteResult result = ReplaceTrack(
      track, [&](int copy, const QString&) { return FillAndCheck(track, plan, copy, &sameEnd); }, &sameEnd);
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
