// The player scripts, run as a user runs them against the running program, say every answer in the
// user's language: the program's refusals, their own usage lines, and a program the bus cannot start.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "ProgramFixture.h"
#include "SuiteCalls.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;
using apptest::Result;

// Runs in two phases whose order matters: while the program is up, each row of the table is run
// once in Japanese and once in English; then the program is ended and one more script has to
// report that it could not be started.
TEST_F(ProgramTest, TheScriptsSayEveryAnswerInTheUsersLanguage) {
  // The path ends in a slash, so a script's name is simply appended. The usage rows expect this
  // same full path back in the message.
  const QString scripts =
      QFileInfo(QStringLiteral(QV_PROGRAM_PATH)).dir().filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/"));
  const auto run = [&](const char* language, const QString& name, const QStringList& arguments) {
    QProcessEnvironment env = Environment();
    // These three take precedence over LANG for messages, so a value inherited from the tester's
    // session would override the language chosen here.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.remove(QString::fromLatin1(variable));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(language));
    return apptest::RunToEnd(scripts + name, arguments, env);
  };
  // Exit code 1 goes with a refused request, 2 with a wrong call. {QString()} passes one empty
  // argument and {} passes none, so quavero-download.sh ends with 1 for the first and 2 for the
  // second.
  const struct {
    const char* what;
    QString script;
    QStringList arguments;
    int exitCode;
    QString japanese, english;
  } cases[] = {
      {"no address",
       QStringLiteral("quavero-download.sh"),
       {QString()},
       1,
       U("ダウンロードする歌詞ページのアドレスが指定されていません。"),
       QStringLiteral("No address was given.")},
      {"not a web address",
       QStringLiteral("quavero-download.sh"),
       {QStringLiteral("file:///etc/passwd")},
       1,
       U("受け付けられるのは、http または https で始まる32KB以下のアドレスだけです。"),
       QStringLiteral("Only http and https addresses of at most 32 KB are accepted.")},
      {"no keywords",
       QStringLiteral("quavero-search.sh"),
       {QString()},
       1,
       U("検索キーワードが指定されていません。"),
       QStringLiteral("No search keywords were given.")},
      {"no lyrics yet",
       QStringLiteral("quavero-lyrics.sh"),
       {QStringLiteral("title")},
       1,
       U("歌詞の準備ができていません。"),
       QStringLiteral("The lyrics are not ready.")},
      {"a wrong call",
       QStringLiteral("quavero-cooperation.sh"),
       {QStringLiteral("maybe")},
       2,
       U("使い方: ") + scripts + QStringLiteral("quavero-cooperation.sh on|off"),
       QStringLiteral("usage: ") + scripts + QStringLiteral("quavero-cooperation.sh on|off")},
      {"no address at all",
       QStringLiteral("quavero-download.sh"),
       {},
       2,
       U("使い方: ") + scripts + U("quavero-download.sh アドレス"),
       QStringLiteral("usage: ") + scripts + QStringLiteral("quavero-download.sh ADDRESS")},
  };

  Start(program_);
  // The rows expect the answers of a running program, so no script is run before it is up.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result ja = run("ja_JP.UTF-8", c.script, c.arguments);
    EXPECT_EQ(ja.exitCode, c.exitCode);
    EXPECT_EQ(ja.err, c.japanese);
    const Result en = run("C.UTF-8", c.script, c.arguments);
    EXPECT_EQ(en.exitCode, c.exitCode);
    EXPECT_EQ(en.err, c.english);
  }

  // With the program gone and nothing on this bus to start it, the script says so first; the bus's own
  // words follow for whoever looks further.
  program_.terminate();
  // Wait for the process to be gone; a script run earlier could still reach the program while it
  // is closing.
  ASSERT_TRUE(program_.waitForFinished(30000));
  const Result ja = run("ja_JP.UTF-8", QStringLiteral("quavero-version.sh"), {});
  EXPECT_EQ(ja.exitCode, 1);
  EXPECT_TRUE(
      ja.err.startsWith(U("Quaveroを起動できなかったため、何も行いませんでした。\nError "
                          "org.freedesktop.DBus.Error.ServiceUnknown")))
      << ja.err.toStdString();
}

}  // namespace
