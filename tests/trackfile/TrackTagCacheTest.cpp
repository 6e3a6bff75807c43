// A track's file is read only when its start shows the kind its name claims, off the main thread and
// once per file identity; nothing waits for a read that is still running.

#include <gtest/gtest.h>
#include <utime.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <memory>
#include <semaphore>

#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "trackfile/TrackFile.h"
#include "trackfile/tags/AudioFileStart.h"

namespace {

using namespace testsupport::audio;
using trackfile::AudioKind;
using B = trackfile::NoLyricsBecause;

QString UrlOf(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

// A file of `size` bytes that starts with `start` and holds nothing else: most of it is never written.
QString SparseFile(const QString& dir, const QString& name, const QByteArray& start, qint64 size) {
  const QString path = WriteFile(dir, name, start);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(size));
  return path;
}

TEST(AudioFileStartTest, OnlyAStartThatShowsTheNamedKindIsRead) {
  QTemporaryDir dir;
  const QByteArray mp3 = Id3Tag(3, {{"TIT2", Id3Text("Song")}, {"USLT", Id3Lyrics("words")}}, 16) + MpegAudio();
  const QByteArray wave = QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(64 * 1024, '\x11');
  const QByteArray flac = Flac({{"TITLE", "Song"}, {"LYRICS", "words"}});
  const QByteArray flacAfterId3 = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 0) + flac;
  const QByteArray junkThenFrames = QByteArray(100, '\x07') + MpegAudio();
  const struct {
    const char* name;
    QByteArray bytes;
    AudioKind kind;  // what the start shows for the kind the name claims
    B because;       // what a read of the file tells
  } rows[] = {
      {"song.mp3", mp3, AudioKind::Mpeg, B::Nothing},
      {"bare.mp3", MpegAudio(), AudioKind::Mpeg, B::Nothing},
      {"junk-first.MP3", junkThenFrames, AudioKind::Mpeg, B::Nothing},
      {"song.flac", flac, AudioKind::Flac, B::Nothing},
      {"tagged.flac", flacAfterId3, AudioKind::Flac, B::Nothing},
      // After a tag in front, what follows tells the kind, not the name.
      {"tagged-flac.mp3", flacAfterId3, AudioKind::Flac, B::Nothing},
      {"tagged-mp3.flac", mp3, AudioKind::Mpeg, B::Nothing},
      {"song.ogg", OggVorbis({{"TITLE", "Song"}}), AudioKind::Ogg, B::Nothing},
      {"song.m4a", M4a("Song", "Band"), AudioKind::Mp4, B::Nothing},
      {"song.wav", wave, AudioKind::Wave, B::Damaged},  // its fmt chunk runs past its RIFF chunk
      {"zeros.mp3", QByteArray(1 << 20, '\0'), AudioKind::None, B::Mismatch},
      {"wave.mp3", wave, AudioKind::None, B::Mismatch},
      {"flac.m4a", flac, AudioKind::None, B::Mismatch},
      {"truncated.mp3", MpegAudio().left(300), AudioKind::None, B::Mismatch},
      {"truncated.flac", QByteArray("fLa"), AudioKind::None, B::Mismatch},
      {"id3-only.flac", Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 0), AudioKind::None, B::Mismatch},
      {"empty.ogg", QByteArray(), AudioKind::None, B::Mismatch},
      {"no-extension", mp3, AudioKind::Mpeg, B::Nothing},  // a name that claims no kind: any kind shown
      {"notes.txt", QByteArray("just words"), AudioKind::None, B::Format},
  };
  trackfile::TagLibLyricsStore store;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = WriteFile(dir.path(), QString::fromLatin1(row.name), row.bytes);
    EXPECT_EQ(trackfile::ReadAudioFileStart(path, trackfile::KindOfName(path)).kind, row.kind);
    const trackfile::TrackFileLyrics read = store.Read(UrlOf(path));
    EXPECT_EQ(read.because, row.because) << read.reason.toStdString();
    EXPECT_EQ(read.canCarry, row.because == B::Nothing);
    if (row.because == B::Mismatch) {
      EXPECT_EQ(read.reason, QStringLiteral("the file's start does not match its kind"));
      EXPECT_EQ(store.Write(UrlOf(path), "new words").reason, read.reason);  // the write refuses it as well
      EXPECT_TRUE(ReadFile(path) == row.bytes);
    }
  }
}

// Frames after junk anywhere within the search are seen whatever their length: two of the longest there
// are (MPEG 2.5 Layer II, 160 kbit/s, 8 kHz, padded: 2881 bytes) at the search's far end.
TEST(AudioFileStartTest, TwoOfTheLongestFramesAreSeenAnywhereWithinTheFrameSearch) {
  QTemporaryDir dir;
  const QByteArray frame = QByteArray("\xFF\xE5\xEA\xC4", 4) + QByteArray(2881 - 4, '\0');
  const struct {
    qsizetype junk;
    AudioKind kind;
  } rows[] = {{0, AudioKind::Mpeg}, {4095, AudioKind::Mpeg}, {4096, AudioKind::None}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.junk);
    const QString path = WriteFile(dir.path(), QStringLiteral("long-frames.mp3"),
                                   QByteArray(row.junk, '\x07') + frame + frame + frame.left(4));
    EXPECT_EQ(trackfile::ReadAudioFileStart(path, AudioKind::Mpeg).kind, row.kind);
  }
}

TEST(AudioFileStartTest, AHugeFileIsToldApartFromItsStartAlone) {
  QTemporaryDir dir;
  const qint64 huge = qint64(64) << 30;
  const QString zeros = SparseFile(dir.path(), "zeros.mp3", QByteArray(), huge);
  const QString tagged = SparseFile(dir.path(), "tagged.mp3", Id3Tag(3, {{"USLT", Id3Lyrics("words")}}, 0), huge);
  const QString flac = SparseFile(dir.path(), "start.flac", "fLaC", huge);
  const QString mp4 = SparseFile(dir.path(), "start.m4a", M4a("Song", "Band").left(32), huge);
  trackfile::TagLibLyricsStore store;
  EXPECT_EQ(store.Read(UrlOf(zeros)).because, B::Mismatch);
  const trackfile::TrackFileLyrics read = store.Read(UrlOf(tagged));
  EXPECT_TRUE(read.canCarry);
  EXPECT_EQ(read.lyrics, QStringLiteral("words"));
  EXPECT_FALSE(store.Read(UrlOf(flac)).canCarry);
  EXPECT_FALSE(store.Read(UrlOf(mp4)).canCarry);
}

TEST(AudioFileStartTest, TheTagLibraryReadsABoundedAmountOfAFile) {
  // A FLAC file whose metadata runs to 80 MB: more than any tag is read, however the file starts.
  QTemporaryDir dir;
  const QString path = dir.filePath("long.flac");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Flac({}).left(4 + 4 + 34));  // the mark and the stream information
  for (int i = 0; i < 5; ++i) {
    f.write(QByteArray("\x02\xff\xff\xff", 4));  // an application block of 16 MB, never written
    ASSERT_TRUE(f.seek(f.pos() + 0xffffff));
  }
  f.write(QByteArray("\x81\0\0\0", 4) + MpegAudio());
  f.close();
  const trackfile::TrackFileLyrics read = trackfile::TagLibLyricsStore().Read(UrlOf(path));
  EXPECT_FALSE(read.canCarry);
  EXPECT_EQ(read.because, B::Unreadable);
  EXPECT_EQ(read.reason, QStringLiteral("the tags are too large to read"));
}

// Reads through the real store and counts them, begun and ended; a read may be held until the test lets
// it go.
struct CountingReader {
  std::shared_ptr<std::atomic<int>> begun = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::binary_semaphore> gate = std::make_shared<std::binary_semaphore>(1);
  trackfile::TrackTagCache::Reader Reader() const {
    return [begun = begun, reads = reads, gate = gate](const QString& url) {
      ++*begun;
      gate->acquire();
      gate->release();
      ++*reads;
      return trackfile::TagLibLyricsStore().Read(url);
    };
  }
};

TEST(TrackTagCacheTest, AFileIsReadOnceInEachStateItIsIn) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir.path(), "a.mp3", Id3Tag(3, {{"USLT", Id3Lyrics("words")}}, 16) + MpegAudio());
  const QString url = UrlOf(path);
  CountingReader counter;
  trackfile::TrackTagCache cache(counter.Reader());
  QSignalSpy finished(&cache, &trackfile::TrackTagCache::Finished);

  // The read is held while the file is asked for again: each look takes a moment of its own now. A look
  // that takes past its moment (a busy machine) answers what was read last and starts no read: the poll
  // asks again, as the program's does.
  counter.gate->acquire();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.Lookup(url) && *counter.begun == 1; }, 10000));  // not read yet
  EXPECT_FALSE(cache.Lookup(url));  // and runs: no second one
  counter.gate->release();
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_EQ(finished.at(0).at(0).toString(), url);
  for (int poll = 0; poll < 5; ++poll) {
    const auto known = cache.Lookup(url);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->lyrics, QStringLiteral("words"));
  }
  EXPECT_EQ(*counter.begun, 1);
  EXPECT_EQ(*counter.reads, 1);

  // Touched: read once more, then known again.
  struct utimbuf times {
    1000000000, 1000000000
  };
  counter.gate->acquire();
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        cache.Lookup(url);
        return *counter.begun == 2;
      },
      10000));
  // While it runs the file is not known (a look past its moment answers the old read).
  EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.Lookup(url); }, 10000));
  counter.gate->release();
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_TRUE(cache.Lookup(url));
  EXPECT_TRUE(cache.Lookup(url));
  EXPECT_EQ(*counter.reads, 2);

  // What needs no reading is answered without one.
  const auto because = [&](const QString& asked) {
    const std::optional<trackfile::TrackFileLyrics> known = cache.Lookup(asked);
    return known ? std::optional<B>(known->because) : std::nullopt;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return because(UrlOf(dir.filePath("gone.mp3"))) == B::Missing; }, 10000));
  EXPECT_EQ(because(QStringLiteral("http://radio.test/live")), B::NotLocal);
  EXPECT_EQ(*counter.begun, 2);
}

TEST(TrackTagCacheTest, NothingWaitsForAReadThatHangs) {
  QTemporaryDir dir;
  const QString url = UrlOf(WriteFile(dir.path(), "a.mp3", MpegAudio()));
  CountingReader counter;
  counter.gate->acquire();  // every read hangs until released
  auto cache = std::make_unique<trackfile::TrackTagCache>(counter.Reader());
  QElapsedTimer clock;
  clock.start();
  for (int poll = 0; poll < 3; ++poll) EXPECT_FALSE(cache->Lookup(url));
  // A look past its moment (a busy machine) started no read: the poll asks again until one runs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !cache->Lookup(url) && *counter.begun == 1; }, 10000));
  cache->Clear();
  cache.reset();  // as at quit: the read still runs
  EXPECT_LT(clock.elapsed(), 5000);
  counter.gate->release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return *counter.reads == 1; }, 10000));
  QTest::qWait(50);  // the read ends with nobody to tell
}

}  // namespace
