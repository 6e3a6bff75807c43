// Players installed for the desktop: which entries count, in which order they are tried, and starting one
// as the desktop does, through its entry's program line with its field codes and no shell.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "platform/DesktopPlayers.h"
#include "support/ApplicationsFolder.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

namespace {

namespace DesktopPlayers = platform::DesktopPlayers;
using Outcome = DesktopPlayers::Launch::Outcome;

TEST(DesktopPlayersTest, EntriesCountAsPlayersByWhatTheyDeclareAndTheUsersOwnComeFirst) {
  testsupport::ApplicationsFolder user;
  QTemporaryDir system;
  const QStringList previous = DesktopPlayers::OverrideFolders({user.Path(), system.path()});
  const auto write = [](const QString& folder, const QString& name, const QString& lines) {
    QFile file(folder + u'/' + name + QStringLiteral(".desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n" + lines.toUtf8());
  };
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
    write(e.user ? user.Path() : system.path(), QString::fromLatin1(e.name), QString::fromLatin1(e.lines));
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

// Started off the calling thread: the entry asked for, else the first installed one; its field codes
// are filled in (no file here: %U gives nothing) and its line is split as the entry's rules say, never
// read by a shell.
TEST(DesktopPlayersTest, StartRunsTheEntrysProgramWithoutAShell) {
  testsupport::ApplicationsFolder apps;
  QTemporaryDir out;
  const auto exec = [&](const QString& files) { return QStringLiteral("Exec=touch %1 %U\n").arg(files); };
  // Read by a shell, this line would touch "asked" and "second".
  apps.Write("asked", exec(out.filePath("asked") + ";touch " + out.filePath("second")) +
                          "Categories=AudioVideo;Audio;Player;\n");
  apps.Write("declared", exec(out.filePath("declared")) + "Implements=org.mpris.MediaPlayer2;\n");
  apps.Write("broken", "Exec=/nonexistent/player\n");

  const auto start = [](const QString& preferred, bool anyInstalled) {
    std::optional<DesktopPlayers::Launch> result;
    DesktopPlayers::Start(preferred, anyInstalled, QCoreApplication::instance(),
                          [&](const DesktopPlayers::Launch& launch) { result = launch; });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return result.has_value(); }, 10000));
    return result.value_or(DesktopPlayers::Launch{});
  };
  DesktopPlayers::Launch launch = start("asked", false);
  EXPECT_EQ(launch.outcome, Outcome::Launched);
  EXPECT_EQ(launch.entry, QStringLiteral("asked"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(out.filePath("second")); }, 10000));
  EXPECT_TRUE(QFile::exists(out.filePath("asked;touch")));
  EXPECT_FALSE(QFile::exists(out.filePath("asked")));
  EXPECT_FALSE(QFile::exists(out.filePath("declared")));

  // Not installed: nothing, unless any installed player will do.
  EXPECT_EQ(start("missing", false).outcome, Outcome::NoneInstalled);
  launch = start("missing", true);
  EXPECT_EQ(launch.entry, QStringLiteral("declared"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(out.filePath("declared")); }, 10000));
  // A name that is a path is no entry's.
  EXPECT_EQ(start("../" + QFileInfo(apps.Path()).fileName() + "/asked", false).outcome, Outcome::NoneInstalled);
  // An entry whose program is not there cannot be run.
  launch = start("broken", false);
  EXPECT_EQ(launch.outcome, Outcome::Failed);
  EXPECT_FALSE(launch.error.isEmpty());
}

}  // namespace
