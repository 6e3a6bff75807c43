#include "trackfile/tags/TagLibFiles.h"

#include <fcntl.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>

#include "trackfile/tags/Id3v2Splice.h"

namespace trackfile {

namespace {

// The file opened to be read, closed in every program the process starts: the tag library's own open
// leaves it to them, and one started while a track is read (a search's helper, a player) would hold the
// track open for as long as it runs.
int OpenToRead(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

BoundedStream::BoundedStream(const QString& path, qint64 budget) : BoundedStream(OpenToRead(path), budget) {}

BoundedStream::BoundedStream(int fd, qint64 budget) : TagLib::FileStream(fd, true), left_(budget) {
  if (!isOpen() && fd >= 0) ::close(fd);  // the library took it only where it opened a stream on it
}

TagLib::ByteVector BoundedStream::readBlock(unsigned long length) {
  if (qint64(length) > left_) exhausted_ = true;
  const qint64 at = tell();
  TagLib::ByteVector block =
      left_ > 0 ? TagLib::FileStream::readBlock(static_cast<unsigned long>(std::min<qint64>(length, left_)))
                : TagLib::ByteVector();
  left_ -= block.size();
  for (const auto& [where, byte] : shown_)
    if (where >= at && where < at + qint64(block.size())) block[static_cast<unsigned int>(where - at)] = byte;
  return block;
}

QByteArray ReadId3v2Head(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  const QByteArray head = f.read(Id3v2Splice::kHeaderSize);
  const qint64 size = Id3v2Splice::TagSizeAt(head);
  return size > 0 ? head + f.read(size - head.size()) : QByteArray();
}

QList<QPair<qint64, QByteArray>> ReadLaterId3v2(const QString& path, qint64 from) {
  QList<QPair<qint64, QByteArray>> out;
  QFile f(path);
  if (from <= 0 || !f.open(QIODevice::ReadOnly)) return out;
  // Bounded as the tags a reader reads are.
  for (qint64 at = from, read = 0; f.seek(at) && read < kReadBudget;) {
    const QByteArray head = f.read(Id3v2Splice::kHeaderSize);
    const qint64 size = Id3v2Splice::TagSizeAt(head);
    if (size == 0 || at + size > f.size()) break;
    out.append({at, head + f.read(size - head.size())});
    at += size;
    read += size;
  }
  return out;
}

ParsedId3v2::ParsedId3v2(const Id3v2Splice::RawTag& tag) {
  TagLib::ID3v2::Header version;
  version.setMajorVersion(static_cast<unsigned int>(tag.major));
  const TagLib::ID3v2::Header* header = &version;
  for (const Id3v2Splice::RawFrame& f : tag.frames) {
    const QByteArray bytes = tag.Frame(f);
    TagLib::ID3v2::Frame* frame = TagLib::ID3v2::FrameFactory::instance()->createFrame(
        TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size())), header);
    if (frame) tag_.addFrame(frame);
  }
}

TagLib::PropertyMap FrameProperties(const Id3v2Splice::RawTag& tag, const Id3v2Splice::RawFrame& frame) {
  Id3v2Splice::RawTag one = tag;
  one.frames = {frame};
  ParsedId3v2 parsed(one);
  return parsed.Tag()->properties();
}

namespace {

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

// The tag library takes an empty metadata block for damage, though the format allows one (of a type kept
// for later, say) and readers step over it: it is read as padding, which the library allows empty. The
// program writes the blocks itself, every one as it stands.
void EmptyFlacBlocksAsPadding(TagLib::IOStream* stream) {
  auto* bounded = dynamic_cast<BoundedStream*>(stream);
  if (!bounded) return;
  stream->seek(0);
  const TagLib::ByteVector head = stream->readBlock(Id3v2Splice::kHeaderSize);
  qint64 pos = Id3v2Splice::TagSizeAt(QByteArray(head.data(), int(head.size())));
  stream->seek(pos);
  if (stream->readBlock(4) == TagLib::ByteVector("fLaC", 4)) {
    pos += 4;
    constexpr int kBlocks = 1024;
    for (int i = 0; i < kBlocks; ++i) {
      stream->seek(pos);
      const TagLib::ByteVector block = stream->readBlock(4);
      if (block.size() < 4) break;
      const uchar type = uchar(block[0]) & 0x7f;
      const bool last = uchar(block[0]) & 0x80;
      const qint64 size = qint64(uchar(block[1])) << 16 | qint64(uchar(block[2])) << 8 | uchar(block[3]);
      if (size == 0 && type > 1 && type != 3 && type != 127) bounded->ReadAs(pos, char((last ? 0x80 : 0) | 1));
      pos += 4 + size;
      if (last) break;
    }
  }
  stream->seek(0);
}

}  // namespace

std::unique_ptr<TagLib::File> OpenTagFile(TagLib::IOStream* stream, AudioKind kind) {
  auto* frames = TagLib::ID3v2::FrameFactory::instance();
  switch (kind) {
    case AudioKind::Mpeg: return std::make_unique<TagLib::MPEG::File>(stream, frames, false);
    case AudioKind::Flac:
      EmptyFlacBlocksAsPadding(stream);
      return std::make_unique<TagLib::FLAC::File>(stream, frames, false);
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

}  // namespace trackfile
