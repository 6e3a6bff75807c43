// What keeps lyrics out of a track's file is said in the user's language: on a Japanese desktop the detail
// the box and the status line give is Japanese, the block, tag or field it names included.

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

}  // namespace
