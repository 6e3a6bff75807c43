// The program's own event suite on a private bus, called with dbus-send as the player scripts do.

#include <gtest/gtest.h>

#include <QProcess>

#include "app/App.h"
#include "app/AppleEvent.h"
#include "app/QVXService.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "ui/main/winMain.h"
#include "util/modVersion.h"

namespace {

struct Reply {
  int exitCode = -1;
  QString out;
  QString err;
};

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
    QProcess send;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    send.setProcessEnvironment(env);
    send.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                                                        QStringLiteral("--dest=app.quavero.Quavero"),
                                                        QStringLiteral("/app/quavero/Quavero"),
                                                        QStringLiteral("app.quavero.Quavero1.") + method} +
                                                arguments);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return send.state() == QProcess::NotRunning; }));
    return {send.exitCode(), QString::fromUtf8(send.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(send.readAllStandardError()).trimmed()};
  }

  static QString Error(const QString& reason) { return QStringLiteral("app.quavero.Quavero1.Error.") + reason; }

  testsupport::PrivateBus bus_;
  QVXService service_;
};

const QList<QPair<QString, QStringList>> kEveryMethod = {
    {QStringLiteral("QueueDownload"), {QStringLiteral("string:https://www.uta-net.com/song/1/")}},
    {QStringLiteral("Search"),
     {QStringLiteral("string:title"), QStringLiteral("string:"), QStringLiteral("string:"), QStringLiteral("string:")}},
    {QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}},
    {QStringLiteral("IsLyricsReady"), {}},
    {QStringLiteral("GetLyricsText"),
     {QStringLiteral("boolean:true"), QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
      QStringLiteral("boolean:false")}},
    {QStringLiteral("GetVersion"), {}},
};

TEST_F(BusSuiteTest, EveryMethodIsRefusedBeforeTheStartUpHasFinished) {
  for (const auto& [method, arguments] : kEveryMethod) {
    const Reply reply = Call(method, arguments);
    EXPECT_NE(reply.exitCode, 0) << method.toStdString();
    EXPECT_TRUE(reply.err.contains(Error(QStringLiteral("NotStarted")))) << reply.err.toStdString();
  }
  // Refused without a log line, and nothing queued.
  EXPECT_TRUE(App::DebugEventBuffer.isEmpty());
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
      {QStringLiteral("QueueDownload"), {QStringLiteral("string:")}, QStringLiteral("NoAddress"),
       QStringLiteral("Error: AppleEvent: no URL specified.")},
      {QStringLiteral("QueueDownload"), {QStringLiteral("string:file:///etc/passwd")}, QStringLiteral("BadAddress"),
       QStringLiteral("Error: AppleEvent: not an http or https address.")},
      {QStringLiteral("QueueDownload"), {QStringLiteral("string:ftp://example.com/a")}, QStringLiteral("BadAddress"),
       QStringLiteral("Error: AppleEvent: not an http or https address.")},
      {QStringLiteral("Search"),
       {QStringLiteral("string:"), QStringLiteral("string:"), QStringLiteral("string:"), QStringLiteral("string:")},
       QStringLiteral("NoKeywords"), QStringLiteral("Error: AppleEvent: no search keywords specified.")},
  };
  for (const Case& c : cases) {
    App::DebugEventBuffer.clear();
    const Reply reply = Call(c.method, c.arguments);
    EXPECT_NE(reply.exitCode, 0);
    EXPECT_TRUE(reply.err.contains(Error(c.reason))) << reply.err.toStdString();
    EXPECT_EQ(App::DebugEventBuffer, QStringList{c.log});
  }
  EXPECT_TRUE(winMain::instance()->PendingDownloads().isEmpty());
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
