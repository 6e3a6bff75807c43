// The box that tells of a track whose file's own structure keeps lyrics out, as the real message box
// shows it in the user's language, kept under the build tree's test-output/player for a person to look at.

#include "PlayerTest.h"
#include "app/Translations.h"
#include "support/BoxPicture.h"

namespace {

TEST_F(PlayerTest, TheBoxOfAFileWhoseStructureIsDamaged) {
  ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  const testsupport::audio::ShapedFile file = testsupport::audio::Shaped(testsupport::audio::Shape::FlacUnparsable);
  const QString url =
      QUrl::fromLocalFile(testsupport::audio::WriteFile(dir_.path(), "song.flac", file.bytes)).toString();
  testsupport::FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track(U(u8"夜の歌"), "Singer", url));
  modPrefs::itunes_confirmBeforeApplying = false;
  testsupport::BoxPicture box(QStringLiteral("player"), QStringLiteral("file-structure-damaged.png"));
  Poll();
  EXPECT_EQ(modiTunes::SetLyrics(U(u8"新しい歌"), "Title", "Artist", true), U(u8"歌詞を設定できませんでした"));
  EXPECT_EQ(box.Text(),
            U(u8"《夜の歌》には歌詞が設定できません。\n\n曲のファイルの構造が壊れているため、読み込めません。\n42 "
              u8"バイト目のFLACのコメントブロックは 40 バイトと宣言されていますが、中身の長さと一致しません。"));
  EXPECT_TRUE(testsupport::audio::ReadFile(QUrl(url).toLocalFile()) == file.bytes);
  Translations::Remove();
}

}  // namespace
