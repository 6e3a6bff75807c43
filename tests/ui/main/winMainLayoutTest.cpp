// The main window's controls: their registry, geometry and anchoring as the window is resized,
// fonts, the toolbar's pictures, and a picture of the window kept for a person to look at.

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "MainWindowFixture.h"
#include "controls/MetalFloor.h"
#include "controls/RectangleControl.h"
#include "net/QVLyricsSocket.h"
#include "resources/ToolbarPictures.h"
#include "support/HttpFixtureServer.h"
#include "support/Wait.h"
#include "ui/menus/mainToolbarTemplate.h"

namespace mainwindowtest {
namespace {

QRect InContent(winMain* w, const QWidget* control) {
  return QRect(control->mapTo(w->Content(), QPoint(0, 0)), control->size());
}

bool SamePicture(const QIcon& a, const QIcon& b) {
  return a.pixmap(32, 32).toImage() == b.pixmap(32, 32).toImage();
}

TEST_F(MainWindowTest, RegistersItsFourteenControlsByName) {
  winMain* w = winMain::instance();
  EXPECT_EQ(winMain::instance(), w);
  const char* names[] = {"MainLyrics",
                         "DownloadProgressWheel",
                         "QueueProcessor",
                         "ClipboardWatcher",
                         "VersionChecker",
                         "ExternalWatcher",
                         "pageDownload",
                         "lyricsDownload",
                         "SearchRecommendationPanel",
                         "SearchRecommendationExecute",
                         "SearchRecommendationHide",
                         "SearchRecommendationNeverShow",
                         "StatusText",
                         "mainToolbar"};
  for (const char* name : names) EXPECT_EQ(w->findChildren<QObject*>(QLatin1String(name)).size(), 1) << name;
  EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("SearchRecommendationExecute")),
            w->SearchRecommendationExecute());
  EXPECT_EQ(w->SearchRecommendationExecute()->parentWidget(), w->SearchRecommendationPanel());
  EXPECT_EQ(w->DownloadProgressWheel()->parentWidget(), w->MainLyrics());

  // Timers: the queue ticks every second from the start; the watchers wait for the preferences.
  EXPECT_TRUE(w->QueueProcessor()->isActive());
  for (QTimer* timer : {w->QueueProcessor(), w->ClipboardWatcher(), w->ExternalWatcher()})
    EXPECT_EQ(timer->interval(), 1000);
  EXPECT_EQ(w->ClipboardWatcher()->isActive(), modPrefs::other_urlCopyEnabled);
  EXPECT_FALSE(w->ExternalWatcher()->isActive());
  // Opening hands the page sockets the application's cookie store; the version socket keeps none.
  EXPECT_TRUE(w->pageDownload()->EnableCookieManagement);
  EXPECT_TRUE(w->lyricsDownload()->EnableCookieManagement);
  EXPECT_FALSE(w->VersionChecker()->EnableCookieManagement);
}

TEST_F(MainWindowTest, ControlsSitWhereDesignedAndFollowTheirAnchors) {
  winMain* w = winMain::instance();
  w->show();
  ASSERT_EQ(w->Content()->size(), QSize(400, 300));
  struct Place {
    const QWidget* control;
    QRect atDesign;  // window coordinates, 400 x 300, once open
    QRect grown;     // content resized to 601 x 401
  };
  const Place places[] = {
      {w->MainLyrics(), QRect(0, -1, 400, 285), QRect(0, -1, 601, 386)},
      {w->StatusText(), QRect(0, 284, 400, 16), QRect(0, 385, 601, 16)},
      {w->SearchRecommendationPanel(), QRect(5, -127, 373, 50), QRect(5, -26, 574, 50)},
      // Centred on the content area, not on the view.
      {w->DownloadProgressWheel(), QRect(184, 134, 32, 32), QRect(284, 184, 32, 32)},
  };
  for (const Place& p : places) EXPECT_EQ(InContent(w, p.control), p.atDesign) << p.control->objectName().toStdString();
  EXPECT_FALSE(w->SearchRecommendationPanel()->isVisible());
  EXPECT_FALSE(w->DownloadProgressWheel()->isVisible());

  w->resize(601, w->height() + 101);
  ASSERT_EQ(w->Content()->size(), QSize(601, 401));
  for (const Place& p : places) EXPECT_EQ(InContent(w, p.control), p.grown) << p.control->objectName().toStdString();

  // The window cannot be made smaller than its content's design size.
  w->resize(100, 100);
  EXPECT_EQ(w->Content()->size(), QSize(400, 300));
}

TEST_F(MainWindowTest, RecommendationPanelLiesOnTheViewsBottomEdgeWithItsControls) {
  winMain* w = winMain::instance();
  w->show();
  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  RectangleControl* panel = w->SearchRecommendationPanel();
  ASSERT_TRUE(panel->isVisible());
  struct Place {
    const QWidget* control;
    QRect atDesign;  // in the panel, window 400 x 300
    QRect grown;     // content resized to 601 x 401
  };
  const Place places[] = {
      {w->SearchRecommendationExecute(), QRect(17, 15, 116, 20), QRect(17, 15, 116, 20)},
      {w->SearchRecommendationHide(), QRect(145, 15, 71, 20), QRect(145, 15, 71, 20)},
      // 24 pixels from the panel's right edge.
      {w->SearchRecommendationNeverShow(), QRect(281, 15, 95, 20), QRect(482, 15, 95, 20)},
  };
  EXPECT_EQ(InContent(w, panel), QRect(1, 234, 400, 50));
  for (const Place& p : places) EXPECT_EQ(p.control->geometry(), p.atDesign) << p.control->objectName().toStdString();
  w->resize(601, w->height() + 101);
  EXPECT_EQ(InContent(w, panel), QRect(1, 335, 601, 50));
  for (const Place& p : places) EXPECT_EQ(p.control->geometry(), p.grown) << p.control->objectName().toStdString();
}

TEST_F(MainWindowTest, ControlsCarryTheirFontsAndTheToolbarItsDesktopPictures) {
  winMain* w = winMain::instance();
  EXPECT_EQ(w->MainLyrics()->font().family(), App::DefaultFont());
  EXPECT_EQ(w->MainLyrics()->font().pixelSize(), 12);
  for (QWidget* c :
       {static_cast<QWidget*>(w->SearchRecommendationExecute()), static_cast<QWidget*>(w->SearchRecommendationHide()),
        static_cast<QWidget*>(w->SearchRecommendationNeverShow())}) {
    EXPECT_EQ(c->font().family(), App::DefaultFontModern());
    EXPECT_EQ(c->font().pixelSize(), 12);
  }
  auto* status = static_cast<SmallMetalFloor*>(w->StatusText());
  EXPECT_EQ(status->TextFont, App::DefaultFontModern());
  EXPECT_EQ(status->TextSize, 10);
  EXPECT_EQ(status->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(w->SearchRecommendationExecute()->text(), U("歌詞を検索"));
  EXPECT_EQ(w->SearchRecommendationHide()->text(), U("隠す"));
  EXPECT_EQ(w->SearchRecommendationNeverShow()->text(), U("表示しない"));
  EXPECT_FALSE(w->SearchRecommendationNeverShow()->isChecked());

  mainToolbarTemplate* toolbar = w->Toolbar();
  ASSERT_EQ(toolbar->Count(), 8);
  EXPECT_TRUE(SamePicture(toolbar->Item(0)->icon(), ToolbarSearchMac()));
  EXPECT_TRUE(SamePicture(toolbar->Item(2)->icon(), ToolbarSaveMac()));
  EXPECT_TRUE(SamePicture(toolbar->Item(3)->icon(), ToolbarPrintMac()));
  EXPECT_TRUE(SamePicture(toolbar->Item(5)->icon(), ToolbarApplyMac()));
  EXPECT_TRUE(SamePicture(toolbar->Item(7)->icon(), ToolbarStopMac()));
  EXPECT_EQ(toolbar->Item(5)->text(), QStringLiteral("Apply"));
}

// Saves what the window looks like under the offscreen platform, for the closing note.
TEST_F(MainWindowTest, PictureOfTheWindow) {
  winMain* w = winMain::instance();
  w->show();
  ShowRecord(w, U("夜明けの歌"), U("青空楽団"),
             U("朝の光が窓をたたく") + modStr::NL + U("まだ眠い目をこすって") + modStr::NL + modStr::NL +
                 U("歩き出そう 新しい日へ"));
  w->ChangeDownloadUI(false);
  w->ChangeStatus(U("ダウンロードしました"));
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  ASSERT_TRUE(QDir().mkpath(folder));
  const QImage shown = w->grab().toImage();
  ASSERT_TRUE(shown.save(folder + QStringLiteral("/main-window.png")));

  // The same window showing a song without lyrics while the search window follows the player.
  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  ASSERT_TRUE(w->SearchRecommendationPanel()->isVisible());
  ASSERT_TRUE(w->grab().save(folder + QStringLiteral("/main-window-recommendation.png")));
  EXPECT_EQ(shown.size(), w->size());
}

// While a download runs the wheel turns in the middle of the window over the disabled view, and Stop
// stops it. A picture of the turning wheel is kept for a person to look at.
TEST_F(MainWindowTest, TheWheelTurnsWhileADownloadRuns) {
  testsupport::HttpFixtureServer server;
  server.Route("/slow", testsupport::HttpReply::Page("<html></html>").Delay(20000));
  winMain* w = winMain::instance();
  w->show();
  ShowRecord(w, U("夜明けの歌"), U("青空楽団"), U("朝の光が窓をたたく") + modStr::NL + U("まだ眠い目をこすって"));
  w->ChangeDownloadUI(false);
  ProgressWheel* wheel = w->DownloadProgressWheel();
  EXPECT_FALSE(wheel->IsTurning());

  w->AddQueue(server.Url(QStringLiteral("/slow")));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return w->IsDownloadInProgress(); }, 5000));
  ASSERT_TRUE(wheel->isVisible());
  EXPECT_TRUE(wheel->IsTurning());
  EXPECT_EQ(InContent(w, wheel), QRect(184, 134, 32, 32));

  const QRect area(wheel->mapTo(w, QPoint(0, 0)), wheel->size());
  const QImage first = w->grab().toImage();
  const int step = wheel->Step();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return wheel->Step() != step; }, 2000));
  EXPECT_NE(w->grab().toImage().copy(area), first.copy(area));
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(first.save(folder + QStringLiteral("/main-window-downloading.png")));

  QTest::mouseClick(w->Toolbar()->ButtonOf(w->Toolbar()->Stop), Qt::LeftButton);
  EXPECT_FALSE(w->IsDownloadInProgress());
  EXPECT_FALSE(wheel->isVisible());
  EXPECT_FALSE(wheel->IsTurning());
}

}  // namespace
}  // namespace mainwindowtest
