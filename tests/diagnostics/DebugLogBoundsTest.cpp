// What the debug log keeps: the newest 5 MB of lines, and never a password or key.

#include <QUrl>

#include "DebugWindowFixture.h"

namespace debugtest {
namespace {

qint64 Bytes(const QStringList& lines) {
  qint64 total = 0;
  for (const QString& line : lines) total += DebugLogPolicy::SizeOf(line);
  return total;
}

TEST(DebugLogBounds, TwentyMegabytesOfLinesLeaveTheNewestFiveInTheBuffer) {
  App::DebugEventBuffer.clear();
  const QString filler(1000, QLatin1Char('x'));
  const qint64 lineBytes = DebugLogPolicy::SizeOf(QStringLiteral("Checkpoint: 000000 ") + filler);
  const int count = int(20 * 1024 * 1024 / lineBytes) + 1;
  for (int i = 0; i < count; ++i)
    App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("%1 ").arg(i, 6, 10, QLatin1Char('0')) + filler);

  const qint64 kept = Bytes(App::DebugEventBuffer);
  EXPECT_LE(kept, DebugLogPolicy::kCapBytes);
  EXPECT_GT(kept, DebugLogPolicy::kCapBytes - lineBytes);
  EXPECT_EQ(App::DebugEventBuffer.last(),
            QStringLiteral("Checkpoint: %1 ").arg(count - 1, 6, 10, QLatin1Char('0')) + filler);
  // Contiguous: the oldest kept line is the one after the last dropped.
  const qsizetype size = App::DebugEventBuffer.size();
  EXPECT_EQ(App::DebugEventBuffer.first(),
            QStringLiteral("Checkpoint: %1 ").arg(count - size, 6, 10, QLatin1Char('0')) + filler);

  // A buffer cleared behind its back is counted anew.
  App::DebugEventBuffer.clear();
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("after clearing"));
  EXPECT_EQ(App::DebugEventBuffer, QStringList{QStringLiteral("Error: after clearing")});
  App::DebugEventBuffer.clear();
}

TEST_F(DebugWindowTest, TheWindowsLogIsBoundedLikeTheBuffer) {
  winDebug::LogCapBytes = 2000;
  winDebug* w = winDebug::instance();
  for (int i = 0; i < 100; ++i) App::DebugEvent(QStringLiteral("Error"), QStringLiteral("row %1").arg(i));
  const QStringList rows = w->Rows();
  EXPECT_LE(Bytes(rows), 2000);
  EXPECT_EQ(rows.last(), QStringLiteral("Error: row 99"));
  EXPECT_EQ(rows.first(), QStringLiteral("Error: row %1").arg(100 - rows.size()));
}

TEST_F(DebugWindowTest, NoPasswordOrKeyEntersTheBufferOrTheWindow) {
  modPrefs::connection_proxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("proxy.example");
  modPrefs::connection_proxyPassword = QStringLiteral("s3cr/t p@ss");
  modPrefs::x_extraenginekey = QStringLiteral("123456789012345678901:abcdefghijk");
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(modPrefs::connection_proxyPassword));
  const QStringList messages = {
      QStringLiteral("Proxy: password is s3cr/t p@ss"),
      QStringLiteral("curl: http://user:") + encoded + QStringLiteral("@proxy.example:8080 refused"),
      QStringLiteral("Proxy: ftp://someone:other-secret@host/ path"),
      QStringLiteral("Request headers: Proxy-Authorization: Basic dXNlcjpvdGhlci1zZWNyZXQ=\r\nHost: x"),
      QStringLiteral("Search: key=123456789012345678901:abcdefghijk"),
  };
  for (const QString& message : messages) App::DebugEvent(QStringLiteral("Error"), message);
  const QStringList rows = winDebug::existing()->Rows();
  for (const QStringList* log : std::initializer_list<const QStringList*>{&App::DebugEventBuffer, &rows})
    for (const QString& line : *log)
      for (const QString& secret : {QStringLiteral("s3cr/t p@ss"), encoded, QStringLiteral("other-secret"),
                                    QStringLiteral("dXNlcjpvdGhlci1zZWNyZXQ="), QStringLiteral("abcdefghijk")})
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  // What is not secret stays readable.
  EXPECT_EQ(App::DebugEventBuffer[1], QStringLiteral("Error: curl: http://") + DebugLogPolicy::kHidden +
                                          QStringLiteral("@proxy.example:8080 refused"));
  EXPECT_TRUE(App::DebugEventBuffer[3].endsWith(QStringLiteral("\r\nHost: x")));
}

}  // namespace
}  // namespace debugtest
