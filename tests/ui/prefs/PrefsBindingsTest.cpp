// Every preference the window binds: shown when the window opens, stored by OK, written to the
// preferences file when the program quits, and left alone by Cancel.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "platform/CredentialStore.h"
#include "platform/KeychainCredentialStore.h"
#include "support/PrivateBus.h"
#include "ui/prefs/PrefsWindowFixture.h"
#include "util/NilObjectException.h"

using namespace prefstest;

namespace {

struct Binding {
  const char* key;
  const char* stored;  // put into the store before the window opens, in the file's notation
  const char* typed;   // what the user leaves in the control before OK
};

// In walk order, except where a control's change reaches another one.
const Binding kBindings[] = {
    {"view_font", " Noto Serif CJK JP ", "Noto Sans Mono CJK JP"},
    {"view_fontSize", "13", "14"},
    {"view_centering", "False", "True"},
    {"view_fontColorR", "255", "10"},
    {"view_fontColorG", "128", "20"},
    {"view_fontColorB", "0", "30"},
    {"view_toolbarVisible", "False", "True"},
    {"save_folder", "/tmp/歌詞 フォルダ", "/srv/lyrics"},
    {"save_nameFormat", " [title] ", "[artist]"},
    {"save_format", "", "[lyrics]"},
    {"save_asHtml", "True", "False"},
    {"save_htmlTemplate", "/srv/template.html", "/srv/other.html"},
    {"save_encoding", "2", "0"},
    {"save_overwrite", "2", "1"},
    {"save_autoExec", "True", "False"},
    {"save_createArtistFolders", "True", "False"},
    {"print_marginTop", "-3", "20"},
    {"print_marginBottom", "0", "21"},
    {"print_marginLeft", "7", "22"},
    {"print_marginRight", "8", "23"},
    {"print_inTwoColumns", "True", "False"},
    {"print_spaceBetweenColumns", "0", "30"},
    {"print_showSettings", "False", "True"},
    {"print_autoExec", "True", "False"},
    {"itunes_format", "[credit]", " [lyrics] "},
    {"itunes_overwrite", "2", "0"},
    {"itunes_autoExec", "True", "False"},
    {"itunes_confirmBeforeApplying", "False", "True"},
    {"itunes_skipSongsWithLyrics", "False", "True"},
    {"itunes_showLyricsInMainWindow", "False", "True"},
    {"itunes_skipUnsupportedSongs", "False", "True"},
    {"itunes_disconnectBeforeQuitting", "False", "True"},
    {"itunes_autoExecSync", "False", "True"},
    {"itunes_searchPreprocess", "True", "False"},
    {"itunes_pauseBeforeApply", "True", "False"},
    {"itunes_nextTrackIfNoSearchResults", "False", "True"},
    {"itunes_nextTrackIfAutoDetectFailed", "False", "True"},
    {"ipod_folder", "", "/media/ipod/Notes"},
    {"ipod_nameFormat", "[artist]", "[title]"},
    {"ipod_encoding", "1", "0"},
    {"ipod_format", "<?xml encoding=\"UTF-8\"?>[lyrics]", "<?xml encoding=\"Shift_JIS\"?>[title]"},
    {"ipod_overwrite", "2", "1"},
    {"ipod_autoExec", "True", "False"},
    {"ipod_createArtistFolders", "False", "True"},
    {"copy_format", "[lyrics]", "[original][return]"},
    {"copy_autoExec", "True", "False"},
    {"connection_proxyEnabled", "False", "True"},
    {"connection_proxyHost", " proxy.local ", "proxy.example"},
    {"connection_proxyPort", "65535", "8080"},
    {"connection_proxyUsername", "me", "you"},
    {"connection_proxyPassword", "s3cret", "n3w"},
    {"search_maxPage", "6", "9"},
    {"search_fontSize", "13", "10"},
    {"search_autoSelectMaxRank", "False", "True"},
    {"search_autoDetect", "False", "True"},
    {"search_autoCancelFilter", "True", "False"},
    {"search_newSongsFirst", "True", "False"},
    {"search_noGuitarCode", "True", "False"},
    {"search_noLyricWiki", "True", "False"},
    {"other_autoActivate", "False", "True"},
    {"other_urlCopyEnabled", "False", "True"},
    {"other_dragDropDownloadEnabled", "False", "True"},
    // The dependent box is changed while its parent still enables it.
    {"other_disableAutoExecOnUnknownSite", "False", "True"},
    {"other_acceptUnknownSite", "True", "False"},
    {"other_showHelpWithinInternalBrowser", "False", "True"},
    {"other_showSearchRecommendationPanel", "False", "True"},
    {"other_accessibility", "True", "False"},
    {"other_hideIntoTaskTray", "True", "False"},
    {"other_useDebugTools", "True", "False"},
    {"other_lyricsReplacementEnabled", "True", "False"},
    {"other_lyricsReplacementRules", "[{\"source\":\"a\",\"replacement\":\"b\",\"regex\":false}]", "[]"},
};

const QString kPassword = QStringLiteral("connection_proxyPassword");

QString Key(const Binding& b) {
  return QString::fromLatin1(b.key);
}

// The store's value of a key, in the file's notation.
QString Stored(const QString& key) {
  if (key == kPassword) return modPrefs::connection_proxyPassword;
  for (const QString& line : modPrefs::GeneratePrefsData().split(modStr::NL))
    if (line.section(QLatin1Char('\t'), 0, 0) == key) return line.section(QLatin1Char('\t'), 1);
  return QStringLiteral("<missing>");
}

void Store(const QString& key, const QString& value) {
  if (key == kPassword)
    modPrefs::connection_proxyPassword = value;
  else
    modPrefs::ProcessPrefsData(key + QLatin1Char('\t') + value);
}

QString ChannelOf(const QColor& c, const QString& key) {
  if (key.endsWith(QLatin1Char('R'))) return QString::number(c.red());
  if (key.endsWith(QLatin1Char('G'))) return QString::number(c.green());
  return QString::number(c.blue());
}

// What the control of the key shows, in the file's notation.
QString Shown(winPrefs* w, const QString& key) {
  if (key.startsWith(QLatin1String("view_fontColor"))) return ChannelOf(w->view_fontColor()->FillColor(), key);
  QWidget* control = w->Control(key);
  if (auto* box = qobject_cast<QCheckBox*>(control)) return modStr::BooleanToStr(box->isChecked());
  if (auto* field = qobject_cast<QLineEdit*>(control)) return field->text();
  if (auto* menu = qobject_cast<QComboBox*>(control))
    return menu->isEditable() ? menu->currentText() : QString::number(menu->currentIndex());
  if (auto* button = qobject_cast<QPushButton*>(control)) return modStr::BooleanToStr(!button->isEnabled());
  return QStringLiteral("<no control>");
}

// Leaves the value in the control as a user does: a click, typing, a chosen row.
void Type(winPrefs* w, const QString& key, const QString& value, testsupport::DialogScript& dialogs) {
  if (key.startsWith(QLatin1String("view_fontColor"))) {
    QColor c = w->view_fontColor()->FillColor();
    const int v = value.toInt();
    if (key.endsWith(QLatin1Char('R'))) c.setRed(v);
    if (key.endsWith(QLatin1Char('G'))) c.setGreen(v);
    if (key.endsWith(QLatin1Char('B'))) c.setBlue(v);
    w->view_fontColor()->SetFillColor(c);
    return;
  }
  QWidget* control = w->Control(key);
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    if (box->isChecked() != modStr::StrToBoolean(value)) box->click();
  } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
    field->setText(value);
  } else if (auto* menu = qobject_cast<QComboBox*>(control)) {
    if (menu->isEditable())
      menu->setEditText(value);
    else
      menu->setCurrentIndex(value.toInt());
  } else if (auto* button = qobject_cast<QPushButton*>(control)) {
    dialogs.Expect(U("検索パネルを表示するように設定しました。"));
    button->click();
  }
}

class PrefsBindingsTest : public PrefsWindowTest {
 protected:
  void SetUp() override {
    PrefsWindowTest::SetUp();
    previousSecrets = modPrefs::SetCredentialStore(&secrets);
    for (const Binding& b : kBindings) Store(Key(b), QString::fromUtf8(b.stored));
  }
  void TearDown() override {
    PrefsWindowTest::TearDown();
    modPrefs::SetCredentialStore(previousSecrets);
  }
  void TypeAll(winPrefs* w) {
    for (const Binding& b : kBindings) Type(w, Key(b), QString::fromUtf8(b.typed), dialogs);
  }

  platform::MemoryCredentialStore secrets;
  platform::CredentialStore* previousSecrets = nullptr;
};

TEST_F(PrefsBindingsTest, EveryKeyIsShownStoredByOkAndWrittenAtQuit) {
  winPrefs* w = Open();
  ASSERT_NE(w, nullptr);
  for (const Binding& b : kBindings) EXPECT_EQ(Shown(w, Key(b)), QString::fromUtf8(b.stored)) << b.key;

  TypeAll(w);
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  for (const Binding& b : kBindings) EXPECT_EQ(Stored(Key(b)), QString::fromUtf8(b.typed)) << b.key;
  // One of the three cooperation options changed: the search window takes the track up again.
  EXPECT_EQ(search.forgotten, 1);

  // The file OK wrote is replaced by the one the quitting program writes.
  ASSERT_TRUE(QFile::remove(PrefsFile()));
  App::PrefsIsDirty = true;
  App::Event_Close();
  for (const Binding& b : kBindings) {
    if (Key(b) == kPassword) continue;
    EXPECT_EQ(FileValue(Key(b)).value_or(QStringLiteral("<no line>")), QString::fromUtf8(b.typed)) << b.key;
  }
  // The password goes to the credential store, never into the file.
  EXPECT_EQ(FileValue(kPassword).value_or(QString()), QString());
  EXPECT_EQ(secrets.Read(kPassword).value_or(QString()), QStringLiteral("n3w"));
  QFile written(PrefsFile());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_FALSE(written.readAll().contains("n3w"));
}

// Values no control of the window can show as they are still come back unchanged from OK: texts
// longer than a line edit takes by default, and menu codes without a row.
TEST_F(PrefsWindowTest, OkStoresBackWhatTheControlsCannotShow) {
  QString rules = QStringLiteral("[");
  for (int i = 0; i < 800; ++i)
    rules += QStringLiteral(R"({"source":"歌詞%1 の置換前テキスト","replacement":"置換後","regex":false},)").arg(i);
  rules.chop(1);
  rules += QLatin1Char(']');
  ASSERT_GT(rules.size(), 40000);
  const QString longTemplate = QStringLiteral("[lyrics][return]").repeated(3000);
  modPrefs::other_lyricsReplacementRules = rules;
  modPrefs::itunes_format = longTemplate;
  modPrefs::search_maxPage = 15;  // sixteen pages
  modPrefs::save_encoding = 7;
  modPrefs::itunes_overwrite = -1;
  modPrefs::ipod_overwrite = 3;

  winPrefs* w = Open();
  ASSERT_NE(w, nullptr);
  // Compared whole but not printed: a failure would fill the log.
  EXPECT_TRUE(w->other_lyricsReplacementRules()->text() == rules);
  EXPECT_EQ(w->search_maxPage()->currentIndex(), -1);
  // A row the user chooses is stored as usual.
  w->ipod_overwrite()->setCurrentIndex(2);
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(modPrefs::other_lyricsReplacementRules.size(), rules.size());
  EXPECT_TRUE(modPrefs::other_lyricsReplacementRules == rules);
  EXPECT_EQ(modPrefs::itunes_format.size(), longTemplate.size());
  EXPECT_TRUE(modPrefs::itunes_format == longTemplate);
  EXPECT_EQ(modPrefs::search_maxPage, 15);
  EXPECT_EQ(modPrefs::GetRealMaxPages(), 16);
  EXPECT_EQ(modPrefs::save_encoding, 7);
  EXPECT_EQ(modPrefs::itunes_overwrite, -1);
  EXPECT_EQ(modPrefs::ipod_overwrite, 2);
}

// On a desktop with no credential store (a session bus without a Secret Service), OK with a typed
// password says, once, that it lasts until quit; the password works for this run and the file does
// not get it.
TEST_F(PrefsWindowTest, APasswordTheDesktopCannotKeepIsSaidToLastUntilQuit) {
  testsupport::PrivateBus bus;
  ASSERT_TRUE(bus.IsUp());
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
  platform::KeychainCredentialStore keychain(QStringLiteral("QuaveroTest"));
  platform::CredentialStore* previous = modPrefs::SetCredentialStore(&keychain);

  winPrefs* w = Open();
  ASSERT_NE(w, nullptr);
  w->connection_proxyEnabled()->click();
  w->connection_proxyHost()->setText(QStringLiteral("127.0.0.1"));
  w->connection_proxyUsername()->setText(QStringLiteral("alice"));
  QTest::keyClicks(w->connection_proxyPassword(), QStringLiteral("secretpw"));
  dialogs.Expect(U("プロキシのパスワードは、Quaveroを終了するまでしか保持されません。"));
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  ASSERT_EQ(dialogs.Pending(), 0);
  const QString told = dialogs.Shown().last().Text();
  EXPECT_TRUE(told.contains(U("キーリング（Secret Service）がありません"))) << told.toStdString();
  EXPECT_TRUE(told.contains(U("環境設定の「接続」"))) << told.toStdString();
  EXPECT_EQ(modPrefs::connection_proxyPassword, QStringLiteral("secretpw"));
  EXPECT_TRUE(modPrefs::CredentialStoreMissing());
  EXPECT_EQ(FileValue(QStringLiteral("connection_proxyPassword")), QString());

  // OK again without a new password: nothing more to say (an unexpected box fails the test).
  w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->connection_proxyPassword()->text(), QStringLiteral("secretpw"));
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(dialogs.Shown().size(), 1);

  modPrefs::SetCredentialStore(previous);
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

TEST_F(PrefsBindingsTest, CancelChangesNothingAnywhere) {
  winPrefs* w = Open();
  ASSERT_NE(w, nullptr);
  TypeAll(w);
  QTest::keyClick(w, Qt::Key_Escape);
  ASSERT_TRUE(Closed());
  for (const Binding& b : kBindings) EXPECT_EQ(Stored(Key(b)), QString::fromUtf8(b.stored)) << b.key;
  EXPECT_FALSE(QFile::exists(PrefsFile()));
  EXPECT_EQ(search.forgotten, 0);
  EXPECT_EQ(winMain::existing(), nullptr);
}

}  // namespace

namespace {

TEST_F(PrefsWindowTest, AMissingControlStopsTheWalkAtItsRow) {
  winPrefs* w = Open();
  w->view_font()->setEditText(QStringLiteral("Typed Font"));
  w->view_centering()->setChecked(!modPrefs::view_centering);
  const bool centering = modPrefs::view_centering;
  delete w->view_fontSize();
  EXPECT_THROW(w->ApplyPrefs(), NilObjectException);
  EXPECT_EQ(modPrefs::view_font, QStringLiteral("Typed Font"));
  EXPECT_EQ(modPrefs::view_centering, centering);
  modPrefs::view_font = QStringLiteral("Stored");
  EXPECT_THROW(w->LoadPrefs(), NilObjectException);
  EXPECT_EQ(w->view_font()->currentText(), QStringLiteral("Stored"));
  EXPECT_NE(w->view_centering()->isChecked(), centering);
  // A failing OK leaves the window open and writes no file.
  EXPECT_THROW(w->BtnOK_Action(), NilObjectException);
  EXPECT_FALSE(Closed());
  EXPECT_FALSE(QFile::exists(PrefsFile()));
}

}  // namespace
