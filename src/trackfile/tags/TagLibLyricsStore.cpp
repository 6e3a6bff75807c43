// Lyrics in audio files through TagLib. MP3 files get their lyrics frame spliced into the ID3v2 tag
// as it stands (see Id3v2Splice.h; an ID3v2.2 tag goes on in a later version), and old lyrics taken out
// of the tags they end with (TrailingTags.h); WAV and AIFF files the same in their ID3 chunk
// (RiffChunks.h); FLAC files into their first comment block (FlacBlocks.h), MP4 files into their item
// list (Mp4Items.h), ASF files into their header (AsfObjects.h), Monkey's Audio and WavPack files into
// their APE tag (ApeItems.h), Ogg files into their comment packet, on header pages the program lays out
// (OggPages.h). TagLib reads them all. Every field that held lyrics for readers (TagView::lyrics) gives
// way to the new ones. A new tag in a file
// whose readers took its fields from another tag (an ID3v1 tag, an APE tag) carries those fields. The whole new version
// is made and checked (the lyrics read back, the audio byte for byte the old one's, every other tag field by field the
// old one's: TagFields.h) before it takes the track's place (see ReplaceTrack.h). A write reads the track through the
// one descriptor it opened, so that what it checks is what it replaces. A file whose own structure keeps lyrics out
// (damaged, several streams, no audio) is told so when it is read.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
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

#include "trackfile/LocalTrack.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/journal/OpenTrack.h"
#include "trackfile/journal/ReplaceTrack.h"
#include "trackfile/tags/ApeItems.h"
#include "trackfile/tags/AsfObjects.h"
#include "trackfile/tags/AudioFileStart.h"
#include "trackfile/tags/AudioPayload.h"
#include "trackfile/tags/FlacBlocks.h"
#include "trackfile/tags/Id3v2Frames.h"
#include "trackfile/tags/Id3v2Splice.h"
#include "trackfile/tags/Mp4Items.h"
#include "trackfile/tags/OggPages.h"
#include "trackfile/tags/RiffChunks.h"
#include "trackfile/tags/TagFields.h"
#include "trackfile/tags/TagLibFiles.h"
#include "trackfile/tags/TrailingTags.h"

namespace trackfile {

namespace {

const char* const kXiphLyrics = "LYRICS";
const char* const kXiphOtherLyrics = "UNSYNCEDLYRICS";
const char* const kApeLyrics = "LYRICS";
const char* const kMp4Lyrics = "\251lyr";
const char* const kAsfLyrics = "WM/Lyrics";

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::TagLibLyricsStore", text);
}

TagLib::String ToTagLib(const QString& s) {
  return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

QString FromTagLib(const TagLib::String& s) {
  return QString::fromStdString(s.to8Bit(true));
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

// Why a new tag in front could not carry what readers take from the tags of `from` in `view`; empty when
// it can.
QString CannotBeCarried(const TagView& view, const QStringList& from, const QString& into) {
  QStringList left;
  Carried(view, from, &left, into == u"ID3v2");
  if (left.isEmpty()) return QString();
  return Tr("a new %1 tag could not carry these fields of the file's other tags: %2").arg(into, left.join(u", "));
}

// An MP3 file's tags: its ID3v2 tag read as other readers read it (an ID3v2.2 tag in the later version it
// is written in), the tags it ends with, and the lyrics of the first field that holds them.
TrackFileLyrics ReadMpeg(TagLib::MPEG::File& file, const QString& path) {
  TrackFileLyrics out;
  out.because = NoLyricsBecause::Tag;
  const QByteArray tag = ReadId3v2Head(path);
  // A tag that is not at the very start would be left behind by a new one.
  if (tag.isEmpty() && file.hasID3v2Tag()) {
    out.reason = Tr("ID3v2 tag not at the start of the file");
    return out;
  }
  if (!tag.isEmpty() && !Id3v2Splice::ParseToWrite(tag, &out.reason)) return out;
  const TagView view = ReadTagView(path, AudioKind::Mpeg);
  if (!view.unreadable.isEmpty()) {
    out.because = NoLyricsBecause::Damaged;
    out.reason = view.unreadable;
    return out;
  }
  // A new tag in front carries the text of the tags at the end, which stay: their pictures and other binary
  // items stay where they stand, for the readers that showed them.
  out.lyrics = view.lyrics.value(0);
  out.canCarry = true;
  out.because = NoLyricsBecause::Nothing;
  return out;
}

// How the new version is made: the track with some of its bytes replaced (`patches`: the MP3's tags at its
// start and end, the FLAC metadata, a WAV or AIFF file's ID3 chunk and form size, the MP4 movie box, the ASF
// header, the APE tag at the end, the Ogg header pages; then the numbers of the later Ogg pages, the offsets
// the MP4 movie fragments hold).
struct Patch {
  qint64 from = 0;  // the track's bytes [from, to) are replaced by `bytes`
  qint64 to = 0;
  QByteArray bytes;
};
struct NewVersion {
  AudioKind claimed = AudioKind::None;
  AudioKind kind = AudioKind::None;
  QString lyrics;
  QList<Patch> patches;   // in the order of the file
  TagView before;         // every tag the track carries
  TagProperties carried;  // what a new tag carries over
};

// A new ID3v2.4 tag that holds `carried` as readers read it, and the lyrics frame. Text frames the tag
// library makes keep Latin-1 where their text has no other character: a field carried as its bytes
// (ShownText) goes on as those very bytes.
QByteArray FreshId3v2Tag(const TagProperties& carried, const QByteArray& lyricsFrame) {
  TagLib::ID3v2::Tag fresh;
  fresh.setProperties(ToPropertyMap(carried));
  for (TagLib::ID3v2::Frame* frame : fresh.frameList()) {
    if (!frame->toString().isLatin1()) continue;
    if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame))
      text->setTextEncoding(TagLib::String::Latin1);
    else if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame))
      comment->setTextEncoding(TagLib::String::Latin1);
  }
  const TagLib::ByteVector rendered = fresh.render(TagLib::ID3v2::v4);
  const std::optional<Id3v2Splice::RawTag> raw =
      Id3v2Splice::Parse(QByteArray(rendered.data(), int(rendered.size())), nullptr);
  return raw ? Id3v2Splice::Splice(*raw, -1, lyricsFrame) : QByteArray();
}

// The ID3v2 tag `oldTag` (none when empty, then a new ID3v2.4 tag that holds `plan->carried`) with the
// lyrics: the lyrics frame takes the place of the first field that held lyrics (Id3v2Frames::FindLyrics),
// the other frames that held them go, and every other frame stays byte for byte, in the form the tag goes
// on in (an ID3v2.2 tag in its later version).
QString NewId3v2Tag(const QByteArray& oldTag, const NewVersion& plan, QByteArray* newTag) {
  QString reason;
  std::optional<Id3v2Splice::RawTag> form;
  if (!oldTag.isEmpty() && !(form = Id3v2Splice::ParseToWrite(oldTag, &reason))) return reason;
  if (form) {
    const Id3v2Frames::Lyrics found = Id3v2Frames::FindLyrics(*form);
    *newTag = Id3v2Splice::Splice(*form, found.frame, Id3v2Frames::LyricsFrame(form->major, found, plan.lyrics),
                                  found.others);
  } else {
    const QByteArray frame = Id3v2Frames::LyricsFrame(4, {}, plan.lyrics);
    *newTag = plan.carried.isEmpty() ? Id3v2Splice::NewTag(4, frame) : FreshId3v2Tag(plan.carried, frame);
  }
  return newTag->isEmpty() ? Tr("the lyrics do not fit into the ID3v2 tag") : QString();
}

// The tags a file of `size` bytes ends with after its audio (from `audioStart` on: an MP3's, a FLAC's), an
// APE tag or Lyrics3v2 block that held lyrics rendered without them.
void WithoutTrailingLyrics(const TrailingTags::Reader& read, qint64 size, qint64 audioStart, NewVersion* plan) {
  for (const TrailingTags::Piece& piece : TrailingTags::Find(read, size, audioStart).pieces) {
    if (piece.kind == TrailingTags::Kind::Id3v1) continue;
    const QByteArray bytes = read(piece.offset, piece.size);
    // A tag without lyrics stays byte for byte.
    const QList<TrailingTags::Field> fields =
        piece.kind == TrailingTags::Kind::Ape ? TrailingTags::ApeItems(bytes) : TrailingTags::Lyrics3Fields(bytes);
    if (std::none_of(fields.cbegin(), fields.cend(),
                     [&](const TrailingTags::Field& f) { return TrailingTags::IsLyrics(piece.kind, f.name); }))
      continue;
    const QByteArray without = TrailingTags::WithoutLyrics(piece.kind, bytes);
    if (without != bytes) plan->patches.append({piece.offset, piece.offset + piece.size, without});
  }
}

// The new ID3v2 tag of an MP3 file (NewId3v2Tag), and its tags at the end without the lyrics they hold. A
// file without a tag gets one that carries what readers took from its APE and ID3v1 tags (`carried`). An
// APE tag or Lyrics3v2 block at the end that held lyrics is rendered without them.
QString NewMpegTags(const QString& path, NewVersion* plan) {
  const QByteArray oldTag = ReadId3v2Head(path);
  if (oldTag.isEmpty())
    plan->carried = Carried(plan->before, {QStringLiteral("APE"), QStringLiteral("ID3v1")}, nullptr, true);
  QByteArray newTag;
  if (const QString failure = NewId3v2Tag(oldTag, *plan, &newTag); !failure.isEmpty()) return failure;
  plan->patches.append({0, oldTag.size(), newTag});
  // A tag that follows the first loses its lyrics frames, every other frame kept.
  for (const auto& [at, bytes] : ReadLaterId3v2(path, oldTag.size())) {
    QString reason;
    const std::optional<Id3v2Splice::RawTag> later = Id3v2Splice::ParseToWrite(bytes, &reason);
    if (!later) return reason;
    const Id3v2Frames::Lyrics found = Id3v2Frames::FindLyrics(*later);
    if (found.frame < 0) continue;
    const QByteArray without = Id3v2Splice::Splice(*later, found.frame, QByteArray(), found.others);
    if (without.isEmpty()) return Tr("the lyrics do not fit into the ID3v2 tag");
    plan->patches.append({at, at + bytes.size(), without});
  }

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Tr("the file could not be read");
  const auto read = [&file](qint64 at, qint64 n) { return file.seek(at) ? file.read(n) : QByteArray(); };
  WithoutTrailingLyrics(read, file.size(), oldTag.size(), plan);
  return QString();
}

// The other formats: the lyrics field of the file's own tag, as the tag library reads it.
struct TagAccess {
  QString reason;  // set when the format cannot carry lyrics
  std::function<QString()> get;
  NoLyricsBecause because = NoLyricsBecause::Nothing;
};

// A comment's lyrics are in LYRICS, or where other taggers put them, UNSYNCEDLYRICS; a write leaves them
// in LYRICS alone.
TagAccess XiphAccess(TagLib::Ogg::XiphComment* tag) {
  return {QString(), [tag] {
            const auto& fields = tag->fieldListMap();
            for (const char* name : {kXiphLyrics, kXiphOtherLyrics})
              if (fields.contains(name) && !fields[name].isEmpty()) return FromTagLib(fields[name].front());
            return QString();
          }};
}

TagAccess ApeAccess(TagLib::APE::Tag* tag) {
  return {QString(), [tag] {
            const auto& items = tag->itemListMap();
            return items.contains(kApeLyrics) ? FromTagLib(items[kApeLyrics].toString()) : QString();
          }};
}

// Where an Ogg FLAC stream keeps the comment block the tag library reads (the last one up to the block
// marked last): its packet, or -1 for none.
int FindOggFlacComment(TagLib::Ogg::FLAC::File& file) {
  int found = -1;
  unsigned int index = 0;
  TagLib::ByteVector block = file.packet(index);
  // The first mapping has a packet of its own for every block; the later one starts with the stream
  // information block.
  block = block.startsWith("fLaC") ? file.packet(++index) : block.mid(13);
  while (block.size() >= 4) {
    const auto head = static_cast<unsigned char>(block[0]);
    if (head == 0xff && (static_cast<unsigned char>(block[1]) & 0xfe) == 0xf8) break;  // audio: no block marked last
    if ((head & 0x7f) == 4) found = int(index);
    if (head & 0x80) return found;
    block = file.packet(++index);
  }
  return -1;
}

TagAccess Access(TagLib::File* file) {
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) return XiphAccess(flac->xiphComment(true));
  // A comment block would have to be added as a packet of its own, and the stream's header count changed.
  if (auto* oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file); oggFlac && FindOggFlacComment(*oggFlac) < 0)
    return {Tr("Ogg FLAC file without a comment block"), {}, NoLyricsBecause::Tag};
  if (dynamic_cast<TagLib::Ogg::File*>(file)) {
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) return XiphAccess(xiph);
  }
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    auto* tag = mp4->tag();
    return {QString(), [tag] {
              const TagLib::StringList values = tag->item(kMp4Lyrics).toStringList();
              return values.isEmpty() ? QString() : FromTagLib(values.front());
            }};
  }
  if (auto* ape = dynamic_cast<TagLib::APE::File*>(file)) return ApeAccess(ape->APETag(true));
  if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(file)) return ApeAccess(wv->APETag(true));
  if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
    auto* tag = asf->tag();
    return {QString(), [tag] {
              const auto values = tag->attribute(kAsfLyrics);
              return values.isEmpty() ? QString() : FromTagLib(values.front().toString());
            }};
  }
  return {Tr("a format without a lyrics field"), {}, NoLyricsBecause::Format};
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

// What keeps an Ogg stream from being followed to its end, as the user is told it; empty for nothing.
QString OggTroubleText(const OggTrouble& trouble) {
  switch (trouble.kind) {
    case OggTrouble::None: break;
    case OggTrouble::NoFirstPage: return Tr("the Ogg file does not start with its stream's first page");
    case OggTrouble::SecondStream: return Tr("a page of another logical Ogg stream stands at byte %1").arg(trouble.at);
    case OggTrouble::Broken:
      return Tr("the Ogg page at byte %1 does not go on from the packet before it").arg(trouble.at);
    case OggTrouble::Unreadable: break;  // told as a file that could not be read
  }
  return QString();
}

// A WAV or AIFF file's tags: the ID3v2 tag of its ID3 chunk, read as other readers read it.
TrackFileLyrics ReadChunks(const QString& path, AudioKind kind) {
  TrackFileLyrics out;
  const TagView view = ReadTagView(path, kind);
  if (!view.unreadable.isEmpty()) {
    out.because = NoLyricsBecause::Tag;
    out.reason = view.unreadable;
    return out;
  }
  out.lyrics = view.lyrics.value(0);
  out.canCarry = true;
  out.because = NoLyricsBecause::Nothing;
  return out;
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
  if (start.kind == AudioKind::Mpeg) return std::nullopt;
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
  } else if (start.kind == AudioKind::Wave || start.kind == AudioKind::Aiff) {
    const RiffChunks::Layout layout = RiffChunks::Read(fd, kReadBudget);
    out.reason = layout.damage;
    if (layout.noAudio) out.because = NoLyricsBecause::NoAudio;
    if (layout.otherKind) out.because = NoLyricsBecause::Format;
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
    const OggPages::Layout layout = OggPages::Read(fd, kReadBudget);
    if (const qint64 at = OtherOggStream(fd, &serial); at >= 0) {
      out.because = NoLyricsBecause::Streams;
      out.reason = Tr("the Ogg file holds a second logical stream (serial number %1) from byte %2").arg(serial).arg(at);
    } else if ((layout.known || !layout.damage.isEmpty()) && !layout.Readable()) {
      out.reason = layout.damage + layout.unwritable;
      if (!layout.unwritable.isEmpty()) out.because = NoLyricsBecause::Tag;
      if (layout.tooLarge) out = TooLarge();
    } else if (!layout.known) {
      // What the stream holds, by the name its first packet starts with.
      QString name;
      for (const char c : layout.mark)
        if (c > ' ' && c < 0x7f) name += QLatin1Char(c);
      out.because = NoLyricsBecause::Format;
      out.reason = Tr("the Ogg file holds a stream of a kind the program does not write lyrics into (its first "
                      "packet begins with \"%1\")")
                       .arg(name);
    } else {
      out.reason = OggTroubleText(FollowOggStream(fd));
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
  if (start.kind == AudioKind::Wave || start.kind == AudioKind::Aiff) {
    out = ReadChunks(path, start.kind);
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
    // The program reads every comment block of a FLAC file, the tag library the first alone.
    out.lyrics = start.kind == AudioKind::Flac ? ReadTagView(path, start.kind).lyrics.value(0) : access.get();
    out.canCarry = true;
    out.because = NoLyricsBecause::Nothing;
    // A new APE tag carries what readers took from the file's other tags.
    const bool newApeTag =
        (dynamic_cast<TagLib::APE::File*>(file.get()) && !static_cast<TagLib::APE::File*>(file.get())->hasAPETag()) ||
        (dynamic_cast<TagLib::WavPack::File*>(file.get()) &&
         !static_cast<TagLib::WavPack::File*>(file.get())->hasAPETag());
    if (newApeTag) {
      out.reason = CannotBeCarried(ReadTagView(path, start.kind), {QStringLiteral("ID3v2"), QStringLiteral("ID3v1")},
                                   QStringLiteral("APE"));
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

QString FdPath(int fd) {
  return QStringLiteral("/proc/self/fd/") + QString::number(fd);
}

// A WAV or AIFF track's ID3 chunk with the lyrics, in place of the one it had or added at the end of its
// form, and the form's size that holds it.
QString NewChunks(int fd, NewVersion* plan) {
  const RiffChunks::Layout layout = RiffChunks::Read(fd, kReadBudget);
  if (!layout.Readable()) return layout.damage;
  QByteArray tag;
  if (const QString failure = NewId3v2Tag(RiffChunks::Id3Tag(fd, layout), *plan, &tag); !failure.isEmpty())
    return failure;
  const bool had = layout.id3 >= 0;
  const RiffChunks::Chunk old = had ? layout.chunks[layout.id3] : RiffChunks::Chunk{QByteArray(), layout.end, 0};
  const qint64 oldEnd = had ? std::min(old.End(), layout.end) : layout.end;
  const QByteArray id = had ? old.id : QByteArray(layout.bigEndian ? "ID3 " : "id3 ");
  QByteArray chunk = RiffChunks::ChunkBytes(layout, id, tag);
  // A last chunk of odd size without its pad byte gets it before the new chunk, which readers look for at
  // an even place.
  if (!had && layout.end % 2) chunk.prepend('\0');
  const qint64 formSize = layout.end - 8 + chunk.size() - (oldEnd - old.offset);
  if (formSize > 0xffffffffLL) return Tr("the lyrics do not fit into the file");
  plan->patches.append({4, 8, RiffChunks::FormSize(layout, formSize)});
  // A data chunk whose size said nothing gets the size of the audio it holds, which the new chunk follows.
  if (layout.openData >= 0) {
    const RiffChunks::Chunk& data = layout.chunks[layout.openData];
    plan->patches.append({data.offset + 4, data.offset + 8, RiffChunks::FormSize(layout, data.size)});
  }
  plan->patches.append({old.offset, oldEnd, chunk});
  return QString();
}

// The metadata, movie box, header object, APE tag or header pages of a FLAC, MP4, ASF, Monkey's Audio,
// WavPack or Ogg track, with the lyrics; why it cannot be, or the error that kept the track from being read
// (`error`).
QString NewHead(int fd, const AudioFileStart& start, NewVersion* plan, int* error) {
  QString failure;
  Patch head;
  QList<QPair<qint64, QByteArray>> after;  // bytes changed after the head, where they are in the track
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
      plan->carried = Carried(plan->before, {QStringLiteral("ID3v1")}, nullptr, false);
      for (auto it = plan->carried.cbegin(); it != plan->carried.cend(); ++it)
        for (const QString& v : it.value()) fields.append((it.key() + u'=' + v).toUtf8());
    }
    if (const QByteArray metadata = read(layout.start, layout.audio); !metadata.isEmpty())
      head = {layout.start, layout.audio, FlacBlocks::WithLyrics(layout, metadata, plan->lyrics, fields, &failure)};
    WithoutTrailingLyrics([&](qint64 at, qint64 n) { return read(at, at + n); }, FileBytes::SizeOf(fd), layout.audio,
                          plan);
  } else if (plan->kind == AudioKind::Wave || plan->kind == AudioKind::Aiff) {
    return NewChunks(fd, plan);
  } else if (plan->kind == AudioKind::Ape || plan->kind == AudioKind::WavPack) {
    QByteArray tag;
    const ApeItems::Layout layout = ApeItems::Read(fd, kReadBudget, &tag);
    if (!layout.Readable()) return layout.damage;
    head.from = layout.start >= 0 ? layout.start : layout.end;
    head.to = layout.end;
    if (layout.start >= 0) {
      head.bytes = ApeItems::WithLyrics(tag, plan->lyrics);
    } else {
      // A new tag, before an ID3v1 tag, carries what readers took from the file's other tags.
      plan->carried = Carried(plan->before, {QStringLiteral("ID3v2"), QStringLiteral("ID3v1")}, nullptr, false);
      TagLib::APE::Tag fresh;
      fresh.setProperties(ToPropertyMap(plan->carried));
      fresh.addValue(kApeLyrics, ToTagLib(plan->lyrics), true);
      const TagLib::ByteVector rendered = fresh.render();
      head.bytes = QByteArray(rendered.data(), rendered.size());
    }
  } else if (plan->kind == AudioKind::Ogg) {
    const OggPages::Layout layout = OggPages::Read(fd, kReadBudget);
    if (!layout.Readable()) return layout.damage + layout.unwritable;
    if (layout.comment < 0) return Tr("Ogg FLAC file without a comment block");
    QList<QByteArray> packets = layout.packets;
    packets[layout.comment] = OggPages::WithLyrics(layout.codec, packets[layout.comment], plan->lyrics, &failure);
    if (packets[layout.comment].isEmpty()) return failure;
    int pages = 0;
    head = {layout.from, layout.to, OggPages::Pages(layout, packets, &pages)};
    if (pages != layout.pages && (*error = OggPages::Renumbered(fd, layout, pages - layout.pages, &after)))
      return QString();
  } else if (plan->kind == AudioKind::Asf) {
    QByteArray header;
    const AsfObjects::Layout layout = AsfObjects::Read(fd, kReadBudget, &header);
    if (!layout.Readable()) return layout.damage;
    head.to = layout.size;
    head.bytes = AsfObjects::WithLyrics(header, plan->lyrics, &failure);
  } else {
    const Mp4Items::Layout layout = Mp4Items::Read(fd, kReadBudget);
    if (!layout.Readable()) return layout.damage;
    qint64 replaced = 0;
    if (const QByteArray moov = read(layout.moov, layout.moov + layout.moovSize); !moov.isEmpty())
      head.bytes = Mp4Items::WithLyrics(layout, moov, plan->lyrics, &replaced, &failure);
    head.from = layout.moov;
    head.to = layout.moov + replaced;
    // What follows moves: the movie fragments' offsets move with it.
    if (const qint64 delta = head.bytes.size() - replaced; !head.bytes.isEmpty() && delta != 0 && layout.fragments)
      if ((*error = Mp4Items::FragmentPatches(fd, layout, head.to, delta, &after))) return QString();
  }
  if (head.bytes.isEmpty()) return failure.isEmpty() ? Tr("the file could not be read") : failure;
  plan->patches.append(head);
  for (const auto& [at, bytes] : after) plan->patches.append({at, at + bytes.size(), bytes});
  std::sort(plan->patches.begin(), plan->patches.end(), [](const Patch& a, const Patch& b) { return a.from < b.from; });
  for (qsizetype i = 1; i < plan->patches.size(); ++i)
    if (plan->patches[i].from < plan->patches[i - 1].to) return Tr("the file's structure cannot be followed");
  return QString();
}

// Fills the new version as `plan` says, then checks it: the lyrics read back, the audio is the track's
// byte for byte, and every other tag is as it was; ReplaceTrack syncs it then, once, with what it is given
// to take the track's place. `sameEnd` takes what the audio's comparison found of the ends of both, with
// their sum where the write will most likely change the track in place. Step 3 of a write (ReplaceTrack.h):
// the new head made before (NewMpegTags with Id3v2Splice::Splice and TrailingTags::WithoutLyrics,
// NewChunks; NewHead with FlacBlocks::WithLyrics, Mp4Items::WithLyrics, AsfObjects::WithLyrics,
// ApeItems::WithLyrics or OggPages::Pages) and the track's other bytes, with the patches after it;
// FileBytes::CopyRange and FileBytes::WriteAt; ReadLocal of the copy, CompareAudioPayload, ReadTagView of
// the copy and TagsNotKept.
WriteResult FillAndCheck(const OpenTrack& track, const NewVersion& plan, int copy, SameEnd* sameEnd) {
  const qint64 size = track.Stat().st_size;
  if (std::all_of(plan.patches.cbegin(), plan.patches.cend(),
                  [](const Patch& p) { return p.bytes.size() == p.to - p.from; })) {
    // The audio keeps its place: the whole track is copied from its start, a block's edge, so that a file
    // system that clones files clones it, and the new bytes go over the old ones.
    if (const int error = FileBytes::CopyRange(track.Fd(), 0, size, copy, 0, false))
      return FailedWith(error, QStringLiteral("the track could not be copied"));
    for (const Patch& patch : plan.patches)
      if (const int error = FileBytes::WriteAt(copy, patch.bytes.constData(), patch.bytes.size(), patch.from))
        return FailedWith(error, QStringLiteral("the new tag could not be written"));
  } else {
    qint64 from = 0, to = 0;  // in the track, in the copy
    for (const Patch& patch : plan.patches) {
      if (const int error = FileBytes::CopyRange(track.Fd(), from, patch.from - from, copy, to, false))
        return FailedWith(error, QStringLiteral("the track could not be copied"));
      to += patch.from - from;
      if (const int error = FileBytes::WriteAt(copy, patch.bytes.constData(), patch.bytes.size(), to))
        return FailedWith(error, QStringLiteral("the new tag could not be written"));
      to += patch.bytes.size();
      from = patch.to;
    }
    if (const int error = FileBytes::CopyRange(track.Fd(), from, size - from, copy, to, false))
      return FailedWith(error, QStringLiteral("the audio could not be copied"));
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
  // No other field the program knows as lyrics keeps old ones where a reader would find them.
  if (after.lyrics != QStringList{plan.lyrics})
    return {WriteFailure::NotWhole, 0, QStringLiteral("other lyrics stay beside the new ones")};
  // A tag the write would change besides the lyrics: the file cannot take them as it is.
  if (const QString changed = TagsNotKept(plan.before, after, plan.carried); !changed.isEmpty())
    return {WriteFailure::CannotCarry, 0, changed, NoLyricsBecause::Tag};
  return {};
}

}  // namespace

bool FormatNamesWhatItHolds(const QString& reason) {
  return !reason.isEmpty() && reason != Tr("not an audio file that can be read") &&
         reason != Tr("a format without a lyrics field") && reason != Tr("the file's start does not match its kind");
}

TrackFileLyrics TagLibLyricsStore::Read(const QString& url) {
  TrackFileLyrics out;
  const std::optional<QString> path = LocalTrack::WritablePath(url, &out);
  return path ? ReadLocal(*path, KindOfName(*path)) : out;
}

// The whole write (ReplaceTrack.h). Step 1: OpenTrack::Open, the identity compared, the tags read (ReadLocal,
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
    if (const QString failure = NewMpegTags(track.FdPath(), &plan); !failure.isEmpty())
      return {WriteFailure::CannotCarry, 0, failure, NoLyricsBecause::Tag};
  } else {
    int error = 0;
    const QString failure = NewHead(track.Fd(), start, &plan, &error);
    if (error == ECANCELED) return FailedWith(error, QStringLiteral("the program quits"));
    if (error) return ReadFailedWith(error, QStringLiteral("the track could not be read"));
    if (!failure.isEmpty()) return {WriteFailure::CannotCarry, 0, failure, NoLyricsBecause::Tag};
  }

  SameEnd sameEnd;
  struct stat checked {};  // the new version whose lyrics, audio and tags were read back
  bool known = false;
  WriteResult result = ReplaceTrack(
      track,
      [&](int copy, const QString&) {
        WriteResult filled = FillAndCheck(track, plan, copy, &sameEnd);
        known = filled.Written() && ::fstat(copy, &checked) == 0;
        return filled;
      },
      &sameEnd);
  if (!result.Written()) return result;
  // Renamed into the track's place, the new version is the very file read back: where the track's path
  // leads to it, its lyrics are there. A track changed in place is read back from its path.
  struct stat leads {};
  if (known && ::stat(QFile::encodeName(*local).constData(), &leads) == 0 && SameFile(leads, checked)) return result;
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
