// Saving lyrics files and writing iPod notes: names, folders, existing files, encodings and every
// refusal, with names from downloaded text kept inside their folder.

#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "DriverTest.h"
#include "support/FolderOpener.h"
#include "util/TextCodec.h"

namespace {

using testsupport::FolderOpener;

// A file that cannot be opened reads as "<missing>", so a failed comparison tells it apart from a
// file that exists but is empty.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, so a test may call this right after removing the save folder.
// A failed ASSERT leaves only this helper; the calling test goes on.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class SaveTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    QDir().mkpath(modPrefs::save_folder);
  }
  // Fills the window's own lyrics data in place. Title and artist feed the file name templates,
  // and ShowLyrics then puts the text on display, which is what gets saved.
  void Show(const QString& title, const QString& artist, const QString& lyrics = QStringLiteral("la la")) {
    Lyrics& r = *window_->MainLyrics()->LyricsData;
    r.Title = title;
    r.Artist = artist;
    r.Credit = QStringLiteral("作詞　誰か");
    r.LyricsText = lyrics;
    r.Source = QStringLiteral("Site");
    r.Ready = true;
    window_->MainLyrics()->ShowLyrics();
  }
  QString Saved(const QString& name) const { return QDir(modPrefs::save_folder).filePath(name); }
  // Lists folders and hidden entries too, so a comparison with the whole list also catches stray
  // files.
  QStringList SavedNames() const {
    return QDir(modPrefs::save_folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
  }
};

TEST_F(SaveTest, NamesFromTheTemplates) {
  struct Case {
    QString title, artist, nameFormat, expected;
  };
  const QString longTitle = QString(100, QChar(0x6B4C));  // 300 bytes in UTF-8
  // In turn: characters not allowed in names become "_"; a blank name becomes "Untitled"; [credit]
  // is not filled in for names, although Show sets a credit; ".." never becomes a name; control
  // characters are dropped; a long name is cut between characters. For the last, 83 × 3 + 4 = 253
  // bytes, while 84 characters would give 256, over the 255 checked below.
  const QList<Case> cases{
      {QStringLiteral("C?"), QStringLiteral("A/B"), QStringLiteral("[artist] - [title]"),
       QStringLiteral("A_B - C_.txt")},
      {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("  \t "), QStringLiteral("Untitled.txt")},
      {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("[credit] [title]"), QStringLiteral("[credit] x.txt")},
      {QStringLiteral(".."), QString(), QStringLiteral("[title]"), QStringLiteral("Untitled.txt")},
      {QStringLiteral("a\x01\tb\nc"), QString(), QStringLiteral("[title]"), QStringLiteral("abc.txt")},
      {longTitle, QString(), QStringLiteral("[title]"), longTitle.left(83) + QStringLiteral(".txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    // Starting each case with an empty folder keeps the list down to the one new file and avoids
    // the question about overwriting.
    QDir(modPrefs::save_folder).removeRecursively();
    QDir().mkpath(modPrefs::save_folder);
    modPrefs::save_nameFormat = c.nameFormat;
    Show(c.title, c.artist);
    window_->DoSave(false);
    EXPECT_EQ(window_->StatusLine(), U(u8"保存しました"));
    EXPECT_EQ(SavedNames(), QStringList{c.expected});
    EXPECT_LE(c.expected.toUtf8().size(), 255);
  }
  // The content is the text on display, in UTF-8 by default.
  EXPECT_EQ(QString::fromUtf8(Read(Saved(SavedNames().value(0)))), ViewText());
}

TEST_F(SaveTest, ArtistFoldersStayInsideTheSaveFolder) {
  modPrefs::save_createArtistFolders = true;
  // An empty artist gets a folder as well: every round must leave exactly one folder holding
  // exactly one file.
  for (const QString& artist : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../../evil"), QString()}) {
    SCOPED_TRACE(artist.toStdString());
    QDir(modPrefs::save_folder).removeRecursively();
    QDir().mkpath(modPrefs::save_folder);
    Show(QStringLiteral("Song"), artist);
    window_->DoSave(false);
    EXPECT_EQ(window_->StatusLine(), U(u8"保存しました"));
    const QStringList folders = SavedNames();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(QFileInfo(Saved(folders[0])).isDir());
    EXPECT_EQ(QDir(Saved(folders[0])).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
  // An artist of ".." used as it stands would have put the song here, beside the save folder.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{QStringLiteral("saved")});

  // A file where the artist's folder should be.
  QDir(modPrefs::save_folder).removeRecursively();
  // Write also brings back the save folder removed just above, so only the artist's folder can
  // fail.
  Write(Saved(QStringLiteral("Band")), "file");
  Show(QStringLiteral("Song"), QStringLiteral("Band"));
  dialogs_.Expect(U(u8"アーティスト別のフォルダを作成できませんでした。"));
  window_->DoSave(false);
  EXPECT_TRUE(dialogs_.Shown().last().message.contains(U(u8"既に“Band”というファイルが存在しています。")));
}

TEST_F(SaveTest, AnExistingFileIsAskedAboutSkippedOrShown) {
  Show(QStringLiteral("Song"), QStringLiteral("Band"));
  const QString target = Saved(QStringLiteral("Band - Song.txt"));
  Write(target, "old");

  // The second argument is the button the test presses. Declining keeps the old content and leaves
  // the status line empty.
  dialogs_.Expect(U(u8"ファイルが既に存在しています。上書きしますか？"), U(u8"上書きしない"));
  window_->DoSave(false);
  EXPECT_EQ(dialogs_.Shown().last().explanation, QDir::toNativeSeparators(target));
  EXPECT_EQ(Read(target), QByteArray("old"));
  EXPECT_EQ(window_->StatusLine(), QString());

  // With 2 the existing file is left alone without a question, and only the status line tells the
  // user.
  modPrefs::save_overwrite = 2;
  window_->DoSave(false);
  EXPECT_EQ(window_->StatusLine(), U(u8"ファイルが既に存在します"));

  // Shift shows the file instead, whatever the preference says.
  FolderOpener opener;
  // 1 means overwrite without asking, so the file keeping "old" below shows that Shift wins. The
  // same preference replaces it once Shift is released.
  modPrefs::save_overwrite = 1;
  modifiers_ = Qt::ShiftModifier;
  window_->DoSave(false);
  EXPECT_EQ(window_->StatusLine(), U(u8"ファイルの場所を表示しました"));
  EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(modPrefs::save_folder)});
  EXPECT_EQ(Read(target), QByteArray("old"));

  modifiers_ = Qt::NoModifier;
  window_->DoSave(false);
  EXPECT_EQ(Read(target), ViewText().toUtf8());
}

TEST_F(SaveTest, SaveAsAsksForThePlaceAndStillAsksBeforeOverwriting) {
  // Artist folders are switched on to show that Save As ignores them, both in the folder it
  // suggests and in what it writes.
  modPrefs::save_createArtistFolders = true;
  Show(QStringLiteral("Song"), QStringLiteral("Band"));
  window_->DoSave(true);  // cancelled
  ASSERT_EQ(devices_.saveRequests.size(), 1);
  // This refers into the recorded requests, so it is read before the next DoSave can change them.
  const SaveDialogRequest& r = devices_.saveRequests[0];
  EXPECT_EQ(r.title, U(u8"歌詞の保存"));
  EXPECT_EQ(r.prompt, U(u8"歌詞データの保存先を指定してください："));
  EXPECT_EQ(r.suggestedName, QStringLiteral("Band - Song.txt"));
  EXPECT_EQ(r.initialFolder, modPrefs::save_folder);
  EXPECT_EQ(r.fileTypeName, U(u8"テキストファイル"));
  EXPECT_TRUE(SavedNames().isEmpty());

  const QString chosen = dir_.filePath(QStringLiteral("chosen.txt"));
  Write(chosen, "old");
  devices_.saveAnswer = chosen;
  dialogs_.Expect(U(u8"上書きしますか"), U(u8"上書きする"));
  window_->DoSave(true);
  EXPECT_EQ(Read(chosen), ViewText().toUtf8());
  EXPECT_TRUE(SavedNames().isEmpty());  // no artist folder on this path
}

TEST_F(SaveTest, RefusalsAndEncodings) {
  dialogs_.Expect(U(u8"保存する歌詞がありません。"));
  window_->DoSave(false);  // nothing on display

  Show(QStringLiteral("Song"), QStringLiteral("Band"), U(u8"歌う～"));
  // An empty template renders to nothing, which is refused like having no lyrics at all. The
  // template set afterwards holds only the lyrics, so the files below can be compared byte for
  // byte.
  modPrefs::save_format = QString();
  dialogs_.Expect(U(u8"保存する歌詞がありません。"));
  window_->DoSave(false);
  modPrefs::save_format = QStringLiteral("[lyrics]");

  const QString folder = modPrefs::save_folder;
  modPrefs::save_folder = QString();
  dialogs_.Expect(U(u8"保存先のフォルダが指定されていません。"));
  window_->DoSave(false);
  // A relative path is refused rather than resolved against the current directory.
  modPrefs::save_folder = QStringLiteral("relative/folder");
  dialogs_.Expect(U(u8"指定された保存先にアクセスできませんでした。"));
  window_->DoSave(false);
  EXPECT_TRUE(dialogs_.Shown().last().message.contains(U(u8"保存先に指定されたフォルダ relative/folder は無効です。")));
  modPrefs::save_folder = folder;

  // Each round writes the same file name, hence overwriting without a question.
  for (const qint64 code : {0, 2, 9}) {
    modPrefs::save_encoding = code;
    modPrefs::save_overwrite = 1;
    window_->DoSave(false);
    QString name;
    const QByteArray expected = TextCodec::Encode(U(u8"歌う～"), modPrefs::GetEncodeByPrefCode(code, name));
    EXPECT_EQ(Read(Saved(QStringLiteral("Band - Song.txt"))), expected) << code;
  }
  // The file left by the last round, code 9: an unknown code falls back to UTF-8 and logs it.
  // Comparing with toUtf8 keeps this check independent of the lookup used in the loop.
  EXPECT_EQ(Read(Saved(QStringLiteral("Band - Song.txt"))), U(u8"歌う～").toUtf8());
  EXPECT_TRUE(App::DebugEventBuffer.contains(QStringLiteral("Error: Unexpected charset (9); using UTF-8")));
  EXPECT_EQ(dialogs_.Pending(), 0);
}

// Inherits Show and the save folder, and adds a notes folder beside it.
class NotesTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    modPrefs::ipod_folder = dir_.filePath(QStringLiteral("Notes"));
    QDir().mkpath(modPrefs::ipod_folder);
  }
  QString Note(const QString& relative) const { return QDir(modPrefs::ipod_folder).filePath(relative); }
};

TEST_F(NotesTest, TheDefaultNoteLinksToTheSong) {
  Show(QStringLiteral("R&B 100%: a/b"), QStringLiteral("X&Y"));
  window_->DoiPod();
  EXPECT_EQ(window_->StatusLine(), U(u8"iPodに保存しました"));
  // The note's name has no extension. ":" and "/" become "_", while "&" and "%" stay as they are.
  const QString text = QString::fromUtf8(Read(Note(QStringLiteral("X&Y/R&B 100%_ a_b"))));
  // Inside the links "&" becomes %26 and "%" becomes %25, since a bare "&" separates the fields.
  // Escaping "&" before "%" would turn %26 into %2526. The visible title stays unescaped, and the
  // second link leaves out the artist.
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("<A HREF=\"song=R%26B 100%25: a/b&artist=X%26Y&NowPlaying=false\">R&B 100%: a/b</A> "
                     "<A HREF=\"song=R%26B 100%25: a/b\">*</A>\n\n")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nla la")));

  Show(QString(), QStringLiteral("X&Y"));
  window_->DoiPod();
  EXPECT_TRUE(QFile::exists(Note(QStringLiteral("X&Y/Untitled"))));
}

TEST_F(NotesTest, RefusalsAndExistingNotes) {
  Show(QStringLiteral("Song"), QStringLiteral("Band"));
  const QString folder = modPrefs::ipod_folder;
  modPrefs::ipod_folder = QString();
  dialogs_.Expect(U(u8"iPodのメモフォルダが指定されていません。"));
  window_->DoiPod();
  EXPECT_TRUE(dialogs_.Shown().last().message.contains(U(u8"Musicとの連携を使用してください。")));

  modPrefs::ipod_folder = QStringLiteral("relative");
  dialogs_.Expect(U(u8"指定されたiPodの保存先にアクセスできませんでした。"));
  window_->DoiPod();
  EXPECT_TRUE(dialogs_.Shown().last().message.endsWith(QStringLiteral("\n\nrelative") + U(u8"は無効です。")));
  modPrefs::ipod_folder = folder;

  // Without artist folders the note lies directly in the notes folder, where the old file is put.
  modPrefs::ipod_createArtistFolders = false;
  Write(Note(QStringLiteral("Song")), "old");
  // 2 skips and 0 asks, as for saved files, but Shift does not open the folder here.
  modPrefs::ipod_overwrite = 2;
  modifiers_ = Qt::ShiftModifier;  // plays no part here
  window_->DoiPod();
  EXPECT_EQ(window_->StatusLine(), U(u8"iPod内にファイルが既に存在します"));
  modPrefs::ipod_overwrite = 0;
  dialogs_.Expect(U(u8"iPod内にファイルが既に存在しています。上書きしますか？"), U(u8"上書きしない"));
  window_->DoiPod();
  EXPECT_EQ(Read(Note(QStringLiteral("Song"))), QByteArray("old"));
  EXPECT_EQ(dialogs_.Pending(), 0);
}

TEST_F(NotesTest, AReadOnlyNotesFolderFailsBeforeAnyArtistFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Show(QStringLiteral("Song"), QStringLiteral("Band"));
  // The folder can still be listed and entered, so only writing fails.
  QFile::setPermissions(modPrefs::ipod_folder, QFile::ReadOwner | QFile::ExeOwner);
  dialogs_.Expect(U(u8"指定されたiPodの保存先に書き込みできませんでした。"));
  window_->DoiPod();
  // The write check has to come before the artist's folder is made, and the message must be about
  // the notes folder itself.
  EXPECT_FALSE(QFile::exists(Note(QStringLiteral("Band"))));
  // Write permission is given back so that the temporary folder can be cleaned up. The checks
  // above are EXPECTs, so a failure among them still reaches this line.
  QFile::setPermissions(modPrefs::ipod_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
