// What follows a page a script queues over the bus, on the program itself, for a user whose downloads are
// saved and written into the playing track without a question: both run for lyrics, none for a page
// without lyrics, for a site the program does not know while its check box is ticked, or for a download
// stopped or quit while its page was on its way.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDirIterator>
#include <string_view>

#include "ProgramFixture.h"
#include "support/XDisplay.h"
#include "trackfile/TrackFile.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;
namespace audio = testsupport::audio;
using testsupport::HttpReply;
using testsupport::WaitUntil;

class ActionsAfterDownloadTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(player_.IsUp());
    track_ = SongFile(QStringLiteral("Night"));
    song_ = audio::ReadFile(track_.path);
    ServeTheNightPage(site_);
    site_.Route("/empty.html", HttpReply::Page("<html><head><title>Empty</title></head><body> </body></html>"));
    // Another song's page that takes a while to come.
    site_.Route("/slow.html", HttpReply::Page("<html><head><title>Slow</title></head><body>words of the slow "
                                              "song</body></html>")
                                  .Delay(3000));
  }
  // With `unknownOff` the check box turns the actions off for sites the program does not know, which the
  // fixture server is.
  void WritePrefs(bool unknownOff) {
    const QString saved = Saved();
    WriteUserPrefs([&] {
      modPrefs::save_autoExec = true;
      modPrefs::save_folder = saved;
      modPrefs::itunes_autoExec = true;
      modPrefs::itunes_confirmBeforeApplying = false;
      modPrefs::other_disableAutoExecOnUnknownSite = unknownOff;
    });
  }
  void StartAndPlay(const QProcessEnvironment& env) {
    StartIn(program_, env);
    ASSERT_TRUE(WaitUntil([&] { return Started(); }, kStartUpMs));
    Play(player_, track_.metadata);
  }
  void Queue(const char* page) {
    const qsizetype before = site_.Requests().size();
    ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site_.Url(QString::fromLatin1(page))})
                  .exitCode,
              0);
    ASSERT_TRUE(WaitUntil([&] { return site_.Requests().size() > before; }, 30000));
  }
  void Quit() {
    ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
  }
  QString Saved() const { return home_.filePath(QStringLiteral("saved")); }
  // The names of the files the save action wrote.
  QStringList SavedFiles() const {
    QStringList names;
    for (QDirIterator it(Saved(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
      names << QFileInfo(it.next()).completeBaseName();
    return names;
  }
  QString TrackLyrics() const {
    return trackfile::TagLibLyricsStore().Read(QUrl::fromLocalFile(track_.path).toString()).lyrics;
  }
  // The save and the write of the night's page have both been done.
  bool ActedOnTheNight() const {
    return TrackLyrics().startsWith(QStringLiteral("words of the night")) && SavedFiles().size() == 1 &&
           SavedFiles().first().contains(QStringLiteral("Night"));
  }
  // The page queued before it has ended: the next one is the night's, which is acted on.
  void AfterTheNight() {
    Queue("/song.html");
    EXPECT_TRUE(WaitUntil([&] { return ActedOnTheNight(); }, 30000)) << SavedFiles().join(u' ').toStdString();
  }

  testsupport::HttpFixtureServer site_;
  testsupport::FakeMprisPlayer player_{bus_};
  Track track_;
  QByteArray song_;
};

// Each case on a program started anew; what the case's page left is seen once the night's page queued
// after it has been acted on (when the case's box lets it be).
TEST_F(ActionsAfterDownloadTest, APageIsSavedAndWrittenIntoTheTrackOnlyWhenItsLyricsMayBe) {
  const struct {
    const char* name;
    const char* page;
    bool unknownOff;
  } cases[] = {
      {"lyrics", "/song.html", false},
      {"a page without lyrics", "/empty.html", false},
      {"a site the program does not know, its box ticked", "/song.html", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(Saved()).removeRecursively();
    audio::WriteFile(home_.path(), QStringLiteral("Night.mp3"), song_);
    WritePrefs(c.unknownOff);
    StartAndPlay(Environment());
    Queue(c.page);
    if (c.page == std::string_view("/song.html") && !c.unknownOff) {
      EXPECT_TRUE(WaitUntil([&] { return ActedOnTheNight(); }, 30000)) << SavedFiles().join(u' ').toStdString();
    } else if (!c.unknownOff) {
      AfterTheNight();
    } else {
      EXPECT_TRUE(WaitUntil([&] { return ShownTitle() == u"Night"; }, 30000));
      QTest::qWait(1500);
      EXPECT_EQ(SavedFiles(), QStringList());
      EXPECT_TRUE(audio::ReadFile(track_.path) == song_);
    }
    Quit();
  }
}

// A quit (a termination signal) and the Stop key, each while the slow page is on its way: nothing of that
// page is saved or written, when it comes or afterwards; after the stop the queue goes on.
TEST_F(ActionsAfterDownloadTest, AStopOrAQuitWhileThePageIsOnItsWayActsOnNothing) {
  WritePrefs(false);
  StartAndPlay(Environment());
  Queue("/slow.html");
  Quit();
  QTest::qWait(3500);
  EXPECT_EQ(SavedFiles(), QStringList());
  EXPECT_TRUE(audio::ReadFile(track_.path) == song_);

  testsupport::XDisplay display;
  if (!display.Up()) GTEST_SKIP() << "no Xvfb or xdotool here";
  StartAndPlay(display.On(Environment()));
  const QString window = display.Window(QStringLiteral("^Quavero"));
  ASSERT_FALSE(window.isEmpty());
  Queue("/slow.html");
  display.Key(window, QStringLiteral("ctrl+period"));
  // The page comes after the stop and goes nowhere.
  QTest::qWait(3500);
  EXPECT_EQ(SavedFiles(), QStringList());
  EXPECT_TRUE(audio::ReadFile(track_.path) == song_);
  AfterTheNight();
  Quit();
}

}  // namespace
