/*
 * Pins down how the preference globals behave: what Initialize puts in them and what the Get
 * functions derive from them. The tests read and write these globals directly, so a test that
 * needs start values relies on the fixture or calls Initialize itself. GetRealMaxPages also writes
 * back: an index that is too large is replaced in the stored value.
 */
#include "prefs/PrefsTestFixture.h"
#include "support/ServiceSettingsOverride.h"
#include "util/TextCodec.h"

using namespace modPrefs;

TEST_F(PrefsTest, InitializeSetsTheStartUpDefaults) {
  Initialize();
  EXPECT_EQ(system_version, 2554);
  EXPECT_EQ(system_environment, QStringLiteral("Linux"));
  EXPECT_EQ(view_font, App::DefaultFontModern());
  EXPECT_FALSE(view_font.isEmpty());
  EXPECT_EQ(view_fontSize, 12);
  EXPECT_EQ(view_toolbarIconKind, 1);
  EXPECT_FALSE(save_folder.isEmpty());
  EXPECT_EQ(search_maxPage, 4);
  EXPECT_EQ(other_lyricsReplacementRules, QStringLiteral("[]"));
  // No service is configured in the built-in settings.
  EXPECT_TRUE(x_zelvano_url.isEmpty());
  EXPECT_TRUE(x_if_key.isEmpty());
}

TEST_F(PrefsTest, ServiceValuesComeFromTheSettings) {
  {
    testsupport::ServiceSettingsOverride settings("[lyrics_web]\nhost=lyrics.example\n[keys]\nplayer_opener=aB3dE6\n");
    Initialize();
  }
  // The override's scope has closed by now, so Initialize must have stored the values already.
  // Only the host was configured; the scheme and the path are added to it.
  EXPECT_EQ(x_zelvano_url, QStringLiteral("https://lyrics.example/quavero/03/"));
  EXPECT_EQ(x_if_key, QStringLiteral("aB3dE6"));
}

TEST_F(PrefsTest, CharacterSetCodesGiveEncodingAndName) {
  struct Case {
    qint64 code;
    const char* encoding;
    const char* name;
    bool logged;
  };
  const Case cases[] = {{0, TextCodec::kShiftJIS, "Shift_JIS", false}, {1, TextCodec::kUTF8, "UTF-8", false},
                        {2, TextCodec::kEUCJP, "EUC-JP", false},       {3, TextCodec::kUTF8, "UTF-8", true},
                        {5, TextCodec::kUTF8, "UTF-8", true},          {-1, TextCodec::kUTF8, "UTF-8", true}};
  for (const Case& c : cases) {
    // The whole buffer is compared below, so the lines of the case before must go first.
    App::DebugEventBuffer.clear();
    QString name;
    EXPECT_STREQ(GetEncodeByPrefCode(c.code, name), c.encoding);
    EXPECT_EQ(name, QString::fromLatin1(c.name));
    const QStringList expectedLog{QStringLiteral("Error: Unexpected charset (%1); using UTF-8").arg(c.code)};
    EXPECT_EQ(App::DebugEventBuffer, c.logged ? expectedLog : QStringList()) << c.code;
  }
  // Code 0 is code page 932, with its own characters.
  QString name;
  EXPECT_EQ(TextCodec::Encode(U("①～"), GetEncodeByPrefCode(0, name)), QByteArray("\x87\x40\x81\x60"));
}

TEST_F(PrefsTest, PageSetupKeepsAnyBytesOnOneLine) {
  QByteArray setup(60, '\0');
  for (int i = 0; i < setup.size(); ++i) setup[i] = char(i * 37);
  setup[3] = '\t';
  setup[4] = '\n';
  SetPageSetup(setup);
  // Four characters stand for each three bytes, so 60 bytes give 80, with no line break added.
  EXPECT_EQ(system_pageSetup.size(), 80);
  EXPECT_FALSE(system_pageSetup.contains(QLatin1Char('\n')));
  EXPECT_EQ(GetPageSetup(), setup);
  SetPageSetup(QByteArray());
  EXPECT_TRUE(system_pageSetup.isEmpty());
  EXPECT_TRUE(GetPageSetup().isEmpty());
}

TEST_F(PrefsTest, ResultPagesFollowTheStoredIndex) {
  const std::pair<qint64, qint64> cases[] = {{0, 1}, {4, 5}, {9, 10}, {19, 20}, {20, 5}, {1000, 5}, {-1, 0}};
  for (const auto& [index, pages] : cases) {
    search_maxPage = index;
    EXPECT_EQ(GetRealMaxPages(), pages) << index;
    // Index n means n + 1 pages. From 20 up the stored index is reset to 4, so 1000 gives 5 pages;
    // -1 is left as it is and gives 0.
    EXPECT_EQ(search_maxPage, index >= 20 ? 4 : index);
  }
  search_maxPage = 20;
  GetRealMaxPages();
  EXPECT_EQ(GetRealMaxPages(), 5);
}

TEST_F(PrefsTest, LyricsColourIsInvertedForDarkAppearance) {
  EXPECT_EQ(GetViewFontColor(false), QColor(51, 51, 51));
  EXPECT_EQ(GetViewFontColor(true), QColor(204, 204, 204));
  view_fontColorR = 0;
  view_fontColorG = 128;
  view_fontColorB = 255;
  // Each channel is 255 minus the stored one: 0, 128, 255 turn into 255, 127, 0.
  EXPECT_EQ(GetViewFontColor(true), QColor(255, 127, 0));
}
