// Lyrics in audio files through TagLib. MP3 files get their lyrics frame spliced into the ID3v2 tag
// as it stands (see Id3v2Splice.h); the other formats are saved by TagLib with only the lyrics field set.
// The changed file is written beside the old one and renamed over it (see FileReplacement.h); only in a
// folder this process may not write does the file change where it is.

#include <sys/stat.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <optional>

#include "platform/AudioFileStart.h"
#include "platform/FileReplacement.h"
#include "platform/Id3v2Splice.h"
#include "platform/TrackLyricsStore.h"

namespace platform {

namespace {

const char* const kXiphLyrics = "LYRICS";
const char* const kApeLyrics = "LYRICS";
const char* const kMp4Lyrics = "\251lyr";
const char* const kAsfLyrics = "WM/Lyrics";
const char* const kId3Lyrics = "USLT";

QString Tr(const char* text) {
  return QCoreApplication::translate("platform::TagLibLyricsStore", text);
}

TagLib::String ToTagLib(const QString& s) {
  return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

QString FromTagLib(const TagLib::String& s) {
  return QString::fromStdString(s.to8Bit(true));
}

// A file that nobody may write counts as read-only, also for the administrator.
bool MayWrite(const QString& path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (::stat(native.constData(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) && ::access(native.constData(), W_OK) == 0;
}

// The local path a file: address names; empty for any other address.
QString PathOfLocalUrl(const QString& url) {
  QUrl u(url, QUrl::StrictMode);
  if (!u.isValid() || u.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0) return QString();
  if (!u.host().isEmpty() && u.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) return QString();
  u.setHost(QString());
  return u.toLocalFile();
}

// The local path of a file: address of a regular, readable and writable file.
std::optional<QString> LocalPath(const QString& url, TrackFileLyrics* out) {
  const auto refuse = [out](NoLyricsBecause because, const char* reason) {
    out->because = because;
    out->reason = Tr(reason);
    return std::nullopt;
  };
  QUrl u(url, QUrl::StrictMode);
  if (!u.isValid() || u.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0)
    return refuse(NoLyricsBecause::NotLocal, "not a local file address");
  const QString path = PathOfLocalUrl(url);
  if (path.isEmpty() && !u.host().isEmpty() && u.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
    return refuse(NoLyricsBecause::NotLocal, "a file on another host");
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return refuse(NoLyricsBecause::Missing, "the file does not exist");
  if (!info.isFile() || !info.isReadable()) return refuse(NoLyricsBecause::Unreadable, "not a regular readable file");
  if (!MayWrite(path)) return refuse(NoLyricsBecause::ReadOnly, "the file is read-only");
  return path;
}

QByteArray ReadHead(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  const QByteArray head = f.read(id3v2::kHeaderSize);
  const qint64 size = id3v2::TagSizeAt(head);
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
  } else if (!id3v2::Parse(tag, &out.reason)) {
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
  std::optional<id3v2::RawTag> raw;
  QString reason;
  if (!oldTag.isEmpty() && !(raw = id3v2::Parse(oldTag, &reason))) return reason;
  const int major = raw ? raw->major : 4;

  VersionedLyricsFrame frame(major, major == 3 ? TagLib::String::UTF16 : TagLib::String::UTF8);
  frame.setLanguage("XXX");
  {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (auto* old = FirstLyricsFrame(file)) {
      frame.setLanguage(old->language());
      frame.setDescription(old->description());
      frame.setTextEncoding(old->textEncoding());
    }
  }
  frame.setText(ToTagLib(lyrics));
  const TagLib::ByteVector rendered = frame.render();
  const QByteArray frameBytes(rendered.data(), rendered.size());
  const QByteArray newTag = raw ? id3v2::Splice(*raw, kId3Lyrics, frameBytes) : id3v2::NewTag(major, frameBytes);
  if (newTag.isEmpty()) return Tr("the lyrics do not fit into the ID3v2 tag");
  *newTagOut = newTag;
  *oldTagSize = oldTag.size();
  return QString();
}

QString SpliceInPlace(const QString& path, const QByteArray& newTag, qint64 oldTagSize) {
  TagLib::FileStream stream(QFile::encodeName(path).constData());
  if (!stream.isOpen() || stream.readOnly()) return Tr("the file cannot be opened for writing");
  stream.insert(TagLib::ByteVector(newTag.constData(), static_cast<unsigned int>(newTag.size())), 0,
                static_cast<unsigned long>(oldTagSize));
  return QString();
}

// Appends the bytes of `from` after `offset` to `to`, a megabyte at a time: audio files can be large.
bool CopyFrom(const QString& from, qint64 offset, QFile& to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly) || !in.seek(offset)) return false;
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (to.write(chunk) != chunk.size()) return false;
  return in.error() == QFile::NoError && to.flush();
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

TagAccess Access(TagLib::File* file) {
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    // Saving would rewrite a stray ID3v2 tag in another version.
    if (flac->hasID3v2Tag()) return {Tr("FLAC file with an ID3v2 tag"), {}, {}, NoLyricsBecause::Tag};
    return XiphAccess(flac->xiphComment(true));
  }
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

TrackFileLyrics ReadTags(const QString& path, const AudioFileStart& start) {
  TrackFileLyrics out;
  BoundedStream stream(path, kReadBudget + start.id3v2Size);
  TagLib::FileRef ref(&stream, false);
  if (ref.isNull() || !ref.file()->isValid()) {
    out.because = NoLyricsBecause::Format;
    out.reason = Tr("not an audio file that can be read");
  } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(ref.file())) {
    out = ReadMpeg(*mpeg, path);
  } else if (const TagAccess access = Access(ref.file()); !access.reason.isEmpty()) {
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

// The tag library opens a file only when its start shows the kind its name claims (any kind it can
// read, for a name that claims none).
TrackFileLyrics ReadLocal(const QString& path) {
  const AudioKind claimed = KindOfName(path);
  const AudioFileStart start = ReadAudioFileStart(path, claimed);
  if (start.kind != AudioKind::None) return ReadTags(path, start);
  TrackFileLyrics out;
  out.because = claimed == AudioKind::None ? NoLyricsBecause::Format : NoLyricsBecause::Mismatch;
  out.reason = claimed == AudioKind::None ? Tr("not an audio file that can be read")
                                          : Tr("the file's start does not match its kind");
  return out;
}

// The lyrics field set and saved by TagLib, in the file itself.
QString SaveTag(const QString& path, const QString& lyrics) {
  TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
  if (ref.isNull() || !ref.file()->isValid()) return Tr("not an audio file that can be read");
  const TagAccess access = Access(ref.file());
  if (!access.set) return access.reason;
  access.set(lyrics);
  if (ref.file()->readOnly() || !ref.file()->save()) return Tr("the file could not be saved");
  return QString();
}

bool IsMpeg(const QString& path) {
  TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
  return dynamic_cast<TagLib::MPEG::File*>(ref.file()) != nullptr;
}

}  // namespace

FileIdentity IdentifyFile(const QString& url) {
  const QString path = PathOfLocalUrl(url);
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<TrackFileLyrics> RefusedUnread(const QString& url) {
  TrackFileLyrics out;
  if (LocalPath(url, &out)) return std::nullopt;
  return out;
}

TrackFileLyrics TagLibLyricsStore::Read(const QString& url) {
  TrackFileLyrics out;
  const std::optional<QString> path = LocalPath(url, &out);
  return path ? ReadLocal(*path) : out;
}

QString TagLibLyricsStore::Write(const QString& url, const QString& lyrics) {
  const TrackFileLyrics before = Read(url);
  if (!before.canCarry) return before.reason;
  TrackFileLyrics unused;
  // Through a symbolic link the link stays and the file it names changes.
  const QString path = QFileInfo(*LocalPath(url, &unused)).canonicalFilePath();  // Read has just accepted it
  const bool mpeg = IsMpeg(path);
  QByteArray newTag;
  qint64 oldTagSize = 0;
  if (mpeg) {
    const QString failure = NewMpegTag(path, lyrics, &newTag, &oldTagSize);
    if (!failure.isEmpty()) return failure;
  }

  QString failure;
  if (CanReplace(path)) {
    // A new file beside the old one: the player reading the old one is not disturbed.
    const auto write = [&](const QString& newPath) -> QString {
      QFile out(newPath);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Tr("the new file cannot be written");
      if (mpeg) {
        if (out.write(newTag) != newTag.size() || !CopyFrom(path, oldTagSize, out))
          return Tr("the new file cannot be written");
        return QString();
      }
      if (!CopyFrom(path, 0, out)) return Tr("the new file cannot be written");
      out.close();
      return SaveTag(newPath, lyrics);
    };
    const auto check = [&](const QString& newPath) -> QString {
      const TrackFileLyrics written = ReadLocal(newPath);
      return written.canCarry && written.lyrics == lyrics ? QString() : Tr("the lyrics did not read back");
    };
    failure = ReplaceFile(path, write, check);
  } else {
    // A folder this process may not write: the file changes where it is.
    failure = mpeg ? SpliceInPlace(path, newTag, oldTagSize) : SaveTag(path, lyrics);
  }
  if (!failure.isEmpty()) return failure;
  const TrackFileLyrics after = Read(url);
  if (!after.canCarry || after.lyrics != lyrics) return Tr("the lyrics did not read back");
  return QString();
}

}  // namespace platform
