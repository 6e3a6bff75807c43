// The program's own event suite on a private bus, called with dbus-send as the player scripts do.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QSignalSpy>
#include <QTimer>

#include "SuiteCalls.h"
#include "app/App.h"
#include "app/AppleEvent.h"
#include "app/QVXService.h"
#include "controls/LyricsField.h"
#include "download/LyricsDownloader.h"
#include "sites/Lyrics.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "ui/main/winMain.h"
#include "util/modVersion.h"

namespace {

using Reply = apptest::Result;
using apptest::kEveryMethod;

class BusSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.IsUp());
    ASSERT_TRUE(service_.Register(bus_.Connection(), true));
    modVersion::Initialize();
    App::DebugEventBuffer.clear();
    App::AcceptAppleEvent = false;
  }
  void TearDown() override { App::AcceptAppleEvent = false; }

  // One call of the suite with dbus-send; the event loop runs meanwhile, so the program answers.
  Reply Call(const QString& method, const QStringList& arguments = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    return apptest::RunToEnd(QStringLiteral("dbus-send"), apptest::DbusSendArguments(method, arguments), env);
  }

  static QString Error(const QString& reason) { return apptest::SuiteError(reason); }
  // The suite's own log lines (the main window logs its version check meanwhile).
  static QStringList SuiteLog() { return App::DebugEventBuffer.filter(QStringLiteral("AppleEvent: ")); }

  testsupport::PrivateBus bus_;
  QVXService service_;
};

TEST_F(BusSuiteTest, EveryMethodIsRefusedBeforeTheStartUpHasFinished) {
  for (const auto& [method, arguments] : kEveryMethod) {
    const Reply reply = Call(method, arguments);
    EXPECT_NE(reply.exitCode, 0) << method.toStdString();
    EXPECT_TRUE(reply.err.contains(Error(QStringLiteral("NotStarted")))) << reply.err.toStdString();
  }
  // Refused without a log line, and nothing queued.
  EXPECT_TRUE(SuiteLog().isEmpty());
  EXPECT_TRUE(winMain::instance()->PendingDownloads().isEmpty());
}

TEST_F(BusSuiteTest, RefusalsAfterTheStartUpAreBusErrors) {
  App::AcceptAppleEvent = true;
  struct Case {
    QString method;
    QStringList arguments;
    QString reason;
    QString log;
  };
  const Case cases[] = {
      {QStringLiteral("QueueDownload"),
       {QStringLiteral("string:")},
       QStringLiteral("NoAddress"),
       QStringLiteral("Error: AppleEvent: no URL specified.")},
      {QStringLiteral("QueueDownload"),
       {QStringLiteral("string:file:///etc/passwd")},
       QStringLiteral("BadAddress"),
       QStringLiteral("Error: AppleEvent: not an http or https address.")},
      {QStringLiteral("QueueDownload"),
       {QStringLiteral("string:ftp://example.com/a")},
       QStringLiteral("BadAddress"),
       QStringLiteral("Error: AppleEvent: not an http or https address.")},
      {QStringLiteral("Search"),
       {QStringLiteral("string:"), QStringLiteral("string:"), QStringLiteral("string:"), QStringLiteral("string:")},
       QStringLiteral("NoKeywords"),
       QStringLiteral("Error: AppleEvent: no search keywords specified.")},
  };
  for (const Case& c : cases) {
    App::DebugEventBuffer.clear();
    const Reply reply = Call(c.method, c.arguments);
    EXPECT_NE(reply.exitCode, 0);
    EXPECT_TRUE(reply.err.contains(Error(c.reason))) << reply.err.toStdString();
    EXPECT_EQ(SuiteLog(), QStringList{c.log});
  }
  EXPECT_TRUE(winMain::instance()->PendingDownloads().isEmpty());
}

// With no download queue to take it (the program's downloader gone, as while the program ends), an
// address is refused naming the queue, in the script's words too, not the search window.
TEST_F(BusSuiteTest, AnAddressTheQueueCannotTakeIsRefusedNamingTheQueue) {
  App::AcceptAppleEvent = true;
  delete winMain::existing();
  ASSERT_EQ(LyricsDownloader::Current(), nullptr);
  const QString address = QStringLiteral("http://127.0.0.1:9/song.html");
  const Reply reply = Call(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + address});
  EXPECT_NE(reply.exitCode, 0);
  EXPECT_TRUE(reply.err.contains(Error(QStringLiteral("QueueNotAvailable")) +
                                 QStringLiteral(": The download queue is not available.")))
      << reply.err.toStdString();
  EXPECT_EQ(SuiteLog(), QStringList{QStringLiteral("Error: AppleEvent: the download queue is not available.")});

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
  const Reply script = apptest::RunScript(env, "ja_JP.UTF-8", QStringLiteral("quavero-download.sh"), {address});
  EXPECT_EQ(script.exitCode, 1);
  EXPECT_EQ(script.err, U("ダウンロードの順番待ちを利用できません。"));
}

// An accepted address goes into the program's one queue, the one the main window shows.
TEST_F(BusSuiteTest, AnAcceptedAddressIsQueuedInTheProgramsDownloader) {
  App::AcceptAppleEvent = true;
  winMain* main = winMain::instance();
  main->QueueProcessor()->stop();  // held still: nothing is fetched
  const QString address = QStringLiteral("http://127.0.0.1:9/song.html");
  const Reply reply = Call(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + address});
  EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
  ASSERT_EQ(LyricsDownloader::Current(), main->Downloader());
  EXPECT_EQ(main->PendingDownloads(), QStringList{address});
  main->Downloader()->StopLoading(true);
  main->QueueProcessor()->start();
}

// A page handed over as the program starts stays the one shown: the address that was already on the
// clipboard is not fetched after it. Without a caller, or copied once the watcher has looked, an
// address on the clipboard is still taken.
TEST_F(BusSuiteTest, APageHandedOverAtTheStartIsNotFollowedByTheAddressOnTheClipboard) {
  App::AcceptAppleEvent = true;
  const QString copied = QStringLiteral("https://www.uta-net.com/song/1/");
  const QString asked = QStringLiteral("http://127.0.0.1:9/asked.html");
  const QString copiedLater = QStringLiteral("https://www.uta-net.com/song/2/");
  const QString askedLater = QStringLiteral("http://127.0.0.1:9/later.html");
  const auto handOver = [&](const QString& address) {
    const Reply reply = Call(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + address});
    EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
  };
  struct Case {
    QString clipboard;
    bool caller;
    QStringList queued;  // after the watcher's first look
  };
  const Case cases[] = {
      {copied, true, {asked}},
      {copied + QStringLiteral("\n"), true, {asked}},  // as the clipboard holds it, line break and all
      {copied, false, {copied}},                       // a plain start takes it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard.toStdString());
    QGuiApplication::clipboard()->setText(c.clipboard);
    delete winMain::existing();
    winMain* main = winMain::instance();  // the program starting: its watcher has not looked yet
    main->QueueProcessor()->stop();       // held still: nothing is fetched
    main->ClipboardWatcher()->stop();
    if (c.caller) handOver(asked);
    QSignalSpy ticks(main->ClipboardWatcher(), &QTimer::timeout);
    main->ClipboardWatcher()->setInterval(100);  // ticks sooner than the second it waits by design
    main->ClipboardWatcher()->start();           // as applying the preferences switches it on
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ticks.count() >= 2; }, 10000));
    EXPECT_EQ(main->PendingDownloads(), c.queued);

    // From then on the watcher is as it always was: a new copy is taken, with a caller's page or not.
    QGuiApplication::clipboard()->setText(copiedLater);
    handOver(askedLater);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ticks.count() >= 4; }, 10000));
    QStringList later = main->PendingDownloads().mid(c.queued.size());
    later.sort();  // the watcher may have ticked before the call came
    EXPECT_EQ(main->PendingDownloads().mid(0, c.queued.size()), c.queued);
    EXPECT_EQ(later, (QStringList{askedLater, copiedLater}));
    main->Downloader()->StopLoading(true);
  }
  QGuiApplication::clipboard()->clear();
}

TEST_F(BusSuiteTest, TheLyricsOnDisplayAreAnswered) {
  App::AcceptAppleEvent = true;
  const QStringList titleAndLyrics = {QStringLiteral("boolean:true"), QStringLiteral("boolean:false"),
                                      QStringLiteral("boolean:true"), QStringLiteral("boolean:false")};
  LyricsField* view = winMain::instance()->MainLyrics();
  Lyrics& record = *view->LyricsData;
  record.Reset();
  EXPECT_EQ(Call(QStringLiteral("IsLyricsReady")).out, QStringLiteral("boolean false"));
  const Reply notReady = Call(QStringLiteral("GetLyricsText"), titleAndLyrics);
  EXPECT_TRUE(notReady.err.contains(Error(QStringLiteral("LyricsNotReady"))));
  EXPECT_EQ(SuiteLog(), QStringList{QStringLiteral("Error: AppleEvent: Lyrics is not ready")});

  record.Title = U(u8"夜に駆ける");
  record.Artist = U(u8"YOASOBI");
  record.LyricsText = U(u8"沈むように\n溶けてゆくように");
  record.Ready = true;
  view->ShowLyrics();
  EXPECT_EQ(Call(QStringLiteral("IsLyricsReady")).out, QStringLiteral("boolean true"));
  // The first parameter that is true wins.
  EXPECT_EQ(Call(QStringLiteral("GetLyricsText"), titleAndLyrics).out, U(u8"夜に駆ける"));
  const QStringList f = {QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
                         QStringLiteral("boolean:false")};
  EXPECT_EQ(Call(QStringLiteral("GetLyricsText"),
                 QStringList{QStringLiteral("boolean:false"), QStringLiteral("boolean:true"),
                             QStringLiteral("boolean:false"), QStringLiteral("boolean:false")})
                .out,
            QStringLiteral("YOASOBI"));
  EXPECT_EQ(Call(QStringLiteral("GetLyricsText"), f + QStringList{QStringLiteral("boolean:true")}).out,
            QStringLiteral("Class kTVT for this Event ID is not implemented."));
  // No choice: the whole text on display.
  EXPECT_EQ(Call(QStringLiteral("GetLyricsText"), f + QStringList{QStringLiteral("boolean:false")}).out,
            view->GetText().trimmed());
  record.Reset();
}

TEST_F(BusSuiteTest, TheVersionIsANumber) {
  App::AcceptAppleEvent = true;
  const Reply reply = Call(QStringLiteral("GetVersion"));
  EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
  EXPECT_EQ(reply.out, QStringLiteral("double 2.554"));
}

TEST(EventDispatchTest, ClassAndIDIgnoreLetterCase) {
  modVersion::Initialize();
  App::AcceptAppleEvent = true;
  App::DebugEventBuffer.clear();
  AppleEvent vers;
  EXPECT_TRUE(App::Event_HandleAppleEvent(vers, QStringLiteral("qvx!"), QStringLiteral("Vers")));
  EXPECT_DOUBLE_EQ(vers.ReplyValue.toDouble(), 2.554);
  AppleEvent other;
  EXPECT_FALSE(App::Event_HandleAppleEvent(other, QStringLiteral("aevt"), QStringLiteral("vers")));
  EXPECT_TRUE(App::DebugEventBuffer.isEmpty());
  AppleEvent unknown;
  EXPECT_FALSE(App::Event_HandleAppleEvent(unknown, QStringLiteral("QVX!"), QStringLiteral("abcd")));
  EXPECT_EQ(App::DebugEventBuffer, QStringList{QStringLiteral("Error: AppleEvent: Event ID abcd is not implemented.")});
  App::AcceptAppleEvent = false;
}

}  // namespace
