// Calls to other programs, against fake services on a private bus.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>

#include "app/App.h"
#include "support/FakeBusService.h"
#include "support/FolderOpener.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "util/modIO.h"

namespace {

using testsupport::FakeBusService;

// The fakes answer at this name and path, and Ping() calls them there, so a change to either
// constant has to reach both sides.
const QString kPlayer = QStringLiteral("org.example.Player");
const QString kPath = QStringLiteral("/org/example/Player");

// Passing another service name aims the same call at a program that is not on the bus, while path,
// interface, member and the one argument stay as they are.
platform::BusEvent Ping(const QString& service = kPlayer) {
  platform::BusEvent ping(service, kPath, QStringLiteral("org.example.Player"), QStringLiteral("Ping"));
  ping.SetArguments({QStringLiteral("hello")});
  return ping;
}

// Gives each test a bus of its own and an empty log. The log buffer is global, so without the
// clearing, a test that compares it whole would also see lines of earlier tests.
class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.IsUp());
    App::DebugEventBuffer.clear();
  }
  // As a fixture member it is destroyed after the local variables of the test body, so the fakes
  // registered on it go first.
  testsupport::PrivateBus bus;
};

using testsupport::FolderOpener;

}  // namespace

TEST_F(BusTest, ACallAnsweredInTime) {
  FakeBusService player(bus, kPlayer, kPath, FakeBusService::Answer({QStringLiteral("pong")}));
  platform::BusEvent ping = Ping();
  EXPECT_TRUE(modIO::ConditionalSend(ping, true));
  EXPECT_EQ(ping.Reply().arguments().value(0).toString(), QStringLiteral("pong"));
  // An assertion that ends the test here, because the next lines index the first call.
  ASSERT_EQ(player.Calls().size(), 1);
  EXPECT_EQ(player.Calls()[0].member(), QStringLiteral("Ping"));
  EXPECT_EQ(player.Calls()[0].arguments().value(0).toString(), QStringLiteral("hello"));
}

TEST_F(BusTest, ACallLeftUnansweredRunsIntoItsTimeLimit) {
  FakeBusService player(bus, kPlayer, kPath, FakeBusService::Silent());
  platform::BusEvent ping = Ping();
  // The fake takes the call but sends no answer, so this limit alone ends the wait. The caller
  // gets false, and the event keeps the error as its reply.
  ping.SetTimeoutMs(300);
  EXPECT_FALSE(modIO::ConditionalSend(ping, false));
  EXPECT_EQ(ping.Reply().errorName(), QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
}

TEST_F(BusTest, ANameThatIsNotRunningGetsNothing) {
  platform::BusEvent ping = Ping(QStringLiteral("org.example.Absent"));
  EXPECT_FALSE(modIO::ProcessExists(QStringLiteral("org.example.Absent"), true));
  // With true, a call to a name that is not running stops before the bus and the reply keeps its
  // initial invalid type. With false, the same event is sent and the bus itself answers with an
  // error.
  EXPECT_FALSE(modIO::ConditionalSend(ping, true));
  EXPECT_EQ(ping.Reply().type(), QDBusMessage::InvalidMessage);  // not even sent
  EXPECT_FALSE(modIO::ConditionalSend(ping, false));
  EXPECT_EQ(ping.Reply().errorName(), QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
}

TEST_F(BusTest, RunningProgramsAreFoundWithoutRegardToCase) {
  FakeBusService player(bus, kPlayer, kPath, FakeBusService::Answer({}));
  EXPECT_TRUE(modIO::ProcessExists(QStringLiteral("ORG.EXAMPLE.player"), false));
  // The start of a running name is no match: org.example.Play must not find org.example.Player.
  EXPECT_FALSE(modIO::ProcessExists(QStringLiteral("org.example.Play"), false));
}

TEST_F(BusTest, AProgramTheBusCanStartIsLaunched) {
  QTemporaryDir dir;
  const QString marker = dir.filePath(QStringLiteral("started"));
  // The started command only touches the marker file and never claims the bus name, so the file is
  // the proof that the launch took place.
  bus.AddActivatableService(QStringLiteral("org.example.Launchable"), QStringLiteral("touch ") + marker);
  // With false the question only looks. The marker must still be missing afterwards, or asking
  // would have started the program.
  EXPECT_FALSE(modIO::ProcessExists(QStringLiteral("org.example.Launchable"), false));
  EXPECT_FALSE(QFileInfo::exists(marker));
  EXPECT_TRUE(modIO::ProcessExists(QStringLiteral("org.example.launchable"), true));
  // The program starts in a process of its own and may create the file after the call has
  // returned, hence the wait.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 5000);
}

TEST_F(BusTest, RevealAsksTheFileManagerElseOpensTheFolder) {
  const QString file = QStringLiteral("/tmp/some folder/lyrics.txt");
  // Created before the first Reveal, so that an opened folder would be recorded while the file
  // manager is still there to answer.
  FolderOpener opener;
  {
    // The fake lives only in this block. Once it has left the bus, the second Reveal has to take
    // the other way.
    FakeBusService fileManager(bus, QStringLiteral("org.freedesktop.FileManager1"),
                               QStringLiteral("/org/freedesktop/FileManager1"), FakeBusService::Answer({}));
    EXPECT_TRUE(modIO::Reveal(file));
    ASSERT_EQ(fileManager.Calls().size(), 1);
    EXPECT_EQ(fileManager.Calls()[0].member(), QStringLiteral("ShowItems"));
    // The file manager gets a list of URLs, not paths, so the space in the folder name arrives as
    // %20.
    EXPECT_EQ(fileManager.Calls()[0].arguments().value(0).toStringList(),
              QStringList({QStringLiteral("file:///tmp/some%20folder/lyrics.txt")}));
    EXPECT_TRUE(opener.opened.isEmpty());
  }
  // The fallback opens the folder that holds the file, not the file.
  EXPECT_TRUE(modIO::Reveal(file));
  EXPECT_EQ(opener.opened, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/tmp/some folder"))}));
}

TEST_F(BusTest, ACallWithoutTargetNamesNoProgram) {
  platform::BusEvent nowhere(QString(), kPath, QStringLiteral("org.example.Player"), QStringLiteral("Ping"));
  nowhere.SetTimeoutMs(500);
  EXPECT_EQ(modIO::GetBundleID(nowhere), QString());
  // Comparing the whole buffer also proves that nothing else was logged.
  EXPECT_EQ(App::DebugEventBuffer, QStringList({QStringLiteral("Checkpoint: AppleEvent: Bundle ID is not set (-1)")}));
}
