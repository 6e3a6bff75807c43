// The boxes that tell of a player that did not come, as the real message box shows them, kept under the
// build tree's test-output/player for a person to look at.

#include "PlayerTest.h"
#include "support/BoxPicture.h"

namespace {

TEST_F(PlayerTest, TheBoxesOfAPlayerThatDidNotCome) {
  // Each row pairs a call that raises one box with the whole text expected in it, so a changed
  // wording or line break fails the row.
  const struct {
    const char* picture;
    std::function<void()> tell;
    QString text;
  } boxes[] = {
      {"player-quit-as-it-started.png",
       [] {
         // The 1 comes back in the text as 終了コード 1, the player's output is quoted with its own
         // line breaks, and the last name is the player announced as started instead.
         modMsg::PlayerQuitAtStart(QStringLiteral("VLC media player"),
                                   QStringLiteral("VLC is not supposed to be run as root. Sorry.\nIf you need to use "
                                                  "real-time priorities and/or privileged TCP ports\nyou can use "
                                                  "vlc-wrapper (make sure it is Set-UID root and\ncannot be run by "
                                                  "non-trusted users first)."),
                                   1, 0, QStringLiteral("mpv Media Player"));
       },
       U(u8"VLC media playerは起動してすぐに終了しました（終了コード 1）。\nVLC media playerの出力：\nVLC is not "
         u8"supposed to be run as root. Sorry.\nIf you need to use real-time priorities and/or privileged TCP "
         u8"ports\nyou can use vlc-wrapper (make sure it is Set-UID root and\ncannot be run by non-trusted users "
         u8"first).\n\n代わりにmpv Media Playerを起動します。")},
      {"player-speaks-no-mpris.png",
       [] {
         // The package name comes back in the sentence that says what to install.
         modMsg::PlayerSpeaksNoMpris(QStringLiteral("mpv Media Player"), QStringLiteral("mpv-mpris"), QString(),
                                     QString());
       },
       U(u8"mpv Media Playerは起動していますが、MPRISに対応していないため連携できません。\nmpv Media "
         u8"PlayerをMPRISに対応させるには、パッケージ“mpv-mpris”をインストールしてください。")},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.picture);
    // The picture object is made before the box is raised and goes at the end of the round, so no
    // box shares one with the box before it.
    testsupport::BoxPicture picture(QStringLiteral("player"), QString::fromLatin1(box.picture));
    box.tell();
    EXPECT_EQ(picture.Text(), box.text);
  }
}

}  // namespace
