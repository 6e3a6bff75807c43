// Players installed for the desktop: which entries count, in which order a launch tries them, and
// starting one as a desktop does: through its entry's program line with its field codes and no shell, in
// a session of its own, its output away from the program's terminal, heard until it is let go of.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <tuple>

#include "platform/DesktopPlayers.h"
#include "support/ApplicationsFolder.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

namespace {

namespace DesktopPlayers = platform::DesktopPlayers;
using Outcome = DesktopPlayers::Launch::Outcome;

void WriteEntry(const QString& folder, const QString& name, const QString& lines) {
  QFile file(folder + u'/' + name + QStringLiteral(".desktop"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n" + lines.toUtf8());
}

TEST(DesktopPlayersTest, EntriesCountAsPlayersByWhatTheyDeclareAndTheUsersOwnComeFirst) {
  testsupport::ApplicationsFolder user;
  QTemporaryDir system;
  const QStringList previous = DesktopPlayers::OverrideFolders({user.Path(), system.path()});
  const struct {
    const char* name;
    bool user;
    const char* lines;
  } entries[] = {
      {"a-video", false, "Categories=AudioVideo;Player;Video;\n"},
      {"b-audio", false, "Categories=AudioVideo;Audio;Player;\n"},
      {"c-declared", false, "Implements=org.freedesktop.Application;org.mpris.MediaPlayer2;\n"},
      {"d-audio-of-the-user", true, "Categories=AudioVideo;Audio;Player;\n"},
      {"e-recorder", false, "Categories=AudioVideo;Audio;Recorder;\n"},
      {"f-hidden", false, "Categories=AudioVideo;Audio;Player;\nNoDisplay=true\n"},
      {"g-gone", false, "Categories=AudioVideo;Audio;Player;\nTryExec=/nonexistent/player\n"},
      // The user's entry of a system one's name takes its place, here to hide it.
      {"i-hidden-by-the-user", false, "Implements=org.mpris.MediaPlayer2;\n"},
      {"i-hidden-by-the-user", true, "Hidden=true\n"},
  };
  for (const auto& e : entries)
    WriteEntry(e.user ? user.Path() : system.path(), QString::fromLatin1(e.name), QString::fromLatin1(e.lines));
  EXPECT_EQ(DesktopPlayers::Installed(), QStringList({"c-declared", "d-audio-of-the-user", "b-audio", "a-video"}));
  DesktopPlayers::OverrideFolders(previous);
}

TEST(DesktopPlayersTest, ANameAPlayerReportsIsAFileNameNeverAPath) {
  for (const char* good : {"vlc", "org.mpris.Player-2", "io.github.quodlibet.QuodLibet", "mpv_1"})
    EXPECT_TRUE(DesktopPlayers::ValidName(QString::fromLatin1(good))) << good;
  for (const char* bad : {"", "../vlc", "a/b", ".hidden", "-x", "two words", "vlc.desktop\n", "名前"})
    EXPECT_FALSE(DesktopPlayers::ValidName(QString::fromUtf8(bad))) << bad;
  EXPECT_FALSE(DesktopPlayers::ValidName(QString(300, u'a')));
}

// The player last followed first, then the desktop's own application for audio, then the others as they
// rank; each once, only installed players, and never one that failed before.
TEST(DesktopPlayersTest, ALaunchTriesTheLastPlayerThenTheDesktopsOwnThenTheRest) {
  testsupport::ApplicationsFolder apps;
  for (const char* name : {"audacious", "mpv", "quodlibet"})
    apps.Write(QString::fromLatin1(name), QStringLiteral("Exec=true\nCategories=AudioVideo;Audio;Player;\n"));
  apps.Write(QStringLiteral("vlc"), QStringLiteral("Exec=true\nCategories=AudioVideo;Player;\n"));
  apps.Write(QStringLiteral("tageditor"),
             QStringLiteral("Exec=true\nCategories=AudioVideo;Audio;AudioVideoEditing;\n"));
  const auto names = [](const QList<DesktopPlayers::Entry>& entries) {
    QStringList out;
    for (const DesktopPlayers::Entry& e : entries) out << e.name;
    return out;
  };
  const struct {
    const char* what;
    QString last;
    QStringList defaults;
    QStringList excluded;
    QString expectedLast;
    QStringList expectedDefaults, expectedOthers;
  } rows[] = {
      {"nothing known", {}, {}, {}, {}, {}, {"audacious", "mpv", "quodlibet", "vlc"}},
      {"the desktop's own", {}, {"mpv", "vlc"}, {}, {}, {"mpv", "vlc"}, {"audacious", "quodlibet"}},
      {"the last one before it", "quodlibet", {"mpv"}, {}, "quodlibet", {"mpv"}, {"audacious", "vlc"}},
      {"the same one twice", "mpv", {"mpv"}, {}, "mpv", {}, {"audacious", "quodlibet", "vlc"}},
      {"a default that is no player",
       {},
       {"tageditor", "missing"},
       {},
       {},
       {},
       {"audacious", "mpv", "quodlibet", "vlc"}},
      {"failed ones left out", "mpv", {"vlc"}, {"mpv", "vlc"}, {}, {}, {"audacious", "quodlibet"}},
      {"a last one no longer installed", "gone", {}, {}, {}, {}, {"audacious", "mpv", "quodlibet", "vlc"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto previous = DesktopPlayers::OverrideDefaults(row.defaults);
    std::optional<DesktopPlayers::Candidates> found;
    DesktopPlayers::FindCandidates(row.last, row.excluded, QCoreApplication::instance(),
                                   [&](const DesktopPlayers::Candidates& c) { found = c; });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return found.has_value(); }));
    DesktopPlayers::OverrideDefaults(previous);
    EXPECT_EQ(found->last ? found->last->name : QString(), row.expectedLast);
    EXPECT_EQ(names(found->defaults), row.expectedDefaults);
    EXPECT_EQ(names(found->others), row.expectedOthers);
  }
}

// `ended`: what the player's end told, heard from its start on.
DesktopPlayers::Launch StartAndWait(const QString& name, std::optional<std::tuple<int, int, bool>>* ended = nullptr) {
  std::optional<DesktopPlayers::Launch> result;
  DesktopPlayers::Start(name, QCoreApplication::instance(), [&](const DesktopPlayers::Launch& launch) {
    result = launch;
    if (ended && launch.process)
      QObject::connect(launch.process, &platform::ApplicationProcess::Ended,
                       [ended](int code, int signal, bool leftBehind) {
                         *ended = {code, signal, leftBehind};
                       });
  });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return result.has_value(); }, 10000));
  return result.value_or(DesktopPlayers::Launch{});
}

// Started off the calling thread: its field codes are filled in (no file here: %U gives nothing) and its
// line is split as the entry's rules say, never read by a shell.
TEST(DesktopPlayersTest, StartRunsTheEntrysProgramWithoutAShell) {
  testsupport::ApplicationsFolder apps;
  QTemporaryDir out;
  // Read by a shell, this line would touch "asked" and "second".
  apps.Write("asked", "Exec=touch " + out.filePath("asked") + ";touch " + out.filePath("second") + " %U\n" +
                          "Categories=AudioVideo;Audio;Player;\n");
  apps.Write("broken", "Exec=/nonexistent/player\n");
  apps.Write("unreadable", "Exec=touch \"" + out.filePath("x") + "\n");

  DesktopPlayers::Launch launch = StartAndWait("asked");
  EXPECT_EQ(launch.outcome, Outcome::Launched);
  EXPECT_EQ(launch.entry.name, QStringLiteral("asked"));
  EXPECT_EQ(launch.entry.title, QStringLiteral("asked"));
  ASSERT_TRUE(launch.process);
  launch.process->LetGo();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(out.filePath("second")); }, 10000));
  EXPECT_TRUE(QFile::exists(out.filePath("asked;touch")));
  EXPECT_FALSE(QFile::exists(out.filePath("asked")));

  const struct {
    const char* name;
    Outcome outcome;
  } refused[] = {
      {"missing", Outcome::NoneInstalled},
      {"../asked", Outcome::NoneInstalled},  // a name that is a path is no entry's
      {"broken", Outcome::Failed},           // its program is not there
      {"unreadable", Outcome::Failed},       // its line does not split
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    launch = StartAndWait(QString::fromLatin1(r.name));
    EXPECT_EQ(launch.outcome, r.outcome);
    EXPECT_EQ(launch.process, nullptr);
    EXPECT_EQ(launch.outcome == Outcome::Failed, !launch.error.isEmpty()) << launch.error.toStdString();
  }
}

// What a desktop gives a program it starts: a session of its own, nothing on its input, its working
// folder (the entry's, else the home), the field codes of its entry, and its output away from the
// program's own: heard until the program lets it go, then only on its way to the journal or nowhere.
TEST(DesktopPlayersTest, APlayerStartsAsTheDesktopStartsItAndItsWordsStayOffTheTerminal) {
  testsupport::ApplicationsFolder apps;
  QTemporaryDir out;
  const QString report = out.filePath("report");
  apps.Write("player", QStringLiteral("Icon=player-icon\nPath=%1\nExec=sh -c \"echo LOUD; echo LOUDER >&2; "
                                      "cut -d' ' -f6 /proc/self/stat > %2.sid; readlink /proc/self/fd/0 > %2.in; "
                                      "pwd > %2.cwd; echo \\\\\"\\\\$@\\\\\" > %2.args; sleep 30\" sh %c %k %i %%\n")
                           .arg(out.path(), report));
  // The test's own error output is a file meanwhile: nothing the player writes may reach it.
  QTemporaryDir terminal;
  const QString terminalFile = terminal.filePath("stderr");
  const int saved = ::dup(2);
  const int file = ::open(QFile::encodeName(terminalFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  ::close(file);
  const DesktopPlayers::Launch launch = StartAndWait("player");
  ASSERT_EQ(launch.outcome, Outcome::Launched) << launch.error.toStdString();
  ASSERT_TRUE(launch.process);
  EXPECT_TRUE(launch.process->Running());
  EXPECT_TRUE(testsupport::WaitUntil([&] { return launch.process->Said().contains(u"LOUDER"); }, 10000));
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_EQ(launch.process->Said(), QStringLiteral("LOUD\nLOUDER"));
  QFile written(terminalFile);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_FALSE(written.readAll().contains("LOUD"));

  const auto read = [&](const char* suffix) {
    QFile f(report + QLatin1String(suffix));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(f).size() > 0; }, 10000)) << suffix;
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
  };
  EXPECT_NE(read(".sid").toLongLong(), qint64(::getsid(0)));
  EXPECT_EQ(read(".in"), QStringLiteral("/dev/null"));
  EXPECT_EQ(read(".cwd"), QDir(out.path()).canonicalPath());
  EXPECT_EQ(read(".args"), QStringLiteral("player %1 --icon player-icon %").arg(apps.Path() + "/player.desktop"));

  // Let go of, it runs on; nothing more of it is kept, and it is never stopped by the program.
  QPointer<platform::ApplicationProcess> process = launch.process;
  const qint64 pid = process->Pid();
  process->LetGo();
  QTest::qWait(100);
  EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
  ::kill(-static_cast<pid_t>(pid), SIGTERM);  // its session's group: it and what it started
  EXPECT_TRUE(testsupport::WaitUntil([&] { return process.isNull(); }, 10000));  // reaped, then gone
}

// A player that ends is told with how it ended and what it wrote, its last lines bounded and cleaned
// of a terminal's escapes; one that leaves a process of its own behind on its output has gone into the
// background and is not taken for ended.
TEST(DesktopPlayersTest, APlayerThatEndsIsToldWithItsLastWordsUnlessItLeftAProcessBehind) {
  testsupport::ApplicationsFolder apps;
  const struct {
    const char* name;
    const char* exec;
    int exitCode, signal;
    bool leftBehind;
    QString said;
  } rows[] = {
      {"refuses", "sh -c \"echo 'not as root. Sorry.' >&2; exit 1\"", 1, 0, false, "not as root. Sorry."},
      {"silent", "false", 1, 0, false, ""},
      {"crashes", "sh -c \"echo boom; kill -SEGV \\\\$\\\\$\"", 0, SIGSEGV, false, "boom"},
      {"chatty",
       "sh -c \"i=0; while [ \\\\$i -lt 400 ]; do printf '\\\\033[1;31mline %%s\\\\033[0m\\\\r\\\\n' \\\\$i; "
       "i=\\\\$((i+1)); done; exit 2\"",
       2, 0, false,
       "line 390\nline 391\nline 392\nline 393\nline 394\nline 395\nline 396\nline 397\nline 398\nline 399"},
      {"forks", "sh -c \"(sleep 3; echo late) & echo early\"", 0, 0, true, "early"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    apps.Write(QString::fromLatin1(row.name), QStringLiteral("Exec=") + QString::fromLatin1(row.exec) + u'\n');
    std::optional<std::tuple<int, int, bool>> ended;
    const DesktopPlayers::Launch launch = StartAndWait(QString::fromLatin1(row.name), &ended);
    ASSERT_EQ(launch.outcome, Outcome::Launched) << launch.error.toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ended.has_value(); }, 10000));
    EXPECT_EQ(std::get<0>(*ended), row.exitCode);
    EXPECT_EQ(std::get<1>(*ended), row.signal);
    EXPECT_EQ(std::get<2>(*ended), row.leftBehind);
    EXPECT_EQ(launch.process->Said(), row.said);
    launch.process->LetGo();
  }
}

}  // namespace
