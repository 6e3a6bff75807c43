// The file work of each disk apart: a share that hangs holds the work on it, never a write into a file on
// another disk; a write that waits behind work on its own disk that does not move is told so, with the
// file that hangs named, and never begins; given up or begun is one state, whenever the wait ends.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "support/AudioFixtures.h"
#include "support/FuseMount.h"
#include "trackfile/TrackFile.h"

namespace {

using namespace testsupport::audio;

QString UrlOf(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

QByteArray Song() {
  return Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio().repeated(40);
}

// The answer of a write, once it came.
struct Answered {
  std::optional<trackfile::WriteAnswer> answer;
  std::function<void(const trackfile::WriteAnswer&)> Take() {
    return [this](const trackfile::WriteAnswer& a) { answer = a; };
  }
};

// A share whose server stops, and a work on it that hangs in one of its files: a write into a local track
// is done as if nothing hung; one into another file of the share waits behind that work, is told after its
// time that the hanging file does not answer, and never begins, also once the share answers again.
TEST(FileWorkTest, AWriteNeverWaitsBehindAnotherDisksWorkAndIsToldOfItsOwnDisksThatHangs) {
  QTemporaryDir dir;
  const QString served = dir.filePath(QStringLiteral("served"));
  testsupport::FuseMount share(served, dir.filePath(QStringLiteral("share")));
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  WriteFile(served, QStringLiteral("far.mp3"), Song());
  WriteFile(served, QStringLiteral("other.mp3"), Song());
  const QString near = WriteFile(dir.path(), QStringLiteral("near.mp3"), Song());
  const QString far = dir.filePath(QStringLiteral("share/far.mp3"));
  const QString other = dir.filePath(QStringLiteral("share/other.mp3"));

  share.Hang();
  bool hungWorkEnded = false;
  ASSERT_TRUE(trackfile::RunWork(
      trackfile::FileSystemOf(UrlOf(far)), far,
      [far] {
        struct stat st {};
        ::stat(QFile::encodeName(far).constData(), &st);
      },
      qApp, [&] { hungWorkEnded = true; }));

  trackfile::TagLibLyricsStore store;
  const trackfile::FileIdentity nearFile = trackfile::IdentifyFile(UrlOf(near));
  Answered local;
  ASSERT_TRUE(trackfile::WriteTrack(store, UrlOf(near), QStringLiteral("words"), nearFile, 2000, qApp, local.Take()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return local.answer.has_value(); }, 20000));
  EXPECT_TRUE(local.answer->done);
  EXPECT_TRUE(local.answer->result.Written()) << local.answer->result.reason.toStdString();
  EXPECT_FALSE(local.answer->network);
  EXPECT_EQ(store.Read(UrlOf(near)).lyrics, QStringLiteral("words"));

  Answered behind;
  ASSERT_TRUE(trackfile::WriteTrack(store, UrlOf(other), QStringLiteral("words"), {}, 300, qApp, behind.Take()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return behind.answer.has_value(); }, 20000));
  EXPECT_FALSE(behind.answer->done);
  EXPECT_FALSE(behind.answer->begun);
  EXPECT_EQ(behind.answer->hanging, far);
  EXPECT_EQ(trackfile::HangingWork(UrlOf(other), {}, 300), far);
  EXPECT_TRUE(trackfile::HangingWork(UrlOf(near), nearFile, 300).isEmpty());

  share.Answer();
  // Its end is told through the event loop after the work counts as ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return hungWorkEnded && !trackfile::WorkBusy(); }, 20000));
  EXPECT_TRUE(ReadFile(QDir(served).filePath(QStringLiteral("other.mp3"))) == Song());
}

// A store whose writes only count, so that a write that begins is seen whatever it does.
class CountingStore : public trackfile::TagLibLyricsStore {
 public:
  std::atomic<int> writes{0};
  trackfile::WriteResult Write(const QString&, const QString&, const trackfile::FileIdentity&) override {
    ++writes;
    return {};
  }
};

// A write queued behind work that stands still for about its time: the work ends and the wait gives up at
// nearly the same moment, one before the other in any order. The answer and the write always agree: told
// it was given up, it never began; told it began, it ran.
TEST(FileWorkTest, GivenUpOrBegunIsOneStateWheneverTheWaitEnds) {
  QTemporaryDir dir;
  const QString track = dir.filePath(QStringLiteral("song.mp3"));
  const trackfile::FileSystem fs = trackfile::FileSystemOf(UrlOf(track));
  CountingStore store;
  std::mt19937 random(7);
  constexpr int kStallMs = 20;
  int givenUp = 0;
  int begun = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int holdMs = 5 + int(random() % 31);  // 5 to 35 ms
    ASSERT_TRUE(trackfile::RunWork(
        fs, track, [holdMs] { std::this_thread::sleep_for(std::chrono::milliseconds(holdMs)); }, qApp, [] {}));
    const int before = store.writes;
    Answered write;
    ASSERT_TRUE(trackfile::WriteTrack(store, UrlOf(track), QStringLiteral("w"), {}, kStallMs, qApp, write.Take()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return write.answer && !trackfile::WorkBusy(); }, 10000));
    const bool ran = store.writes - before == 1;
    EXPECT_EQ(write.answer->done || write.answer->begun, ran);
    (ran ? begun : givenUp) += 1;
  }
  // Both ends of the race were met.
  EXPECT_GT(givenUp, 0);
  EXPECT_GT(begun, 0);
}

}  // namespace
