// Lyrics-page addresses from the clipboard and from text dropped on the main window.

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include "MainWindowFixture.h"
#include "support/Wait.h"

namespace mainwindowtest {
namespace {

class IntakeTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    QGuiApplication::clipboard()->clear();
    w = winMain::instance();
    // Queued addresses stay in the queue, where the test can see them.
    w->QueueProcessor()->stop();
  }
  void Copy(const QString& text) { QGuiApplication::clipboard()->setText(text); }
  // A drag that enters the window and is dropped there, as the window system delivers it.
  void Drop(const QString& text, Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(200, 150), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QDropEvent drop(QPointF(200, 150), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
  }
  winMain* w = nullptr;
};

TEST_F(IntakeTest, ACopiedAddressIsQueuedOnce) {
  Copy(kKnownPage);
  w->ClipboardWatcher()->start();  // as the preferences switch it on
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->PendingDownloads().isEmpty(); }, 3000));
  QTest::qWait(2200);  // two more ticks with the same clipboard
  EXPECT_EQ(w->PendingDownloads(), QStringList{kKnownPage});
}

TEST_F(IntakeTest, ClipboardTextsThatAreTakenAndThatAreNot) {
  const QString nl = QStringLiteral("\n");
  struct Case {
    QString copied;
    bool acceptUnknown;
    QStringList queued;
  };
  const QString long4095 = kKnownPage + QString(4095 - kKnownPage.size(), QLatin1Char('a'));
  const QString long4096 = long4095 + QLatin1Char('a');
  const Case cases[] = {
      {kKnownPage + nl, false, {kKnownPage}},  // line break removed before queueing
      {QStringLiteral("HTTPS://www.uta-net.com/song/1/"), false, {QStringLiteral("HTTPS://www.uta-net.com/song/1/")}},
      {nl + kKnownPage, false, {}},  // the watcher tests before it cleans
      {U(" ") + kKnownPage, false, {}},
      {QStringLiteral("ftp://www.uta-net.com/song/1/"), false, {}},
      {QStringLiteral("file:///etc/passwd"), true, {}},
      {kUnknownPage, false, {}},
      {kUnknownPage, true, {kUnknownPage}},
      {QStringLiteral("https://www.uta-net.com/so\nng/2/"), false, {QStringLiteral("https://www.uta-net.com/song/2/")}},
      {long4095, true, {long4095}},
      {long4096, true, {}},
      {U("歌詞のテキスト"), false, {}},
  };
  for (const Case& c : cases) {
    delete w;
    w = winMain::instance();
    w->QueueProcessor()->stop();
    modPrefs::other_acceptUnknownSite = c.acceptUnknown;
    Copy(c.copied);
    w->ClipboardWatcher_Action();
    w->ClipboardWatcher_Action();
    EXPECT_EQ(w->PendingDownloads(), c.queued) << c.copied.left(60).toStdString();
  }
}

TEST_F(IntakeTest, TheLastTakenTextDecidesWhatIsNew) {
  const QString other = QStringLiteral("https://www.uta-net.com/song/999/");
  Copy(kKnownPage);
  w->ClipboardWatcher_Action();
  Copy(U("ただの文章"));  // not an address: never remembered
  w->ClipboardWatcher_Action();
  Copy(kKnownPage);
  w->ClipboardWatcher_Action();
  Copy(kKnownPage.toUpper());  // differs only in letter case
  w->ClipboardWatcher_Action();
  Copy(other);
  w->ClipboardWatcher_Action();
  Copy(kKnownPage);
  w->ClipboardWatcher_Action();
  EXPECT_EQ(w->PendingDownloads(), (QStringList{kKnownPage, other, kKnownPage}));

  // A rejected unknown site is remembered too: allowing such sites later does not take it.
  Copy(kUnknownPage);
  w->ClipboardWatcher_Action();
  modPrefs::other_acceptUnknownSite = true;
  w->ClipboardWatcher_Action();
  EXPECT_EQ(w->PendingDownloads().size(), 3);
}

TEST_F(IntakeTest, ADroppedLinkIsQueued) {
  // The lyrics view does not take dropped text for itself: it reaches the window.
  EXPECT_FALSE(w->MainLyrics()->acceptDrops());
  EXPECT_FALSE(w->MainLyrics()->viewport()->acceptDrops());
  EXPECT_TRUE(w->acceptDrops());

  QMimeData data;
  data.setText(kKnownPage);
  QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  EXPECT_TRUE(enter.isAccepted());

  Drop(QStringLiteral("\r\n") + kKnownPage + QStringLiteral("\t"));  // the drop cleans first, then tests
  Drop(kKnownPage);                                                  // twice is twice
  EXPECT_EQ(w->PendingDownloads(), (QStringList{kKnownPage, kKnownPage}));
}

TEST_F(IntakeTest, DropsThatAreIgnored) {
  Drop(kUnknownPage);
  Drop(QStringLiteral("javascript:alert(1)"));
  Drop(U(" ") + kKnownPage);
  Drop(kKnownPage, Qt::IgnoreAction);
  // An address too long to fetch, of a known site: dropped, with one line in the log.
  Drop(kKnownPage + QString(32 * 1024, u'a'));
  EXPECT_TRUE(App::DebugEventBuffer.contains(QStringLiteral("Error: AddQueue: address too long (") +
                                             QString::number(kKnownPage.size() + 32 * 1024) +
                                             QStringLiteral(" characters)")));
  modPrefs::other_dragDropDownloadEnabled = false;
  Drop(kKnownPage);
  QMimeData noText;
  noText.setData(QStringLiteral("application/octet-stream"), "x");
  w->Event_DropObject(&noText, 1);
  EXPECT_TRUE(w->PendingDownloads().isEmpty());
  // Dropping never touches what the clipboard watcher remembers.
  modPrefs::other_dragDropDownloadEnabled = true;
  modPrefs::other_acceptUnknownSite = true;
  Drop(kUnknownPage);
  Copy(kUnknownPage);
  w->ClipboardWatcher_Action();
  EXPECT_EQ(w->PendingDownloads(), (QStringList{kUnknownPage, kUnknownPage}));
}

TEST_F(IntakeTest, TheExternalWatcherSwitchesItselfOff) {
  w->ExternalWatcher()->start();
  w->ExternalWatcher_Action();
  EXPECT_FALSE(w->ExternalWatcher()->isActive());
}

}  // namespace
}  // namespace mainwindowtest
