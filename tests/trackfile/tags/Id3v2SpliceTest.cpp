// An ID3v2 tag taken apart and put together as other readers read it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace tagstest {
namespace {

using namespace testsupport::audio;
namespace Id3v2Splice = trackfile::Id3v2Splice;

TEST(Id3v2SpliceTest, TakesOffUnsynchronisationExtendedHeadersAndFooters) {
  const QList<Id3Frame> frames{{"TIT2", Id3Text(QStringLiteral("Night"), 1)},
                               {"PRIV", QByteArray("owner\0\xff\xe0\xff\x00\xff", 11)},
                               Id3Compressed(3, "TPE1", Id3Text("Artist"))};
  const QByteArray plain = Id3Tag(3, frames, 8);
  const auto frameBytes = [](const Id3v2Splice::RawTag& tag) {
    QList<QByteArray> out;
    for (const auto& f : tag.frames) out << tag.Frame(f);
    return out;
  };
  const auto expected = Id3v2Splice::Parse(plain, nullptr);
  ASSERT_TRUE(expected);
  for (const QByteArray& wrapped :
       {Unsynchronised(plain), WithExtendedHeader(plain), WithExtendedHeader(Unsynchronised(plain))}) {
    const auto tag = Id3v2Splice::Parse(wrapped, nullptr);
    ASSERT_TRUE(tag);
    EXPECT_TRUE(tag->unwrapped);
    EXPECT_EQ(tag->flags, 0);
    EXPECT_EQ(tag->totalSize, wrapped.size());
    EXPECT_TRUE(frameBytes(*tag) == frameBytes(*expected));
  }
  // ID3v2.4 unsynchronises each frame: decoded, and its flag cleared.
  QByteArray v24 = Id3Tag(4, {{"PRIV", QByteArray("owner\0\xff\x00\xe0", 9), 0x0002}}, 0);
  const auto tag = Id3v2Splice::Parse(v24, nullptr);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Frame(tag->frames.at(0)).mid(8), QByteArray("\0\0owner\0\xff\xe0", 10));
}

// Frames are told apart as other readers tell them: a size that leads to the next frame, syncsafe or, in
// an ID3v2.4 tag an old encoder wrote, plain; a last frame whose size runs past the tag holds what the tag
// holds of it; the padding begins at the first zero where a frame would, and what follows it (an old tag's
// leftovers) stays. Each frame then goes on with its proper size. A header that is no frame's is refused.
TEST(Id3v2SpliceTest, TellsFramesApartAsOtherReadersDoAndRefusesOnlyWhatCannotBe) {
  const QByteArray title = Id3Text("Song"), comment = QByteArray("\0eng\0", 5) + QByteArray(300, 'c');
  const QByteArray v24 = Id3Tag(4, {{"TIT2", title}, {"COMM", comment}, {"TPE1", Id3Text("Band")}}, 8);
  QByteArray plain = Id3Tag(3, {{"TIT2", title}, {"COMM", comment}, {"TPE1", Id3Text("Band")}}, 8);
  plain[3] = 4;
  QByteArray overrun = Id3Tag(4, {{"TIT2", title}}, 0);
  overrun[17] = 0x09;  // four bytes more than the tag holds
  QByteArray leftovers = Id3Tag(4, {{"TIT2", title}}, 16);
  leftovers.replace(leftovers.size() - 6, 4, "LEFT");
  QByteArray together = Id3Tag(4, {{"TIT2", title}, {"TPE1", Id3Text("Band")}}, 8);
  together[17] = 0x03;  // the next header would start inside "Song"
  QByteArray notAFrame = v24;
  notAFrame.replace(10 + 15, 4, "t\x01pe");  // where the comment's header stands
  const struct {
    const char* name;
    QByteArray tag;
    QList<QByteArray> frames;  // each frame's ID and contents; empty: refused
    QByteArray tail;
  } rows[] = {
      {"syncsafe sizes", v24, {"TIT2" + title, "COMM" + comment, "TPE1" + Id3Text("Band")}, {}},
      {"plain sizes", plain, {"TIT2" + title, "COMM" + comment, "TPE1" + Id3Text("Band")}, {}},
      {"a last frame past the end", overrun, {"TIT2" + title}, {}},
      {"leftovers in the padding", leftovers, {"TIT2" + title}, QByteArray(10, '\0') + "LEFT"},
      {"frames that run together", together, {}, {}},
      {"a header that is no frame's", notAFrame, {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QString why;
    const auto tag = Id3v2Splice::Parse(row.tag, &why);
    if (row.frames.isEmpty()) {
      EXPECT_FALSE(tag);
      EXPECT_EQ(why, QStringLiteral("unreadable ID3v2 tag"));
      continue;
    }
    ASSERT_TRUE(tag);
    QList<QByteArray> frames;
    for (const auto& f : tag->frames) {
      const QByteArray whole = tag->Frame(f);
      EXPECT_EQ(whole.mid(4, 4), Id3v2Splice::FrameSize(4, whole.size() - 10));
      frames << whole.left(4) + whole.mid(10);
    }
    EXPECT_EQ(frames, row.frames);
    EXPECT_EQ(tag->tail, row.tail);
    // A splice keeps what follows the frames, and the tag its size where the frames still fit.
    const QByteArray spliced = Id3v2Splice::Splice(
        *tag, "USLT", "USLT" + Id3v2Splice::FrameSize(4, 5) + QByteArray(2, '\0') + QByteArray("\3XXX\0", 5));
    EXPECT_TRUE(spliced.contains(row.tail));
    EXPECT_EQ(Id3v2Splice::Parse(spliced, nullptr)->frames.size(), tag->frames.size() + 1);
  }
}

}  // namespace
}  // namespace tagstest
