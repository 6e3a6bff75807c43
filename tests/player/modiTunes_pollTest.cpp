// The status poll against the fake player: what a poll reads, and the timer that repeats it.

#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "PlayerTest.h"
#include "platform/MprisClient.h"
#include "platform/SessionBus.h"
#include "player/iTunesInfoUpdater.h"

using testsupport::FakeMprisPlayer;

namespace {

class PollTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    player_ = std::make_unique<FakeMprisPlayer>(bus_);
    Start();
    modiTunes::iTunesInstalled = true;
  }
  std::unique_ptr<FakeMprisPlayer> player_;
};

TEST_F(PollTest, ReadsStateAndTrack) {
  const QString withLyrics = Mp3("cr.mp3", "one\rtwo");
  QVariantMap noTitle = Track("", "Singer");
  QVariantMap stream = Track("Radio", "DJ", "http://radio.example/live");
  stream.insert("xesam:asText", "shown\rnot stored");
  const struct {
    const char* name;
    QString state;
    QVariantMap track;
    qint64 status;
    QString title, artist, lyrics;
    bool available;
  } rows[] = {
      {"playing", "Playing", Track("Song", "Singer", withLyrics), 1, "Song", "Singer", "one\ntwo", true},
      {"paused", "Paused", Track("Song", "Singer", Mp3("empty.mp3")), 2, "Song", "Singer", "", true},
      {"other letter case", "playing", Track("Song", "Singer"), 1, "Song", "Singer", "", false},
      {"stopped", "Stopped", Track("Song", "Singer"), 0, "", "", "", false},
      {"no title", "Playing", noTitle, 1, "", "Singer", "", false},  // a track for all that, with its artist
      {"nothing named", "Playing", Track("", ""), 0, "", "", "", false},
      // A player that has not read the tags names the file: no title, and no track told yet.
      {"its file's name", "Playing", Track("ghost song.mp3", "", "file:///nowhere/ghost%20song.mp3"), 0, "", "", "",
       false},
      {"a title like a file name", "Playing", Track("other.mp3", "", "file:///nowhere/ghost.mp3"), 1, "other.mp3", "",
       "", false},
      {"stream", "Playing", stream, 1, "Radio", "DJ", "shown\nnot stored", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    player_->SetTrack(row.state, row.track);
    Poll();
    ASSERT_TRUE(modiTunes::Status);
    const iTunesStatus& s = *modiTunes::Status;
    EXPECT_EQ(s.PlayerStatus, row.status);
    EXPECT_EQ(s.Title, row.title);
    EXPECT_EQ(s.Artist, row.artist);
    EXPECT_EQ(s.Lyrics, row.lyrics);
    EXPECT_EQ(s.LyricsAvailable, row.available);
    EXPECT_EQ(s.ID == 0, row.state == u"Stopped");  // only a stopped player gives no track
  }
  EXPECT_TRUE(Logged("Error: iTunes returned unknown status (playing); assuming playing"));
}

// A round asks the player in use for its state as it asks the bus for the players' names, not once the
// names are in, and asks it once: that answer stands.
TEST_F(PollTest, ARoundAsksThePlayerInUseBesideTheBusNamesAndOnce) {
  player_->SetTrack("Playing", Track("Song", "Singer"));
  Poll();
  ASSERT_TRUE(modiTunes::Status);
  Settle();
  QProcess monitor;
  monitor.start("dbus-monitor", {"--address", bus_.Address(), "--profile"});
  ASSERT_TRUE(monitor.waitForStarted());
  // Its own name taken, it sees what follows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.bytesAvailable() > 0; }, 10000));
  player_->ClearCalls();
  player_->SetTrack("Playing", Track("Next Song", "Singer"));
  Poll();
  Settle();
  QTest::qWait(200);
  monitor.terminate();
  monitor.waitForFinished();
  EXPECT_EQ(modiTunes::Status->Title, QStringLiteral("Next Song"));
  // The calls the program made, in the order the bus took them: whole rounds only.
  QStringList members;
  const QString self = platform::SessionBus().baseService();
  for (const QByteArray& line : monitor.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() >= 8 && f[0] == "mc" && QString::fromUtf8(f[3]) == self) members << QString::fromUtf8(f[7]);
  }
  const std::string said = members.join(' ').toStdString();
  QList<qsizetype> asked, owners;
  for (qsizetype i = 0; i < members.size(); ++i) {
    if (members[i] == u"GetAll") asked << i;
    if (members[i] == u"GetNameOwner") owners << i;
  }
  // Each round asks the player once, and before the names' owners, which it asks once the names are in.
  ASSERT_GE(owners.size(), 1) << said;
  ASSERT_EQ(asked.size(), owners.size()) << said;
  EXPECT_EQ(members.count("ListNames"), owners.size()) << said;
  for (qsizetype k = 0; k < owners.size(); ++k) EXPECT_LT(asked[k], owners[k]) << said;
  EXPECT_EQ(player_->Calls().count("GetAll"), asked.size());
}

TEST_F(PollTest, TrackIdIsStableAndTellsTracksApart) {
  player_->SetTrack("Playing", Track("Song", "Singer", Mp3("a.mp3"), "/t/1"));
  Poll();
  const auto first = modiTunes::Status;
  Poll();
  EXPECT_NE(modiTunes::Status, first);  // a new record per poll; the old one stays as it was
  EXPECT_EQ(modiTunes::Status->ID, first->ID);
  player_->SetTrack("Playing", Track("Song", "Singer", Mp3("a.mp3"), "/t/2"));
  Poll();
  EXPECT_NE(modiTunes::Status->ID, first->ID);
  EXPECT_EQ(first->Title, QStringLiteral("Song"));
}

TEST_F(PollTest, WhatThePlayerTellsOfItsTrackIsBounded) {
  // Megabytes of title, artist and address: each is cut where the answer is read, before anything
  // else sees it; a letter outside the basic plane is not split.
  const QString huge = QString(QStringLiteral("x")).repeated(platform::kPlayerTextLimit - 1) +
                       QString::fromUcs4(U"\U0001F3B5") + QString(QStringLiteral("y")).repeated(2 * 1024 * 1024);
  const QString url = Mp3("song.mp3") + "?" + huge;
  player_->SetTrack("Playing", Track(huge, huge, url));
  modiTunes::Timings.callLimitMs = 60000;  // megabytes take their time through the sanitizer build
  Poll();
  ASSERT_TRUE(modiTunes::Status);
  const QString bounded = huge.left(platform::kPlayerTextLimit - 1);
  EXPECT_EQ(modiTunes::Status->Title, bounded);
  EXPECT_EQ(modiTunes::Status->Artist, bounded);
  EXPECT_EQ(modiTunes::Status->Url, url.left(platform::kPlayerTextLimit));
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Fake Player"));
}

TEST_F(PollTest, AChangeThePlayerAnnouncesIsReadWithoutPolling) {
  player_->SetTrack("Playing", Track("First", "Singer"));
  Refresh();
  EXPECT_EQ(modiTunes::PlayingTrack()->Title, QStringLiteral("First"));
  Settle();
  // Not listening, nothing polls; the player's signal has the bridge ask again.
  player_->SetTrack("Playing", Track("Second", "Singer"));
  QDBusMessage changed =
      QDBusMessage::createSignal("/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "PropertiesChanged");
  changed.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QVariantMap(), QStringList()});
  const qsizetype asked = player_->Calls().count("GetAll");
  ASSERT_TRUE(bus_.Connection().send(changed));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_->Calls().count("GetAll") > asked; }, 5000));
  Settle();
  EXPECT_EQ(modiTunes::PlayingTrack()->Title, QStringLiteral("Second"));
}

TEST_F(PollTest, TimerFollowsChangesAndBacksOff) {
  player_->SetTrack("Playing", Track("First", "Singer"));
  modiTunes::Listen(true);
  EXPECT_TRUE(QTest::qWaitFor([] { return modiTunes::Status && modiTunes::Status->Title == "First"; }, 5000));

  player_->SetTrack("Paused", Track("Second", "Singer"));
  EXPECT_TRUE(QTest::qWaitFor([] { return modiTunes::Status && modiTunes::Status->Title == "Second"; }, 5000));
  EXPECT_EQ(modiTunes::Status->PlayerStatus, 2);

  player_->Fail("GetAll", FakeMprisPlayer::kFailed);
  EXPECT_TRUE(QTest::qWaitFor([] { return modiTunes::Listener->interval() == modiTunes::Timings.failedMs; }, 5000));
  EXPECT_EQ(modiTunes::Status->Title, QStringLiteral("Second"));  // kept while the player does not answer

  player_->Fail("GetAll", QString());
  player_->AnswerEmpty(true);
  EXPECT_TRUE(QTest::qWaitFor([] { return modiTunes::Listener->interval() == modiTunes::Timings.emptyMs; }, 5000));

  player_->AnswerEmpty(false);
  player_->SetTrack("Playing", Track("Third", "Singer"));
  EXPECT_TRUE(QTest::qWaitFor([] { return modiTunes::Status && modiTunes::Status->Title == "Third"; }, 5000));
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.answeredMs);

  modiTunes::Listen(false);
  Settle();
  const qsizetype calls = player_->Calls().size();
  QTest::qWait(150);
  EXPECT_EQ(player_->Calls().size(), calls);  // nothing polls while not listening
}

TEST_F(PollTest, TheTrackFileIsReadOffThePollAndItsRecordBroughtUpToDate) {
  using B = trackfile::NoLyricsBecause;
  player_->SetTrack("Playing", Track("Song", "Singer", Mp3("words.mp3", "words")));
  Refresh();  // the players' answers about the new track are in; its file is not read yet
  modiTunes::UpdateStatus();
  const auto first = modiTunes::Status;
  EXPECT_EQ(first->CannotCarryBecause, B::Reading);
  EXPECT_FALSE(first->LyricsAvailable);
  // The read's end brings a new record without another poll; the old one stays as it was.
  ASSERT_TRUE(QTest::qWaitFor([&] { return modiTunes::Status != first; }, 10000));
  EXPECT_TRUE(modiTunes::Status->LyricsAvailable);
  EXPECT_EQ(modiTunes::Status->Lyrics, QStringLiteral("words"));
  EXPECT_EQ(first->CannotCarryBecause, B::Reading);
  modiTunes::UpdateStatus();  // known at once now
  EXPECT_TRUE(modiTunes::Status->LyricsAvailable);

  // A large download not yet written, under an MP3's name: told apart by its start.
  const QString zeros = dir_.filePath("download.mp3");
  QFile file(zeros);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(64) << 30));
  file.close();
  player_->SetTrack("Playing", Track("Download", "Singer", QUrl::fromLocalFile(zeros).toString()));
  Poll();
  EXPECT_FALSE(modiTunes::Status->LyricsAvailable);
  EXPECT_EQ(modiTunes::Status->CannotCarryBecause, B::Mismatch);
  EXPECT_EQ(modiTunes::CannotCarryReason(B::Mismatch), U(u8"（曲のファイルの先頭が形式と一致しません）"));
}

TEST_F(PollTest, TimerFindsAPlayerThatAppearsAfterOneLeft) {
  player_->SetTrack("Playing", Track("First", "Singer"));
  modiTunes::Listen(true);
  player_.reset();
  EXPECT_TRUE(QTest::qWaitFor([] { return !modiTunes::iTunesExecuted; }, 5000));

  FakeMprisPlayer newcomer(bus_, "org.mpris.MediaPlayer2.newcomer", "Newcomer");
  newcomer.SetTrack("Playing", Track("Fresh", "Band"));
  EXPECT_TRUE(QTest::qWaitFor([] { return modiTunes::Status && modiTunes::Status->Title == "Fresh"; }, 5000));
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Newcomer"));
}

}  // namespace
