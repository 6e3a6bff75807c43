// The smaller pieces of the shell: the debug log, the launch switches, the file types and the pictures
// and sounds the program carries.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "app/App.h"
#include "platform/QVFileTypes.h"
#include "prefs/modPrefs.h"
#include "resources/BundleResources.h"
#include "support/QtGTest.h"
#include "util/modVersion.h"

namespace {

// Three entries are sent, two with the debug tools off and one with them on. The buffer has to
// hold all three in order, the window just the last.
TEST(DebugEventTest, EveryEntryReachesTheBufferAndTheWindowOnlyWithTheDebugTools) {
  App::DebugEventBuffer.clear();
  QStringList window;
  // The sink receives kind and message separately. Joining them with a bar here keeps its record
  // distinct from the buffer's "kind: message" form.
  App::DebugWindowSink = [&](const QString& kind, const QString& message) { window.append(kind + u'|' + message); };
  modVersion::FinalRelease = true;
  modPrefs::other_useDebugTools = false;
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("VersionChecker: Empty data"));
  // An entry with neither kind nor message is still kept, as the bare separator ": ".
  App::DebugEvent(QString(), QString());
  modPrefs::other_useDebugTools = true;
  App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("two\nlines"));
  modPrefs::other_useDebugTools = false;
  // The sink captures the local list by reference, so it has to be unset before this test returns.
  App::DebugWindowSink = nullptr;
  EXPECT_EQ(App::DebugEventBuffer, (QStringList{QStringLiteral("Error: VersionChecker: Empty data"),
                                                QStringLiteral(": "), QStringLiteral("Checkpoint: two\nlines")}));
  EXPECT_EQ(window, QStringList{QStringLiteral("Checkpoint|two\nlines")});
}

// The first element of the list is taken as the program's name, which is why every list of
// switches here begins with one.
TEST(LaunchKeysTest, TheSwitchesStandForTheKeys) {
  const LaunchKeys none = LaunchKeys::FromArguments({QStringLiteral("quavero")});
  EXPECT_FALSE(none.AltDown());
  EXPECT_FALSE(none.ShiftDown());
  const LaunchKeys both = LaunchKeys::FromArguments(
      {QStringLiteral("quavero"), QStringLiteral("--no-proxy"), QStringLiteral("--reset-preferences")});
  EXPECT_TRUE(both.AltDown());
  EXPECT_TRUE(both.ShiftDown());
  // The program's own name is no switch.
  EXPECT_FALSE(LaunchKeys::FromArguments({QStringLiteral("--no-proxy")}).ShiftDown());
}

TEST(FileTypesTest, ThreeTypesBuiltOnce) {
  _InitFileTypes();
  const FileType* text = QVFileTypes::TypeTextFile();
  ASSERT_NE(text, nullptr);
  // A second call has to leave the existing objects in place, so that pointers handed out earlier
  // stay valid; the next line compares the addresses.
  _InitFileTypes();
  EXPECT_EQ(QVFileTypes::TypeTextFile(), text);
  EXPECT_EQ(text->Name, U(u8"テキストファイル"));
  EXPECT_EQ(text->Extensions, QStringLiteral(".txt"));
  // The filter is put together from the name and the extensions, each extension gaining a star:
  // ".txt" becomes "(*.txt)".
  EXPECT_EQ(text->Filter(), U(u8"テキストファイル (*.txt)"));
  EXPECT_EQ(QVFileTypes::TypeHTMLFile()->Filter(), U(u8"HTML ファイル (*.htm *.html)"));
  EXPECT_EQ(QVFileTypes::TypeMP3File()->ToString(), U(u8"MP3 ファイル"));
  EXPECT_EQ(QVFileTypes::TypeMP3File()->MacType, QStringLiteral("MPG3"));
  EXPECT_TRUE(QVFileTypes::TypeHTMLFile()->Imported);
}

TEST(BundleResourcesTest, PicturesAreDrawnOnceAtTheirSizes) {
  const QPixmap icon = Quavero256();
  ASSERT_FALSE(icon.isNull());
  // The size is measured after dividing by the pixel ratio, so a picture of 512 pixels at ratio 2
  // also counts as 256.
  EXPECT_EQ(icon.deviceIndependentSize().toSize(), QSize(256, 256));
  // Equal cache keys mean that both pixmaps share the same pixel data, so the second call did not
  // draw again.
  EXPECT_EQ(Quavero256().cacheKey(), icon.cacheKey());
  EXPECT_EQ(Quavero48().deviceIndependentSize().toSize(), QSize(48, 48));
  EXPECT_EQ(MusicIcon16().deviceIndependentSize().toSize(), QSize(16, 16));
  for (const QPixmap& p : {Quavero128(), ControlRight(), ControlLeft()}) EXPECT_FALSE(p.isNull());
  EXPECT_FALSE(ProgramIcon().isNull());
}

TEST(BundleResourcesTest, ASoundIsLookedForOncePerRun) {
  QTemporaryDir folder;
  App::ResourcesFolderOverride = folder.path();
  // The folder is still empty, so this first lookup fails, and the failure is what gets
  // remembered. It has to come before the copy below.
  EXPECT_EQ(download_complete_sound(), nullptr);
  // Added afterwards, it stays missing for the rest of the run.
  QFile::copy(QStringLiteral(QV_SOURCE_DIR "/src/resources/sounds/download_complete_sound.wav"),
              folder.filePath(QStringLiteral("download_complete_sound.wav")));
  EXPECT_EQ(download_complete_sound(), nullptr);

  // The other sound is used from here on, because the miss of the first one lasts for the whole
  // process.
  App::ResourcesFolderOverride = QStringLiteral(QV_SOURCE_DIR "/src/resources/sounds");
  QVSound* sound = search_complete_sound();
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->Path().endsWith(QStringLiteral("/search_complete_sound.wav")));
  EXPECT_EQ(search_complete_sound(), sound);
  App::ResourcesFolderOverride.clear();
}

// The player comes from the sound module, loaded at the first sound; it belongs to the application and
// plays each time again.
TEST(BundleResourcesTest, ASoundPlaysThroughTheSoundModule) {
  // Finds the players among the application's direct children by class name, so the test needs no
  // header of the sound module.
  const auto players = [] {
    QList<QObject*> found;
    for (QObject* o : QCoreApplication::instance()->children())
      if (qstrcmp(o->metaObject()->className(), "QSoundEffect") == 0) found << o;
    return found;
  };
  // Counted first, since players left by earlier sounds in the same process would otherwise spoil
  // the comparison.
  const qsizetype before = players().size();
  App::ResourcesFolderOverride = QStringLiteral(QV_SOURCE_DIR "/src/resources/sounds");
  QVSound* sound = search_complete_sound();
  ASSERT_NE(sound, nullptr);
  sound->Play();
  sound->Play();
  const QList<QObject*> after = players();
  // Two plays add exactly one player, so the second play reuses the first one's.
  ASSERT_EQ(after.size(), before + 1);
  // Children are listed in the order they were added, so the last is the new player. Its source is
  // read by property name, as its type is not known here.
  EXPECT_EQ(after.last()->property("source").toUrl(), QUrl::fromLocalFile(sound->Path()));
  App::ResourcesFolderOverride.clear();
}

}  // namespace
