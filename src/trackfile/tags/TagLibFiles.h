#pragma once

// The tag library's file of a kind the file's start showed, read through a stream that stops at a bound:
// shared by what reads a track's lyrics and what reads every tag it carries.

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "trackfile/tags/AudioFileStart.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace trackfile {

// What the tag library may read of a file besides a tag in front: room for large pictures in the tags.
inline constexpr qint64 kReadBudget = 64 * 1024 * 1024;

// The file as the tag library reads it, up to a number of bytes: what would need more is not read.
class BoundedStream : public TagLib::FileStream {
 public:
  BoundedStream(const QString& path, qint64 budget);
  TagLib::ByteVector readBlock(unsigned long length) override;
  bool Exhausted() const { return exhausted_; }
  // The byte at `at` read as `byte`.
  void ReadAs(qint64 at, char byte) { shown_.append({at, byte}); }

 private:
  BoundedStream(int fd, qint64 budget);
  qint64 left_;
  bool exhausted_ = false;
  QList<QPair<qint64, char>> shown_;
};

// The tag library's file of the kind the file's start showed; the stream stays the caller's. Nothing for
// an Ogg stream of a codec without tags the library knows, and for kinds it has no tags of.
std::unique_ptr<TagLib::File> OpenTagFile(TagLib::IOStream* stream, AudioKind kind);

// The ID3v2 tag the file at `path` starts with, whole; empty for none.
QByteArray ReadId3v2Head(const QString& path);
// The ID3v2 tags that follow it one after the other (some taggers add a tag in front of the one there
// was), each whole with its offset, which readers read too; up to the first that does not fit the file.
QList<QPair<qint64, QByteArray>> ReadLaterId3v2(const QString& path, qint64 from);

// An ID3v2 tag in the form it goes on in (Id3v2Splice::Parse, an ID3v2.2 tag in its later version), as
// the tag library reads its frames one by one: the library misreads some forms a file may hold (an
// ID3v2.3 extended header, a frame whose size it takes for a plain number) and stops at others (an empty
// frame), which other readers read. A frame the library cannot read is left out.
class ParsedId3v2 {
 public:
  explicit ParsedId3v2(const Id3v2Splice::RawTag& tag);
  TagLib::ID3v2::Tag* Tag() { return &tag_; }

 private:
  TagLib::ID3v2::Tag tag_;
};

// The properties the tag library reads from one frame of the tag alone.
TagLib::PropertyMap FrameProperties(const Id3v2Splice::RawTag& tag, const Id3v2Splice::RawFrame& frame);

}  // namespace trackfile
