// Writing lyrics into the current track: the checks, the questions, pausing, continuous mode, and
// the lyrics going only into the track they are meant for.

#include <errno.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "PlayerTest.h"
#include "player/LyricsTarget.h"
#include "player/winAutomationPermission.h"
#include "support/ApplicationsFolder.h"
#include "support/AudioFixtures.h"
#include "support/FuseMount.h"
#include "support/LaunchablePlayer.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/InPlaceWrite.h"

using testsupport::FakeMprisPlayer;
using testsupport::audio::ReadFile;

namespace {

const QString kLyrics = U(u8"新しい歌\n二行目");
const QString kSet = U(u8"歌詞を設定しました");
const QString kNotSet = U(u8"歌詞を設定できませんでした");
const QString kCancelled = U(u8"歌詞の設定をキャンセルしました");

// Runs a step while a question is open, as a user's other actions could.
class DialogsWithHook : public testsupport::DialogScript {
 public:
  std::function<void()> whileOpen;
  QString ShowDialog(const modMsg::MessageDialog& dialog) override {
    if (whileOpen) std::exchange(whileOpen, nullptr)();
    return DialogScript::ShowDialog(dialog);
  }
};

// A store whose writes fail as set, into a file on this computer or on another; reading goes to the
// files as usual.
class FailingStore : public trackfile::TagLibLyricsStore {
 public:
  trackfile::WriteResult failure;
  bool network = false;
  trackfile::WriteResult Write(const QString&, const QString&, const trackfile::FileIdentity&) override {
    return failure;
  }
  bool OnNetwork(const QString&, const trackfile::FileIdentity&) override { return network; }
};

class LyricsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    player_ = std::make_unique<FakeMprisPlayer>(bus_);
    url_ = Mp3("song.mp3");
    player_->SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", url_));
    Start();
  }
  QString FileLyrics() { return trackfile::TagLibLyricsStore().Read(url_).lyrics; }
  // The write asked for once the player's latest answer tells what it plays now.
  QString Set(bool manual = false, const iTunesStatus* fetchedFor = nullptr, bool byCooperation = false) {
    Refresh();
    return modiTunes::SetLyrics(kLyrics, "Title", "Artist", manual, fetchedFor, nullptr, byCooperation);
  }
  void Continuous(bool enabled) {
    modiTunes::SearchWindow.toggleOn = true;
    modiTunes::SearchWindow.continuousEnabled = [enabled] { return enabled; };
    modiTunes::SearchWindow.continuousTicked = [] { return true; };
  }
  std::unique_ptr<FakeMprisPlayer> player_;
  QString url_;
};

TEST_F(LyricsTest, ConfirmedWriteLandsInTheFile) {
  dialogs_.Expect(U(u8"この歌詞を《夜の歌》に設定してもよろしいですか？"), U(u8"続ける"));
  EXPECT_EQ(Set(), kSet);
  EXPECT_EQ(FileLyrics(), kLyrics);
  EXPECT_EQ(dialogs_.Shown().at(0).message, U(u8"Title / Artist\n“新しい歌...”"));
  // Listening was only for the call.
  EXPECT_FALSE(modiTunes::Listening);
  EXPECT_FALSE(modiTunes::Status);
}

TEST_F(LyricsTest, WhileListeningTheStatusTakesTheWrittenText) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modiTunes::Listen(true);
  Refresh();
  // The record as the answer is told: a poll may put a newer one in its place before the call returns,
  // its file still to be read.
  std::shared_ptr<iTunesStatus> told;
  const auto status = [&](const QString& line) {
    if (line == kSet) told = modiTunes::Status;
  };
  EXPECT_EQ(modiTunes::SetLyrics(kLyrics, "Title", "Artist", false, nullptr, nullptr, false, status), kSet);
  EXPECT_TRUE(modiTunes::Listening);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->Lyrics, kLyrics);
  // The next poll reads them from the file.
  Poll();
  ASSERT_TRUE(modiTunes::Status);
  EXPECT_EQ(modiTunes::Status->Lyrics, kLyrics);
}

// A store whose write waits, once it has begun, until the test lets it go on.
class HeldStore : public trackfile::TagLibLyricsStore {
 public:
  std::atomic<bool> writing{false};
  std::atomic<bool> released{false};
  trackfile::WriteResult Write(const QString& url, const QString& lyrics,
                               const trackfile::FileIdentity& file) override {
    writing = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return TagLibLyricsStore::Write(url, lyrics, file);
  }
};

// The player moves on while a long write runs, and the poll takes the new track before the write ends:
// the lyrics go into the track they were written into, and the new track's record stays without them.
TEST_F(LyricsTest, TheWrittenLyricsGoOnlyToTheRecordOfTheTrackWrittenInto) {
  modPrefs::itunes_confirmBeforeApplying = false;
  HeldStore store;
  modiTunes::SetPlatform(nullptr, &store);
  modiTunes::Listen(true);
  const QString other = Mp3("other.mp3");
  QTimer moveOn;
  moveOn.setInterval(5);
  QObject::connect(&moveOn, &QTimer::timeout, [&] {
    if (!store.writing || store.released) return;
    player_->SetTrack("Playing", Track("Other", "Singer", other, "/t/other"));
    Refresh();
    store.released = true;
  });
  moveOn.start();
  EXPECT_EQ(Set(), kSet);
  EXPECT_EQ(FileLyrics(), kLyrics);
  ASSERT_TRUE(modiTunes::Status);
  EXPECT_EQ(modiTunes::Status->Url, other);
  EXPECT_TRUE(modiTunes::Status->Lyrics.isEmpty());
  modiTunes::SetPlatform(nullptr, nullptr);
}

// Another source starts playing while the write holds the followed player paused: the paused player
// stays the one followed, and every command of the write (pause, next, resume) goes to it alone.
TEST_F(LyricsTest, EveryCommandOfAWriteGoesToItsPlayerWhileAnotherPlays) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_pauseBeforeApply = true;
  modiTunes::Timings.surveyMs = 0;
  Continuous(true);
  FakeMprisPlayer other(bus_, "org.mpris.MediaPlayer2.other", "Other Player");
  other.SetTrack("Paused", Track("Video", "Someone", QString(), "/t/video"));
  HeldStore store;
  modiTunes::SetPlatform(nullptr, &store);
  modiTunes::Listen(true);
  Refresh();
  ASSERT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.fake"));
  QStringList followedMeanwhile;
  QTimer meanwhile;
  meanwhile.setInterval(5);
  QObject::connect(&meanwhile, &QTimer::timeout, [&] {
    if (!store.writing || store.released) return;
    other.SetPlaybackStatus("Playing");
    for (int poll = 0; poll < 3; ++poll) {
      Refresh();
      followedMeanwhile << modiTunes::PlayerBusName;
    }
    store.released = true;
  });
  meanwhile.start();
  EXPECT_EQ(Set(), kSet);
  EXPECT_EQ(FileLyrics(), kLyrics);
  EXPECT_EQ(followedMeanwhile, QStringList(3, QStringLiteral("org.mpris.MediaPlayer2.fake")));
  const auto commands = [](const FakeMprisPlayer& player) {
    QStringList sent = player.Calls();
    sent.removeAll(QStringLiteral("GetAll"));
    sent.removeAll(QStringLiteral("Get"));
    return sent;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands(*player_).size() == 3; }, 5000));
  EXPECT_EQ(commands(*player_), QStringList({"PlayPause", "Next", "PlayPause"}));
  EXPECT_EQ(player_->PlaybackStatus(), QStringLiteral("Playing"));
  QTest::qWait(200);
  EXPECT_TRUE(commands(other).isEmpty());
  EXPECT_EQ(other.PlaybackStatus(), QStringLiteral("Playing"));
  modiTunes::SetPlatform(nullptr, nullptr);
}

// Lyrics fetched for a track of the player followed before: it is not written, and the cause said is
// the switch to the other player, not an end of playback.
TEST_F(LyricsTest, ATrackOfAPlayerNoLongerFollowedIsNotWrittenAndTheSwitchIsSaid) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modiTunes::Listen(true);
  const iTunesStatus fetchedFor = *modiTunes::Status;
  FakeMprisPlayer other(bus_, "org.mpris.MediaPlayer2.other", "Other Player");
  other.SetTrack("Playing", Track("Video", "Someone", Mp3("video.mp3"), "/t/video"));
  player_->SetPlaybackStatus("Paused");
  modiTunes::Timings.surveyMs = 0;
  modiTunes::Timings.settleMs = 0;  // the pause is left at once
  Refresh();
  ASSERT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.other"));
  EXPECT_EQ(Set(false, &fetchedFor), U(u8"Other Player 連携に切り替えたため、《夜の歌》に歌詞を設定しませんでした"));
  dialogs_.Expect(U(u8"Other Player 連携に切り替えたため、《夜の歌》に歌詞を設定できません。"));
  EXPECT_EQ(Set(true, &fetchedFor), kNotSet);
  EXPECT_TRUE(FileLyrics().isEmpty());
}

TEST_F(LyricsTest, TracksThatCannotTakeLyricsWriteNothingAndTheDialogSaysWhy) {
  const QString readOnly = Mp3("ro.mp3");
  QFile::setPermissions(QUrl(readOnly).toLocalFile(), QFile::ReadOwner);
  const QByteArray before = ReadFile(QUrl(readOnly).toLocalFile());
  const QString musepack = QUrl::fromLocalFile(testsupport::audio::WriteFile(dir_.path(), "m.mpc",
                                                                             QByteArray("MPCK") + QByteArray(32, '\0')))
                               .toString();
  const struct {
    QString url;
    QString explanation;
  } rows[] = {
      {"http://radio.example/live",
       U(u8"ストリーミングやネットワーク上の曲など、このコンピュータ上のファイルではない曲には歌詞を設定できません。")},
      {readOnly, U(u8"曲のファイルは読み込み専用です。")},
      {musepack, U(u8"この形式のファイルには歌詞を保存できません。")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url.toStdString());
    player_->SetTrack("Playing", Track("Radio", "DJ", row.url));
    dialogs_.Expect(U(u8"《Radio》には歌詞が設定できません。"));
    EXPECT_EQ(Set(true), kNotSet);
    EXPECT_TRUE(dialogs_.Shown().last().message.endsWith(u'\n' + row.explanation))
        << dialogs_.Shown().last().message.toStdString();
    // A download's write that every download gets shows the same box, whether the toggle is on or not.
    for (const bool toggle : {false, true}) {
      modiTunes::SearchWindow.toggleOn = toggle;
      dialogs_.Expect(U(u8"《Radio》には歌詞が設定できません。"));
      EXPECT_EQ(Set(false), kNotSet);
      EXPECT_EQ(dialogs_.Pending(), 0);
    }
    // The write cooperation decided on waits for no box: the answer, shown on the status line, gives
    // the reason.
    const QString answer = Set(false, nullptr, true);
    EXPECT_TRUE(answer.startsWith(U(u8"Radio には歌詞を設定できません（"))) << answer.toStdString();
    EXPECT_EQ(dialogs_.Pending(), 0);
  }
  EXPECT_EQ(Set(false, nullptr, true), U(u8"Radio には歌詞を設定できません（この形式のファイルには保存できません）"));
  // A file of a kind the program reads but does not write says what it holds.
  for (const auto shape : {testsupport::audio::Shape::OggUnknownKind, testsupport::audio::Shape::WaveRf64}) {
    const testsupport::audio::ShapedFile file = testsupport::audio::Shaped(shape);
    player_->SetTrack(
        "Playing",
        Track("Radio", "DJ",
              QUrl::fromLocalFile(testsupport::audio::WriteFile(dir_.path(), file.fileName, file.bytes)).toString()));
    const QString answer = Set(false, nullptr, true);
    EXPECT_TRUE(answer.startsWith(U(u8"Radio には歌詞を設定できません（この形式のファイルには保存できません：")))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(shape == testsupport::audio::Shape::WaveRf64 ? QStringLiteral("RF64")
                                                                             : QStringLiteral("\"theora\"")))
        << answer.toStdString();
  }
  player_->SetTrack("Playing", Track("Radio", "DJ", readOnly));
  EXPECT_EQ(Set(false, nullptr, true), U(u8"Radio には歌詞を設定できません（曲のファイルは読み込み専用です）"));
  EXPECT_EQ(ReadFile(QUrl(readOnly).toLocalFile()), before);

  player_->SetTrack("Stopped", {});
  dialogs_.Expect(U(u8"Fake Playerで曲が再生されていません。"));
  EXPECT_EQ(Set(), kNotSet);
  EXPECT_EQ(dialogs_.Pending(), 0);
}

TEST_F(LyricsTest, APlayerThatRefusesAccessAsksForThePermissionAndCountsAsStopped) {
  player_->Fail("GetAll", FakeMprisPlayer::kAccessDenied);
  dialogs_.Expect(U(u8"Fake Playerで曲が再生されていません。"));
  EXPECT_EQ(Set(), kNotSet);
  EXPECT_EQ(dialogs_.Pending(), 0);
  ASSERT_NE(modiTunes::mAutomationPermissionGUI, nullptr);
  EXPECT_TRUE(modiTunes::mAutomationPermissionGUI->isVisible());
  EXPECT_EQ(FileLyrics(), QString());
}

TEST_F(LyricsTest, SameLyricsInAnyLetterCaseAreLeftAsTheyAre) {
  url_ = Mp3("same.mp3", kLyrics.toUpper() + "");
  player_->SetTrack("Playing", Track("Song", "Singer", url_));
  EXPECT_EQ(Set(), U(u8"既に同じ歌詞が設定されています"));
  EXPECT_FALSE(player_->Calls().contains("Next"));

  Continuous(false);  // ticked but disabled: stays
  EXPECT_EQ(Set(), U(u8"既に同じ歌詞が設定されています"));
  EXPECT_FALSE(player_->Calls().contains("Next"));
  Continuous(true);
  EXPECT_EQ(Set(), U(u8"既に同じ歌詞が設定されています"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_->Calls().contains("Next"); }, 5000));
}

TEST_F(LyricsTest, ExistingLyricsFollowTheOverwritePreference) {
  url_ = Mp3("old.mp3", "old words\nline two");
  player_->SetTrack("Playing", Track("Song", "Singer", url_));
  modPrefs::itunes_confirmBeforeApplying = false;

  modPrefs::itunes_overwrite = 2;
  EXPECT_EQ(Set(false), U(u8"既に歌詞が設定されています"));
  dialogs_.Expect(U(u8"《Song》には、既に歌詞が設定されています。"), U(u8"上書きしない"));
  EXPECT_EQ(Set(true), kCancelled);
  EXPECT_EQ(dialogs_.Shown().last().explanation, U(u8"現在の歌詞 “old words...”\n新しい歌詞 “新しい歌...”"));
  EXPECT_EQ(FileLyrics(), QStringLiteral("old words\nline two"));

  modPrefs::itunes_overwrite = 7;
  dialogs_.Expect(U(u8"上書きしてもよろしいですか？"), U(u8"上書きしない"));
  EXPECT_EQ(Set(), kCancelled);
  EXPECT_TRUE(Logged("Error: SetLyrics: Unknown value for itunes_overwrite!"));

  // Confirmation first, then the overwrite question; with 1 only the confirmation.
  modPrefs::itunes_confirmBeforeApplying = true;
  modPrefs::itunes_overwrite = 0;
  dialogs_.Expect(U(u8"設定してもよろしいですか"), U(u8"続ける"));
  dialogs_.Expect(U(u8"上書きしてもよろしいですか？"), U(u8"上書きする"));
  EXPECT_EQ(Set(), kSet);
  modPrefs::itunes_overwrite = 1;
  dialogs_.Expect(U(u8"設定してもよろしいですか"), U(u8"続ける"));
  Refresh();
  EXPECT_EQ(modiTunes::SetLyrics("third", "T", "A", false), kSet);
  EXPECT_EQ(FileLyrics(), QStringLiteral("third"));
  EXPECT_EQ(dialogs_.Pending(), 0);
}

// Lyrics wherever readers find them are the track's: in another comment block, a TXXX frame, an APE tag or
// Lyrics3v2 block behind an MP3, UTF-16 without its byte-order mark, an Ogg comment's UNSYNCEDLYRICS. They are named in
// the overwrite question, and kept by "keep"; an overwrite leaves no other lyrics in the file.
TEST_F(LyricsTest, LyricsWhereverReadersFindThemAreTheTracks) {
  using testsupport::audio::Shape;
  modPrefs::itunes_confirmBeforeApplying = false;
  for (const Shape shape : {Shape::FlacLyricsSecondBlock, Shape::FlacLyricsAndUnsynced, Shape::UserTextLyrics,
                            Shape::Mp3ApeLyrics, Shape::Mp3Lyrics3, Shape::Utf16WithoutBom, Shape::OggUnsyncedLyrics}) {
    const testsupport::audio::ShapedFile file = testsupport::audio::Shaped(shape);
    SCOPED_TRACE(file.name);
    url_ =
        QUrl::fromLocalFile(testsupport::audio::WriteFile(dir_.path(), QString::fromLatin1(file.fileName), file.bytes))
            .toString();
    player_->SetTrack("Playing", Track("Song", "Singer", url_));
    modPrefs::itunes_overwrite = 2;
    EXPECT_EQ(Set(false), U(u8"既に歌詞が設定されています"));
    modPrefs::itunes_overwrite = 0;
    dialogs_.Expect(U(u8"《Song》には、既に歌詞が設定されています。"), U(u8"上書きしない"));
    EXPECT_EQ(Set(false), kCancelled);
    EXPECT_EQ(dialogs_.Shown().last().explanation, U(u8"現在の歌詞 “old words...”\n新しい歌詞 “新しい歌...”"));
    EXPECT_TRUE(ReadFile(QUrl(url_).toLocalFile()) == file.bytes);
    dialogs_.Expect(U(u8"《Song》には、既に歌詞が設定されています。"), U(u8"上書きする"));
    EXPECT_EQ(Set(false), kSet);
    EXPECT_EQ(FileLyrics(), kLyrics);
    EXPECT_EQ(dialogs_.Pending(), 0);
  }
}

TEST_F(LyricsTest, PausesAroundTheWriteAndMovesOnInContinuousMode) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_pauseBeforeApply = true;
  Continuous(true);
  EXPECT_EQ(Set(), kSet);
  const auto commands = [&] { return player_->Calls().filter(QRegularExpression("^(Next|PlayPause)$")); };
  EXPECT_TRUE(QTest::qWaitFor([&] { return commands().size() == 3; }, 5000));
  EXPECT_EQ(commands(), QStringList({"PlayPause", "Next", "PlayPause"}));

  // A paused player is not toggled.
  player_->ClearCalls();
  player_->SetPlaybackStatus("Paused");
  modiTunes::SearchWindow = {};
  modPrefs::itunes_overwrite = 1;
  Refresh();
  EXPECT_EQ(modiTunes::SetLyrics("other", "T", "A", false), kSet);
  QTest::qWait(50);
  EXPECT_FALSE(player_->Calls().contains("PlayPause"));
}

// A write that fails names its cause in the box and on the status line, never the player, and the
// playback paused for it is resumed.
TEST_F(LyricsTest, AFailedWriteNamesItsCauseIsLoggedAndStillResumes) {
  using F = trackfile::WriteFailure;
  const struct {
    const char* name;
    trackfile::WriteResult result;
    QString explanation;  // a piece of the box's explanation
    QString status;
  } rows[] = {
      {"full disk",
       {F::DiskFull, ENOSPC, "disk full"},
       U(u8"ディスクの空き容量が足りません。"),
       U(u8"歌詞を設定できませんでした（ディスクの空き容量が足りません）")},
      {"no permission",
       {F::NoPermission, EACCES, "no permission"},
       U(u8"書き込む権限がありません。"),
       U(u8"歌詞を設定できませんでした（曲のファイルに書き込む権限がありません）")},
      {"changed meanwhile",
       {F::Changed, 0, "changed"},
       U(u8"変更、移動または削除されました。"),
       U(u8"歌詞を設定できませんでした（書き込み中に曲のファイルが変更されました）")},
      {"the system's error",
       {F::System, EIO, "io"},
       QString::fromLocal8Bit(std::strerror(EIO)),
       kNotSet + U(u8"（") + QString::fromLocal8Bit(std::strerror(EIO)) + U(u8"）")},
  };
  FailingStore store;
  modiTunes::SetPlatform(nullptr, &store);
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_pauseBeforeApply = true;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    store.failure = row.result;
    const qsizetype shown = dialogs_.Shown().size();
    const qsizetype paused = player_->Calls().count("PlayPause");
    dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できませんでした。"));
    EXPECT_EQ(Set(), row.status);
    ASSERT_EQ(dialogs_.Shown().size(), shown + 1);
    const QString text = dialogs_.Shown().last().Text();
    EXPECT_TRUE(text.contains(row.explanation)) << text.toStdString();
    EXPECT_TRUE(text.contains(U(u8"曲のファイルは元のままです。")));
    EXPECT_FALSE(text.contains(U(u8"応答していない")));
    EXPECT_TRUE(Logged("Error: Failed to set lyrics to iTunes: " + row.result.reason));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player_->Calls().count("PlayPause") == paused + 2; }, 5000));
  }
  // One cut off part-way says that the next start finishes it.
  store.failure = {F::DiskFull, ENOSPC, "disk full"};
  store.failure.unfinished = true;
  dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できませんでした。"));
  Set();
  EXPECT_TRUE(dialogs_.Shown().last().Text().contains(U(u8"次にQuaveroを起動したときに完了します")));
}

// A write into a file on another computer that fails as the network or the player's hold on the file
// can make it fail advises the option that pauses playback, named as the preferences name it; a cause
// that lies elsewhere, a local file or the option already on gets no advice.
TEST_F(LyricsTest, AFailedWriteOnNetworkStorageAdvisesPausingPlayback) {
  using F = trackfile::WriteFailure;
  const QString name = modiTunes::ProductName();
  const QString advice = name + U(u8"ライブラリをネットワーク (NAS) に保存している場合は、環境設定画面の“") + name +
                         U(u8"”タブで“一時停止して歌詞を適用する (ネットワーク上のライブラリ)”オプションを"
                           u8"有効にしてください。");
  const struct {
    const char* name;
    trackfile::WriteResult result;
    bool network;
    bool pausing;
    bool advised;
  } rows[] = {
      {"an I/O error", {F::System, EIO, "io"}, true, false, true},
      {"a file server gone", {F::System, ETIMEDOUT, "timed out"}, true, false, true},
      {"changed meanwhile", {F::Changed, 0, "changed"}, true, false, true},
      {"not read back whole", {F::NotWhole, 0, "not whole"}, true, false, true},
      {"a full disk", {F::DiskFull, ENOSPC, "disk full"}, true, false, false},
      {"no permission", {F::NoPermission, EACCES, "no permission"}, true, false, false},
      {"a local file", {F::System, EIO, "io"}, false, false, false},
      {"the option on", {F::System, EIO, "io"}, true, true, false},
  };
  FailingStore store;
  modiTunes::SetPlatform(nullptr, &store);
  modPrefs::itunes_confirmBeforeApplying = false;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    store.failure = row.result;
    store.network = row.network;
    modPrefs::itunes_pauseBeforeApply = row.pausing;
    dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できませんでした。"));
    const QString status = Set();
    EXPECT_TRUE(status.startsWith(kNotSet));
    EXPECT_FALSE(status.contains(U(u8"ネットワーク")));
    const QString text = dialogs_.Shown().last().Text();
    EXPECT_EQ(text.contains(advice), row.advised) << text.toStdString();
    EXPECT_TRUE(text.contains(U(u8"曲のファイルは元のままです。")));
  }
}

// A store that does something just before the write reads the track: the share it lies on lost, say.
class BeforeTheWriteStore : public trackfile::TagLibLyricsStore {
 public:
  std::function<void()> before;
  bool OnNetwork(const QString& url, const trackfile::FileIdentity& identity) override {
    if (before) std::exchange(before, nullptr)();
    return TagLibLyricsStore::OnNetwork(url, identity);
  }
};

// Writes into real files that fail each for a cause of its own are told in words of their own: another
// program writing into the track meanwhile, the share the track lies on lost before the copy begins (with
// the advice for network storage), and the data folder's disk full while the track's has room (the full
// folder named).
TEST_F(LyricsTest, AFailedWriteIntoARealFileIsToldByItsOwnCause) {
  modPrefs::itunes_confirmBeforeApplying = false;
  BeforeTheWriteStore store;
  modiTunes::SetPlatform(nullptr, &store);
  const QString songs = dir_.filePath(QStringLiteral("songs"));
  ASSERT_TRUE(QDir().mkpath(songs));
  const QByteArray song = testsupport::audio::Id3Tag(3, {{"TIT2", testsupport::audio::Id3Text(QStringLiteral("Song"))}},
                                                     32) +
                          testsupport::audio::MpegAudio().repeated(800);  // 2 MB
  // The track with a second link: written in place.
  const auto linked = [&](const QString& name) {
    const QString path = testsupport::audio::WriteFile(songs, name, song);
    EXPECT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".link").constData()), 0);
    return path;
  };
  int played = 0;
  const auto play = [&](const QString& path) {
    player_->SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", QUrl::fromLocalFile(path).toString(),
                                       QStringLiteral("/t/n%1").arg(++played)));
    Poll();
  };

  {
    SCOPED_TRACE("another program writes into the track meanwhile");
    const QString track = linked(QStringLiteral("raced.mp3"));
    play(track);
    trackfile::InPlaceWrite::ObservePieces([&](qint64 offset) {
      QFile other(track);
      if (other.open(QIODevice::ReadWrite) && other.seek(offset - 1)) other.putChar('?');
    });
    dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できませんでした。"));
    EXPECT_EQ(Set(), kNotSet + U(u8"（書き込み中に曲のファイルが変更されました）"));
    trackfile::InPlaceWrite::ObservePieces(nullptr);
    const QString text = dialogs_.Shown().last().Text();
    EXPECT_TRUE(text.contains(U(u8"ほかのプログラムによって変更"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << text.toStdString();
  }
  if (::geteuid() != 0) GTEST_SKIP() << "a disk and a share of their own need the administrator";
  {
    SCOPED_TRACE("the share lost before the copy begins");
    const QString backing = dir_.filePath(QStringLiteral("served"));
    testsupport::FuseMount share(backing, dir_.filePath(QStringLiteral("share")), QStringLiteral("sshfs"));
    EXPECT_TRUE(share.Mounted() || !QFile::exists(QStringLiteral("/dev/fuse")));
    if (share.Mounted()) {
      testsupport::audio::WriteFile(backing, QStringLiteral("far.mp3"), song);
      play(dir_.filePath(QStringLiteral("share/far.mp3")));
      store.before = [&] { share.Cut(); };
      dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できませんでした。"));
      EXPECT_EQ(Set(), kNotSet + U(u8"（曲のファイルを読み込めません）"));
      const QString text = dialogs_.Shown().last().Text();
      EXPECT_TRUE(text.contains(U(u8"曲のファイルを読み込めませんでした："))) << text.toStdString();
      EXPECT_TRUE(text.contains(U(u8"ネットワーク (NAS) に保存している場合は"))) << text.toStdString();
      EXPECT_TRUE(text.contains(U(u8"曲のファイルは元のままです。")));
    }
  }
  {
    SCOPED_TRACE("the data folder's disk full");
    const QString data = dir_.filePath(QStringLiteral("data"));
    testsupport::SmallDisk small(data, "2m");
    ASSERT_TRUE(small.Mounted());
    const QString journal = QDir(data).filePath(QStringLiteral("journal"));
    ASSERT_EQ(trackfile::SetJournalFolder(journal).state, trackfile::FolderState::Ready);
    small.Fill(64 * 1024);
    const QString track = linked(QStringLiteral("kept.mp3"));
    play(track);
    dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できませんでした。"));
    const QString status = Set();
    trackfile::SetJournalFolder(QString());
    EXPECT_EQ(status, kNotSet + U(u8"（") + journal + U(u8" のディスクの空き容量が足りません）"));
    const QString text = dialogs_.Shown().last().Text();
    EXPECT_TRUE(text.contains(U(u8"次のフォルダのあるディスクの空き容量が足りません：") + journal))
        << text.toStdString();
    EXPECT_TRUE(ReadFile(track) == song);
  }
  modiTunes::SetPlatform(nullptr, nullptr);
}

// A write that goes on to its end while the track's disk is lazily unmounted (the desktop's eject, say):
// the track cannot be read back where it was, so the box says only what is known, that the lyrics may be
// there and are looked at again; once the disk is back the next settling finds them there.
TEST_F(LyricsTest, AWriteThatCannotBeReadBackSaysItMayHaveLandedAndIsLookedAtAgain) {
  if (::geteuid() != 0) GTEST_SKIP() << "a mount of its own needs the administrator";
  modPrefs::itunes_confirmBeforeApplying = false;
  trackfile::TagLibLyricsStore store;
  modiTunes::SetPlatform(nullptr, &store);
  const QString served = dir_.filePath(QStringLiteral("served"));
  const QString disk = dir_.filePath(QStringLiteral("disk"));
  ASSERT_TRUE(QDir().mkpath(served) && QDir().mkpath(disk));
  const auto mount = [&] {
    return ::mount(QFile::encodeName(served).constData(), QFile::encodeName(disk).constData(), nullptr, MS_BIND,
                   nullptr) == 0;
  };
  ASSERT_TRUE(mount());
  const QByteArray song = testsupport::audio::Id3Tag(3, {{"TIT2", testsupport::audio::Id3Text(QStringLiteral("Song"))}},
                                                     32) +
                          testsupport::audio::MpegAudio().repeated(800);  // 2 MB
  const QString track = testsupport::audio::WriteFile(disk, QStringLiteral("song.mp3"), song);
  // A second link: the track changes where it is, through the files the write holds open.
  ASSERT_EQ(::link(QFile::encodeName(track).constData(), QFile::encodeName(track + ".link").constData()), 0);
  player_->SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", QUrl::fromLocalFile(track).toString(), "/t/ejected"));
  Poll();
  trackfile::InPlaceWrite::ObservePieces([&](qint64) { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
  dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できたか確認できませんでした。"));
  EXPECT_EQ(Set(),
            U(u8"歌詞を設定できたか確認できませんでした（書き込みは終わりましたが、曲のファイルを読み直せません）"));
  trackfile::InPlaceWrite::ObservePieces(nullptr);
  const QString text = dialogs_.Shown().last().Text();
  EXPECT_TRUE(text.contains(U(u8"歌詞は設定されている可能性があります。"))) << text.toStdString();
  EXPECT_TRUE(text.contains(U(u8"もう一度確かめます。"))) << text.toStdString();
  EXPECT_FALSE(text.contains(U(u8"元のまま"))) << text.toStdString();
  const QString writtenThere = QUrl::fromLocalFile(QDir(served).filePath(QStringLiteral("song.mp3"))).toString();
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(writtenThere).lyrics, kLyrics);

  // Not back yet: nothing to say. Back: the lyrics are there.
  EXPECT_TRUE(trackfile::RecoverLeftovers(true).landed.isEmpty());
  ASSERT_TRUE(mount());
  const trackfile::Leftovers back = trackfile::RecoverLeftovers(true);
  EXPECT_EQ(back.landed, QStringList{track});
  EXPECT_TRUE(back.notLanded.isEmpty());
  EXPECT_TRUE(trackfile::RecoverLeftovers(true).landed.isEmpty());
  ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
  modiTunes::SetPlatform(nullptr, nullptr);
}

TEST_F(LyricsTest, LyricsGoOnlyIntoTheTrackTheyWereFetchedFor) {
  // The track changes while the confirmation is open.
  DialogsWithHook dialogs;
  const QString other = Mp3("other.mp3");
  dialogs.whileOpen = [&] {
    player_->SetTrack("Playing", Track("Other", "Singer", other, "/t/other"));
    Refresh();  // the player's answers come in while the box is open
  };
  dialogs.Expect(U(u8"この歌詞を《夜の歌》"), U(u8"続ける"));
  dialogs.Expect(U(u8"設定しようとした曲の再生が終了しています。"));
  EXPECT_EQ(Set(true), kNotSet);
  EXPECT_TRUE(FileLyrics().isEmpty());
  EXPECT_TRUE(trackfile::TagLibLyricsStore().Read(other).lyrics.isEmpty());

  // After a download the same says the status line, and no box holds the queue.
  player_->SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", url_));
  dialogs.whileOpen = [&] {
    player_->SetTrack("Playing", Track("Other", "Singer", other, "/t/other"));
    Refresh();  // the player's answers come in while the box is open
  };
  dialogs.Expect(U(u8"この歌詞を《夜の歌》"), U(u8"続ける"));
  EXPECT_EQ(Set(false), U(u8"《夜の歌》の再生が終了しているため、歌詞を設定しませんでした"));
  EXPECT_TRUE(FileLyrics().isEmpty());

  // Fetched for another track of the same name: nothing is asked or written.
  iTunesStatus fetchedFor;
  fetchedFor.ID = 42;
  fetchedFor.Title = "Other";
  fetchedFor.Artist = "Singer";
  EXPECT_EQ(Set(false, &fetchedFor), U(u8"《Other》の再生が終了しているため、歌詞を設定しませんでした"));
  EXPECT_TRUE(trackfile::TagLibLyricsStore().Read(other).lyrics.isEmpty());
  EXPECT_EQ(dialogs.Pending(), 0);
}

TEST_F(LyricsTest, AFileReplacedSinceTheDownloadStartedIsLeftAlone) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_overwrite = 1;  // the other song has lyrics of its own
  modiTunes::Listen(true);
  iTunesStatus fetchedFor = *modiTunes::Status;
  fetchedFor.File = trackfile::IdentifyFile(url_);
  ASSERT_TRUE(fetchedFor.File.known);
  // Same path, same track for the player, but another song's file put in its place.
  const QString path = QUrl(url_).toLocalFile();
  const QByteArray otherSong = ReadFile(QUrl(Mp3("another.mp3", "other words")).toLocalFile());
  ASSERT_TRUE(QFile::remove(path));
  testsupport::audio::WriteFile(dir_.path(), QStringLiteral("song.mp3"), otherSong);
  EXPECT_EQ(Set(false, &fetchedFor),
            U(u8"《夜の歌》のファイルが別のファイルに置き換えられたため、歌詞を設定しませんでした"));
  EXPECT_EQ(ReadFile(path), otherSong);
  // Applied by hand, the lyrics go into the file the player names now.
  EXPECT_EQ(Set(true), kSet);
  EXPECT_EQ(FileLyrics(), kLyrics);
}

// Lyrics not fetched for the track go in only when they are its song; the status line says why not,
// before any question.
TEST_F(LyricsTest, LyricsOfAnotherSongAreNotWrittenAfterADownload) {
  modPrefs::itunes_overwrite = 1;
  const auto set = [](const QString& title, const QString& artist) {
    const LyricsTarget::Song song{title, artist};
    return modiTunes::SetLyrics(kLyrics, title, artist, false, nullptr, &song);
  };
  EXPECT_EQ(set(U(u8"夜の歌"), "Another Singer"),
            U(u8"《夜の歌》（Another Singer）は再生中の《夜の歌》（Singer）とは歌手が違うため、設定しませんでした"));
  EXPECT_TRUE(Logged(U(u8"Checkpoint: SetLyrics: the lyrics are of another song: 夜の歌 / Another Singer")));
  EXPECT_EQ(set(U(u8"朝の歌"), "Singer"), U(u8"《朝の歌》は再生中の《夜の歌》の歌詞ではないため、設定しませんでした"));
  EXPECT_TRUE(FileLyrics().isEmpty());
  EXPECT_TRUE(dialogs_.Shown().isEmpty());

  dialogs_.Expect(U(u8"この歌詞を《夜の歌》に設定してもよろしいですか？"), U(u8"続ける"));
  EXPECT_EQ(set(U(u8" 夜の歌"), U(u8"ｓｉｎｇｅｒ")), kSet);
  EXPECT_EQ(FileLyrics(), kLyrics);
}

// One write at a time: a write asked for while a question is open, or while the file is written (the
// user's input is served meanwhile, a finished download may ask too), does not start and says why; the
// first goes on to its end.
TEST_F(LyricsTest, NoSecondWriteWhileAQuestionIsOpenOrTheFileIsWritten) {
  const QString busy = U(u8"ほかの歌詞の設定が終わっていないため、歌詞を設定できませんでした");
  DialogsWithHook dialogs;
  QString inner;
  dialogs.whileOpen = [&] { inner = modiTunes::SetLyrics("other", "T", "A", false); };
  dialogs.Expect(U(u8"設定してもよろしいですか"), U(u8"続ける"));
  EXPECT_EQ(Set(), kSet);
  EXPECT_EQ(inner, busy);
  EXPECT_EQ(FileLyrics(), kLyrics);

  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_overwrite = 1;
  HeldStore store;
  modiTunes::SetPlatform(nullptr, &store);
  inner.clear();
  QTimer apply;
  apply.setInterval(5);
  QObject::connect(&apply, &QTimer::timeout, [&] {
    if (!store.writing) return;
    apply.stop();
    inner = modiTunes::SetLyrics("other", "T", "A", true);
    store.released = true;
  });
  apply.start();
  EXPECT_EQ(modiTunes::SetLyrics(kLyrics + "!", "Title", "Artist", true), kSet);
  EXPECT_EQ(inner, busy);
  EXPECT_EQ(FileLyrics(), kLyrics + "!");
  modiTunes::SetPlatform(nullptr, nullptr);
}

// A file whose work has not moved for the time-out (its file server gone) is told in a box and in the
// answer; the call returns and playback resumes. The write goes on by itself, a write into the same disk
// asked for meanwhile does not start behind it, and once the file answers the write ends whole: the log
// and the status line say so, and no box comes long after.
TEST_F(LyricsTest, AFileThatDoesNotAnswerIsToldAndItsWriteEndsWhenItAnswers) {
  modiTunes::Timings.fileNoAnswerMs = 300;
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_pauseBeforeApply = true;
  HeldStore store;
  modiTunes::SetPlatform(nullptr, &store);
  QStringList said;
  const auto status = [&said](const QString& text) { said.append(text); };
  dialogs_.Expect(U(u8"《夜の歌》のファイルが応答していません。"));
  Refresh();
  EXPECT_EQ(
      modiTunes::SetLyrics(kLyrics, "Title", "Artist", true, nullptr, nullptr, false, status),
      kNotSet +
          U(u8"（曲のファイルが応答していません。書き込みは、応答したときか次の起動時に完了するか元に戻されます）"));
  // The box comes once the call has ended: it holds nothing that follows.
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Shown().size() == 1; }, 5000));
  EXPECT_TRUE(dialogs_.Shown().last().Text().contains(
      U(u8"書き込みは、ファイルが応答したとき、または次にQuaveroを起動したときに、完了するか元に戻されます。")));
  EXPECT_TRUE(Logged(U(u8"Error: SetLyrics: the track's file does not answer; the write goes on: ") + url_));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_->Calls().count("PlayPause") == 2; }, 5000));
  // Another write into that disk is refused at once, without a pause.
  EXPECT_EQ(Set(true), U(u8"応答しない曲のファイルへの書き込みが終わっていないため、歌詞を設定できませんでした"));
  EXPECT_EQ(player_->Calls().count("PlayPause"), 2);

  store.released = true;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return Logged("Checkpoint: SetLyrics: the write that did not answer has ended; the lyrics are in " + url_);
      },
      10000));
  EXPECT_EQ(FileLyrics(), kLyrics);
  EXPECT_EQ(said.value(said.size() - 1),
            U(u8"応答しなかった曲のファイルへの書き込みが終わり、《夜の歌》に歌詞を設定しました"));
  EXPECT_EQ(dialogs_.Shown().size(), 1);
  // The next write into the disk goes as any other: on a busy machine a real write can take longer than
  // the short time-out above, and would then be told as not answering.
  modiTunes::Timings.fileNoAnswerMs = modiTunes::Timing{}.fileNoAnswerMs;
  modPrefs::itunes_overwrite = 1;
  EXPECT_EQ(modiTunes::SetLyrics(kLyrics + "!", "Title", "Artist", true), kSet);
  modiTunes::SetPlatform(nullptr, nullptr);
}

// Work on the track's disk that does not move (the settling of a write cut off on a share that still hangs,
// say): a write into the track waits behind it for its time and is then told, in a box and the answer,
// that the file it waits behind does not answer, naming it; it never begins. While that work still hangs,
// the next write into the disk is refused at once, naming the file, with nothing paused.
TEST_F(LyricsTest, AWriteBehindWorkOnItsDiskThatHangsIsToldWhichFileHangs) {
  modiTunes::Timings.fileNoAnswerMs = 1000;
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_pauseBeforeApply = true;
  Refresh();
  const QString hanging = dir_.filePath(QStringLiteral("cut off.mp3"));
  std::atomic<bool> released{false};
  ASSERT_TRUE(trackfile::RunWork(
      trackfile::FileSystemOf(url_), hanging,
      [&released] {
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      qApp, [] {}));
  const QByteArray before = ReadFile(QUrl(url_).toLocalFile());
  dialogs_.Expect(U(u8"《夜の歌》に歌詞を設定できませんでした。"));
  EXPECT_EQ(modiTunes::SetLyrics(kLyrics, "Title", "Artist", true),
            kNotSet + U(u8"（同じディスクの ") + hanging + U(u8" が応答していません）"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Shown().size() == 1; }, 5000));
  const QString text = dialogs_.Shown().last().Text();
  EXPECT_TRUE(text.contains(U(u8"同じディスクにある次のファイルが1秒以上応答していないため、曲のファイルへの書き込みを"
                              u8"始められませんでした：\n") +
                            hanging))
      << text.toStdString();
  EXPECT_TRUE(text.contains(U(u8"曲のファイルは元のままです。")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_->Calls().count("PlayPause") == 2; }, 5000));

  EXPECT_EQ(Set(true), U(u8"同じディスクの応答しないファイル（") + hanging +
                           U(u8"）の処理が終わっていないため、歌詞を設定できませんでした"));
  EXPECT_EQ(dialogs_.Shown().size(), 1);
  EXPECT_EQ(player_->Calls().count("PlayPause"), 2);

  released = true;
  EXPECT_TRUE(QTest::qWaitFor([] { return !trackfile::WorkBusy(); }, 10000));
  EXPECT_TRUE(ReadFile(QUrl(url_).toLocalFile()) == before);
}

// A window the user opens with a loop of its own while the file is written (a file dialog, a box): the
// write's end is answered inside it, on the status line, and playback resumes there, before the window
// closes; the call returns once it has.
TEST_F(LyricsTest, AWindowOpenedDuringTheWriteHoldsNeitherItsAnswerNorTheResume) {
  modPrefs::itunes_confirmBeforeApplying = false;
  modPrefs::itunes_pauseBeforeApply = true;
  HeldStore store;
  modiTunes::SetPlatform(nullptr, &store);
  QStringList said;
  bool answeredInside = false;
  bool resumedInside = false;
  QTimer open;
  open.setInterval(5);
  QObject::connect(&open, &QTimer::timeout, [&] {
    if (!store.writing) return;
    open.stop();
    QDialog window;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      answeredInside = said.contains(kSet);
      resumedInside = player_->Calls().count("PlayPause") == 2;
      if (answeredInside && resumedInside) window.accept();
    });
    look.start(10);
    QTimer::singleShot(20000, &window, &QDialog::reject);
    store.released = true;
    window.exec();
  });
  open.start();
  Refresh();
  EXPECT_EQ(modiTunes::SetLyrics(kLyrics, "Title", "Artist", true, nullptr, nullptr, false,
                                 [&said](const QString& text) { said.append(text); }),
            kSet);
  EXPECT_TRUE(answeredInside);
  EXPECT_TRUE(resumedInside);
  EXPECT_EQ(FileLyrics(), kLyrics);
  modiTunes::SetPlatform(nullptr, nullptr);
}

// A quit while the file is written, with a modal window the user opened meanwhile: the window's wait
// ends and so does the write's, at once, and nobody is told (the quit settles what the write began).
TEST_F(LyricsTest, AQuitWithAModalWindowOpenDuringTheWriteEndsBothWaits) {
  modPrefs::itunes_confirmBeforeApplying = false;
  HeldStore store;
  modiTunes::SetPlatform(nullptr, &store);
  bool windowEnded = false;
  QTimer open;
  open.setInterval(5);
  QObject::connect(&open, &QTimer::timeout, [&] {
    if (!store.writing) return;
    open.stop();
    QDialog window;
    QTimer::singleShot(50, [] { App::QuitWithoutAsking(); });
    window.exec();
    windowEnded = true;
  });
  open.start();
  EXPECT_EQ(Set(true), kNotSet);
  EXPECT_TRUE(windowEnded);
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
  store.released = true;
  EXPECT_TRUE(QTest::qWaitFor([] { return !trackfile::WorkBusy(); }, 10000));
  App::QuitRequested = false;
  modiTunes::SetPlatform(nullptr, nullptr);
}

// Gone: the write starts no player of its own, and the user hears of it once. After a download the
// status line names the track not written, with no box; asked for by the user, the box offers to start
// one, and only its button starts it.
TEST_F(LyricsTest, PlayerNotRunningOrNotAnswering) {
  player_->Fail("GetAll", FakeMprisPlayer::kFailed);
  dialogs_.Expect(U(u8"Fake Playerが応答していません。"));
  EXPECT_EQ(Set(), kNotSet);

  testsupport::ApplicationsFolder apps;
  testsupport::LaunchablePlayer installed(bus_, {apps.Path(), QStringLiteral("fakeplayer")}, 200, "Playing",
                                          Track("Song", "Singer"));
  player_.reset();
  EXPECT_EQ(Set(), U(u8"Fake Player が終了したため、《Title》に歌詞を設定しませんでした"));
  EXPECT_FALSE(modiTunes::Launching());
  EXPECT_EQ(dialogs_.Shown().size(), 1);
  dialogs_.Expect(U(u8"Fake Playerを起動しますか？"), U(u8"キャンセル"));
  EXPECT_EQ(Set(true), kNotSet);
  EXPECT_FALSE(modiTunes::Launching());
  dialogs_.Expect(U(u8"Fake Playerを起動しますか？"), U(u8"起動する"));
  EXPECT_EQ(Set(true), kNotSet);
  EXPECT_TRUE(QTest::qWaitFor([&] { return installed.Player() != nullptr; }, 15000));
  EXPECT_EQ(installed.Launches(), 1);
  EXPECT_EQ(dialogs_.Shown().size(), 3);
  // The player started is let go before its stand-in ends with the test.
  modiTunes::Reset();
}

}  // namespace
