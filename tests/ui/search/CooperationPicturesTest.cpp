// Pictures of what cooperation tells in a Japanese desktop's language and font, kept under the build
// tree's test-output/search for a person to look at: the search window's own status line after a switch
// to another player, the box when no player can be started, and the main window's status line for a
// file that cannot take lyrics.

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "SearchWindowFixture.h"
#include "app/Translations.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/TogglePushButton.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/PrivateBus.h"
#include "util/QtMessagePresenter.h"

namespace searchwindowtest {
namespace {

// Saves window grabs as PNG files under QV_TEST_OUTPUT, or under the temporary directory when that
// is unset, and checks the text shown in each. The fixture sets a Japanese font and language and a
// private bus, and undoes the font and language afterwards. Each test puts its fake players, if it
// has any, on the bus before initializing the bridge, waits for the bridge's first answers,
// switches cooperation on and grabs the window or box once the expected message is there.
QString Picture(const QString& name) {
  const QString root = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output"));
  QDir().mkpath(root + QStringLiteral("/search"));
  return root + QStringLiteral("/search/") + name + QStringLiteral(".png");
}

class CooperationPicturesTest : public SearchWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.IsUp());
    appFont = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 9));
    // Asserted because the messages below are compared in Japanese; without the translation the
    // comparisons would fail for an unrelated reason.
    ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    modiTunes::Timings = {40, 120, 240, 2000};
    modiTunes::Timings.surveyMs = 0;
    // Runs after the font and language are in place, so that whatever the base fixture builds
    // starts out with them.
    SearchWindowTest::SetUp();
    // With automatic search off, taking up a track starts no search whose messages could replace
    // the line being pictured.
    modPrefs::system_iTunesSyncSearchEnable = false;
  }
  void TearDown() override {
    // existing() can answer null, in which case there is no window to switch off.
    if (winSearch* w = winSearch::existing()) w->iTunesCooperation(false);
    SearchWindowTest::TearDown();
    modiTunes::Reset();
    modiTunes::SearchWindow = {};
    Translations::Remove();
    QApplication::setFont(appFont);
  }

  testsupport::PrivateBus bus;
  QFont appFont;
};

TEST_F(CooperationPicturesTest, TheSwitchOnTheSearchWindowsStatusLine) {
  testsupport::FakeMprisPlayer first(bus, QStringLiteral("org.mpris.MediaPlayer2.first"),
                                     QStringLiteral("VLC media player"));
  testsupport::FakeMprisPlayer second(bus, QStringLiteral("org.mpris.MediaPlayer2.second"), QStringLiteral("mpv"));
  first.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), QStringLiteral("Rain")},
                                             {QStringLiteral("mpris:trackid"), QStringLiteral("/t/1")}});
  second.SetTrack(QStringLiteral("Paused"), {{QStringLiteral("xesam:title"), QStringLiteral("Snow")},
                                             {QStringLiteral("mpris:trackid"), QStringLiteral("/t/2")}});
  modiTunes::Initialize();
  ASSERT_TRUE(WaitUntil([] { return !modiTunes::Asking(); }));
  window->show();
  window->iTunesCooperation(true);
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == QStringLiteral("Rain"); }, 10000));
  // Starting the second player is not enough: the one in use is kept while it still plays, so it
  // has to pause for the switch to happen.
  first.SetPlaybackStatus(QStringLiteral("Paused"));
  second.SetPlaybackStatus(QStringLiteral("Playing"));
  const QString said = U(u8"mpv 連携に切り替えました");
  ASSERT_TRUE(WaitUntil([&] { return window->ResultCount()->Text() == said; }, 10000));
  // A further tick would take up the second player's track and change the window, so the timer
  // stops before the grab.
  window->iTunesUpdate()->stop();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_TRUE(window->grab().save(Picture(QStringLiteral("switch-line"))));
}

TEST_F(CooperationPicturesTest, TheBoxWhenNoPlayerCanBeStarted) {
  modiTunes::Initialize();
  ASSERT_TRUE(WaitUntil([] { return !modiTunes::Asking(); }));
  QtMessagePresenter presenter;
  // Real message boxes are wanted here in place of the fixture's scripted dialogs. The presenter
  // is local to this test, so the previous one must be put back before it goes out of scope.
  modMsg::Presenter* previous = modMsg::SetPresenter(&presenter);
  QString text;
  QTimer poll;
  poll.setInterval(10);
  // Answers the box from the event loop, since the click below may not return while a modal box is
  // up. Ticks before the box is exposed do nothing, so the grab is not taken too early.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
    // The word joiners (U+2060) are removed because they would break up the phrase searched for
    // below. The line break makes the text non-empty even for a wordless box, which ends the wait.
    text = box->text().remove(QChar(0x2060)) + u'\n' + box->informativeText().remove(QChar(0x2060));
    EXPECT_TRUE(box->grab().save(Picture(QStringLiteral("no-player-box"))));
    QTest::keyClick(box, Qt::Key_Return);
  });
  poll.start();
  window->show();
  QTest::mouseClick(window->iTunesSyncButton()->Segment(0), Qt::LeftButton);
  // Not an ASSERT, so that after a timeout the timer is still stopped and the presenter restored.
  EXPECT_TRUE(WaitUntil([&] { return !text.isEmpty(); }, 10000));
  poll.stop();
  modMsg::SetPresenter(previous);
  EXPECT_TRUE(text.contains(U(u8"プレーヤーが起動していません。"))) << text.toStdString();
  EXPECT_FALSE(window->iTunesSyncButton()->Value());
}

// The main window's status line when cooperation takes up a track whose file holds a second stream:
// the problem named, no box.
TEST_F(CooperationPicturesTest, TheStatusLineOfAFileThatCannotTakeLyrics) {
  testsupport::FakeMprisPlayer player(bus);
  QTemporaryDir dir;
  const testsupport::audio::ShapedFile file = testsupport::audio::Shaped(testsupport::audio::Shape::FlacUnparsable);
  const QString path = testsupport::audio::WriteFile(dir.path(), QString::fromLatin1(file.fileName), file.bytes);
  player.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), U(u8"夜の歌")},
                                              {QStringLiteral("mpris:trackid"), QStringLiteral("/t/1")},
                                              {QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString()}});
  modiTunes::Initialize();
  ASSERT_TRUE(WaitUntil([] { return !modiTunes::Asking(); }));
  main->show();
  window->iTunesCooperation(true);
  // The whole line is compared, so 42 and 40 depend on the exact bytes of the FLAC fixture. The
  // detail after the colon is in Japanese because SetUp installed that translation.
  const QString said =
      U(u8"検索: 夜の歌 には歌詞を設定できません（曲のファイルの構造が壊れているため読み込めません：42 "
        u8"バイト目のFLACのコメントブロックは 40 バイトと宣言されていますが、中身の長さと一致しません）");
  ASSERT_TRUE(WaitUntil([&] { return main->StatusLine() == said; }, 10000)) << main->StatusLine().toStdString();
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  EXPECT_TRUE(main->grab().save(Picture(QStringLiteral("file-cannot-take-lyrics-line"))));
}

}  // namespace
}  // namespace searchwindowtest
