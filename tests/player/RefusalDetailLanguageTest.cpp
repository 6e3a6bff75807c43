// What keeps lyrics out of a track's file is said in the user's language: on a Japanese desktop the detail
// the box and the status line give is Japanese, the block, tag or field it names included.

#include <QDirIterator>
#include <QRegularExpression>

#include "PlayerTest.h"
#include "app/Translations.h"

namespace {

TEST_F(PlayerTest, TheDetailOfARefusedFileIsInTheUsersLanguage) {
  ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  using testsupport::audio::Shape;
  const struct {
    Shape shape;
    QString detail;  // what the box's explanation ends with
  } rows[] = {
      {Shape::Mp3ApeFooterShort, U(u8"ファイル末尾のAPEタグのフッターが、")},
      {Shape::FlacUnparsable, U(u8"バイト目のFLACのコメントブロックは 40 バイトと宣言されていますが")},
      {Shape::Id3v22, U(u8"ID3v2.2タグに、後の版で表せないフレームがあります：CRM")},
  };
  testsupport::FakeMprisPlayer player(bus_);
  modPrefs::itunes_confirmBeforeApplying = false;
  for (const auto& row : rows) {
    const testsupport::audio::ShapedFile file = testsupport::audio::Shaped(row.shape);
    SCOPED_TRACE(file.name);
    const QString path = testsupport::audio::WriteFile(dir_.path(), QString::fromLatin1(file.fileName), file.bytes);
    player.SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", QUrl::fromLocalFile(path).toString()));
    Poll();
    dialogs_.Expect(U(u8"《夜の歌》には歌詞が設定できません。"), QStringLiteral("OK"));
    EXPECT_EQ(modiTunes::SetLyrics(U(u8"新しい歌"), "Title", "Artist", true), U(u8"歌詞を設定できませんでした"));
    ASSERT_FALSE(dialogs_.Shown().isEmpty());
    const QString said = dialogs_.Shown().last().Text();
    EXPECT_TRUE(said.contains(row.detail)) << said.toStdString();
    // No English word in the Japanese sentence: only the formats' own names (APE, FLAC, ID3v2.2, CRM).
    EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("[a-z]{3,}")))) << said.toStdString();
    EXPECT_TRUE(testsupport::audio::ReadFile(path) == file.bytes);
  }
  Translations::Remove();
}

// Every text the track-file layer tells the user (its details, and the names of blocks, objects and fields
// they hold) has its Japanese in the table the program installs: none stays English in a Japanese sentence.
TEST(RefusalDetailTest, EveryDetailOfTheTrackFileLayerHasItsJapaneseText) {
  ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  const QRegularExpression context(QStringLiteral(R"re(translate\("([^"]+)")re"));
  const QRegularExpression text(
      QStringLiteral(R"re(\b(?:Tr|Why|fail|QT_TRANSLATE_NOOP)\((?:"[^"]+",\s*)?((?:\s*"(?:[^"\\]|\\.)*")+))re"));
  const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
  QStringList found;
  for (QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/src/trackfile"), {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString source = QString::fromUtf8(testsupport::audio::ReadFile(it.next()));
    const QRegularExpressionMatch owner = context.match(source);
    if (!owner.hasMatch()) continue;
    for (auto m = text.globalMatch(source); m.hasNext();) {
      QString english;
      for (auto p = piece.globalMatch(m.next().captured(1)); p.hasNext();) english += p.next().captured(1);
      english.replace(QStringLiteral("\\\""), QStringLiteral("\""));
      found << english;
      EXPECT_NE(QCoreApplication::translate(owner.captured(1).toUtf8().constData(), english.toUtf8().constData()),
                english)
          << owner.captured(1).toStdString() << ": " << english.toStdString();
    }
  }
  // The texts were found where they are: those of a tag's frames and of a FLAC block's kind among them.
  EXPECT_TRUE(found.contains(QStringLiteral("unreadable ID3v2 tag")) && found.contains(QStringLiteral("application")));
  Translations::Remove();
}

}  // namespace
