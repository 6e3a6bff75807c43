// The program ended while it writes lyrics into a track, by a quit (a signal, Ctrl+Q) or a kill at any
// moment of the write: the track is the old one or the new one, and nothing of the write is left.

#include <gtest/gtest.h>
#include <signal.h>

#include <QMap>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "TrackWriteProgram.h"
#include "support/FuseMount.h"
#include "support/SmallDisk.h"

namespace apptest {
namespace {

namespace audio = testsupport::audio;

// A quit while the new version of a track with one link is made beside it, by a signal (the session's end)
// and by Ctrl+Q typed into the real window: the copy is the program's own, and it goes with its record
// before the program ends; the track is as it was.
TEST_F(TrackWriteProgramTest, AQuitWhileTheNewVersionIsMadeRemovesIt) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(120000);  // 300 MB
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const apptest::OwnDisplay display;
  for (const bool key : {false, true}) {
    SCOPED_TRACE(key ? "Ctrl+Q" : "SIGTERM");
    if (key && !display.Usable()) GTEST_SKIP() << "no Xvfb or xdotool here";
    const QString track = audio::WriteFile(music, QStringLiteral("Night.mp3"), old);
    StartIn(program_, key ? display.On(Environment()) : Environment());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    const QString window = key ? display.MainWindow() : QString();
    if (key) {
      ASSERT_FALSE(window.isEmpty());
    }
    Play(player, Metadata(track, QStringLiteral("Night")));
    QueueThePage();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return !Copies(music).isEmpty() && QFileInfo(QDir(music).filePath(Copies(music).at(0))).size() > 0; },
        60000));
    if (key)
      display.Quit(window);
    else
      ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(Copies(music).isEmpty()) << Copies(music).join(u' ').toStdString();
    EXPECT_TRUE(JournalEntries().isEmpty()) << JournalEntries().join(u' ').toStdString();
    EXPECT_TRUE(audio::ReadFile(track) == old);
  }
}

// Kills and quits at each moment of a write, on the machine's own disk, a tmpfs and a FUSE share (bindfs),
// into a track with a second link (written in place) and one without (a new version renamed over it): once
// the next start has settled what the ended run left, every track is the old one or the new one, byte for
// byte, nothing is kept in the journal and nothing left beside it. The table of moments against what each
// run left is printed. Without QV_SWEEP_ROUNDS three moments are tried once each; with it, every moment
// with both signals, that many times over.
TEST_F(TrackWriteProgramTest, AKillOrAQuitAtAnyMomentLeavesEveryTrackOldOrNewOnEveryKindOfDisk) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(8000);  // 20 MB
  const QString tmpfs = home_.filePath(QStringLiteral("tmpfs"));
  testsupport::SmallDisk small(tmpfs, "200m");
  const QString backing = home_.filePath(QStringLiteral("served"));
  const QString shared = home_.filePath(QStringLiteral("share"));
  testsupport::FuseMount share(backing, shared);
  struct Place {
    const char* name;
    QString folder;  // where the track is written
    QString seen;    // where its files are looked at
  };
  std::vector<Place> places{{"disk", home_.filePath(QStringLiteral("music")), home_.filePath(QStringLiteral("music"))}};
  if (small.Mounted()) places.push_back({"tmpfs", tmpfs, tmpfs});
  if (share.Mounted()) places.push_back({"share", shared, backing});
  const QString journal = home_.filePath(kJournal);
  const auto recorded = [&](const char* suffix) {
    return !QDir(journal).entryList({QStringLiteral("*") + QLatin1String(suffix)}, QDir::Files).isEmpty();
  };
  const auto copyAtLeast = [&](const QString& folder, qint64 size) {
    for (const QFileInfo& copy : QDir(folder).entryInfoList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden))
      if (copy.size() >= size) return true;
    return false;
  };
  enum class Moment { Queued, CopyRecorded, CopyHalf, InPlaceRecorded, InPlace30, InPlace120, AudioMoving, Ended };
  const struct {
    const char* name;
    Moment moment;
    bool linked;    // written in place
    int byDefault;  // the signal of a run without QV_SWEEP_ROUNDS; 0: only with it
  } moments[] = {
      {"page queued", Moment::Queued, true, 0},
      {"new version recorded", Moment::CopyRecorded, true, 0},
      {"new version half made", Moment::CopyHalf, true, 0},
      {"write in place recorded", Moment::InPlaceRecorded, true, SIGTERM},
      {"30 ms into the write in place", Moment::InPlace30, true, 0},
      {"120 ms into the write in place", Moment::InPlace120, true, 0},
      {"audio being moved", Moment::AudioMoving, true, SIGKILL},
      {"write ended (2 links)", Moment::Ended, true, 0},
      {"copy recorded (1 link)", Moment::CopyRecorded, false, 0},
      {"copy half made (1 link)", Moment::CopyHalf, false, SIGKILL},
      {"copy whole (1 link)", Moment::InPlaceRecorded, false, 0},
      {"write ended (1 link)", Moment::Ended, false, 0},
  };
  const int asked = qEnvironmentVariableIntValue("QV_SWEEP_ROUNDS");
  const int rounds = std::max(1, asked);
  QStringList table{QStringLiteral("moment | signal | disk | tmpfs | share")};
  for (const auto& m : moments) {
    for (const int signal : {SIGKILL, SIGTERM}) {
      if (asked <= 0 && signal != m.byDefault) continue;
      QStringList cells{QLatin1String(m.name), signal == SIGKILL ? QStringLiteral("KILL") : QStringLiteral("TERM")};
      for (const Place& place : places) {
        QMap<QString, int> outcomes;
        for (int round = 0; round < rounds; ++round) {
          SCOPED_TRACE(testing::Message() << m.name << ' ' << signal << ' ' << place.name << ' ' << round);
          for (const QString& name : QDir(journal).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(journal).filePath(name));
          for (const QString& name : Copies(place.seen)) QFile::remove(QDir(place.seen).filePath(name));
          const QString seenTrack = QDir(place.seen).filePath(QStringLiteral("Night.mp3"));
          QString track;
          if (m.linked) {
            LinkedTrack(old, place.seen);
            track = QDir(place.folder).filePath(QStringLiteral("Night.mp3"));
          } else {
            QDir().mkpath(place.seen);
            QFile::remove(QDir(place.seen).filePath(QStringLiteral("Night (linked).mp3")));
            audio::WriteFile(place.seen, QStringLiteral("Night.mp3"), old);
            track = QDir(place.folder).filePath(QStringLiteral("Night.mp3"));
          }
          StartAndPlay(player, track);
          QueueThePage();
          const int at = int(old.size() / 4);
          const auto reached = [&] {
            switch (m.moment) {
              case Moment::Queued: return true;
              case Moment::CopyRecorded: return recorded(".copy") || recorded(".inplace") || HoldsTheLyrics(seenTrack);
              case Moment::CopyHalf: return copyAtLeast(place.seen, old.size() / 2) || HoldsTheLyrics(seenTrack);
              case Moment::InPlaceRecorded:
                return (m.linked ? recorded(".inplace") : copyAtLeast(place.seen, old.size())) ||
                       HoldsTheLyrics(seenTrack);
              case Moment::InPlace30:
              case Moment::InPlace120: return recorded(".inplace") || HoldsTheLyrics(seenTrack);
              case Moment::AudioMoving: {
                QFile file(seenTrack);
                return !file.open(QIODevice::ReadOnly) || !file.seek(at) || file.read(16) != old.mid(at, 16) ||
                       HoldsTheLyrics(seenTrack);
              }
              case Moment::Ended: return HoldsTheLyrics(seenTrack) && JournalEntries().isEmpty();
            }
            return true;
          };
          ASSERT_TRUE(testsupport::WaitUntil(reached, 300000));
          if (m.moment == Moment::InPlace30) QTest::qWait(30);
          if (m.moment == Moment::InPlace120) QTest::qWait(120);
          ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), signal), 0);
          ASSERT_TRUE(program_.waitForFinished(60000));
          // The next start settles what the ended run left.
          StartAndSettle();
          const bool settled =
              testsupport::WaitUntil([&] { return JournalEntries().isEmpty() && Copies(place.seen).isEmpty(); }, 60000);
          Stop();
          const QByteArray now = audio::ReadFile(seenTrack);
          QString outcome = now == old                           ? QStringLiteral("old")
                            : WholeWithTheLyrics(seenTrack, old) ? QStringLiteral("new")
                                                                 : QStringLiteral("OTHER");
          if (!settled) outcome += QStringLiteral("+left");
          EXPECT_TRUE(outcome == QStringLiteral("old") || outcome == QStringLiteral("new")) << outcome.toStdString();
          if (signal == SIGKILL && m.moment == Moment::Ended) {
            EXPECT_EQ(outcome, QStringLiteral("new"));
          }
          ++outcomes[outcome];
        }
        QStringList cell;
        for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
          cell << (rounds == 1 ? it.key() : QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
        cells << cell.join(QStringLiteral(", "));
      }
      for (qsizetype i = places.size(); i < 3; ++i) cells << QStringLiteral("-");
      table << cells.join(QStringLiteral(" | "));
    }
  }
  std::printf("%s\n", qPrintable(table.join(u'\n')));
}

}  // namespace

}  // namespace apptest
