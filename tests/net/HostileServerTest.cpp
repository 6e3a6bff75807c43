// Page fetches against servers that send too much or too slowly, addresses that look like curl's
// own patterns, and children that cannot start. curl and the helper run for real.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "net/QVCurl.h"
#include "net/QVLyricsSocket.h"
#include "net/QVPython.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

using testsupport::DialogScript;
using testsupport::HttpFixtureServer;
using testsupport::HttpReply;
using testsupport::WaitUntil;

namespace {

// Children of this process that ended and were never waited for.
qsizetype DefunctChildren() {
  qsizetype count = 0;
  const QString self = QString::number(getpid());
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, the rest does not.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 1 && rest[0] == "Z" && QString::fromLatin1(rest[1]) == self) ++count;
  }
  return count;
}

class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"}) qunsetenv(name);
    QObject::connect(&socket, &QVLyricsSocket::PageDataReceived,
                     [this](const QString&, const InternetHeaders&, const QByteArray& content) {
                       events << QStringLiteral("page");
                       page = content;
                     });
    QObject::connect(&socket, &QVLyricsSocket::ErrorEnd, [this] { events << QStringLiteral("error-end"); });
  }
  void TearDown() override {
    QVLyricsSocket::OverrideTimeLimit(0);
    QVPython::OverridePackageLocation(QString());
  }
  bool WaitForEnd() {
    return WaitUntil([this] { return !events.isEmpty(); }, 40000);
  }

  HttpFixtureServer server;
  DialogScript dialogs;
  QVLyricsSocket socket;
  QStringList events;
  QByteArray page;
};

}  // namespace

TEST_F(HostileServerTest, AnAnswerOverSixteenMegabytesIsAFailedDownload) {
  const QByteArray chunk = QByteArray("<p>filler line of a page that never ends</p>\n").repeated(5000);
  server.Route("/endless", HttpReply::Page(QByteArray()).Streamed(chunk, -1));
  server.Route("/huge", HttpReply::Page(QByteArray()).Streamed(chunk, QVCommand::kOutputLimit + 1));
  server.Route("/limit", HttpReply::Page(QByteArray()).Streamed(chunk, QVCommand::kOutputLimit));
  for (const char* path : {"/endless", "/huge"}) {
    events.clear();
    dialogs.Expect(U("受信したデータが 16 MB を超えたため、ダウンロードを中止しました。"));
    socket.GetWithCurl(server.Url(QString::fromLatin1(path)));
    ASSERT_TRUE(WaitForEnd()) << path;
    EXPECT_EQ(events, QStringList({"error-end"})) << path;
    EXPECT_TRUE(dialogs.Shown().last().message.startsWith(U("歌詞のダウンロード中にエラーが発生しました。")));
    EXPECT_FALSE(dialogs.Shown().last().Text().contains(U("filler"))) << path;
  }

  // Exactly the limit is still a page.
  events.clear();
  socket.GetWithCurl(server.Url(QStringLiteral("/limit")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"page"}));
  EXPECT_EQ(page.size(), QVCommand::kOutputLimit);
}

TEST_F(HostileServerTest, AHelperAnswerOverTheLimitIsAFailedDownload) {
  QTemporaryDir package;
  ASSERT_TRUE(testsupport::WriteHelperPackage(
      package.path(), "import sys\nwhile True:\n    sys.stdout.write('{\"lyrics\": \"' + 'x' * 65536)\n"));
  QVPython::OverridePackageLocation(package.path());

  dialogs.Expect(U("受信したデータが 16 MB を超えたため"));
  socket.GetWithPython(QStringLiteral("https://genius.com/x-lyrics"), QStringLiteral("genius"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"error-end"}));
}

TEST_F(HostileServerTest, ATimedOutTransferShowsCurlsReportAndNotThePage) {
  QVLyricsSocket::OverrideTimeLimit(1);
  server.Route("/slow", HttpReply::Page(QByteArray()).Streamed("<p>secret page text</p>\n", -1, 50));
  dialogs.Expect(U("歌詞のダウンロード中にコマンド実行エラー 28 が発生しました。"));
  socket.GetWithCurl(server.Url(QStringLiteral("/slow")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"error-end"}));
  const QString explanation = dialogs.Shown().value(0).message.section(u'\n', 2);
  EXPECT_FALSE(explanation.contains(U("secret"))) << explanation.toStdString();
  EXPECT_TRUE(explanation.startsWith(U("curl: (28)"))) << explanation.toStdString();
  EXPECT_LT(explanation.size(), 1002);
}

TEST_F(HostileServerTest, PatternCharactersInAnAddressAreFetchedAsWritten) {
  server.Route("/list[1-3]/{a,b}.html", HttpReply::Page("one page"));
  socket.GetWithCurl(server.Url(QStringLiteral("/list[1-3]/{a,b}.html")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"page"}));
  EXPECT_EQ(page, QByteArray("one page"));
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(server.Requests()[0].Path(), QByteArray("/list[1-3]/{a,b}.html"));
}

TEST(QVCommandStartTest, AChildThatCannotStartIsReapedBeforeItsEndIsReported) {
  const qsizetype before = DefunctChildren();
  QVCurl curl;
  // What the owner sees when the end arrives (a dialog may stay open for long).
  qint64 exitCode = 0;
  qsizetype defunct = -1;
  QObject::connect(&curl, &QVCommand::Completed, [&](qint64 code, const QByteArray&) {
    exitCode = code;
    defunct = DefunctChildren();
  });
  // No system passes an argument of this size to a program.
  curl.Execute({QStringLiteral("--"), QStringLiteral("http://example.invalid/") + QString(1 << 20, u'a')}, 30);
  ASSERT_TRUE(WaitUntil([&] { return exitCode != 0; }, 15000));
  EXPECT_EQ(exitCode, 127);
  EXPECT_EQ(defunct, before);
  EXPECT_FALSE(curl.IsRunning());
}
