// What the tabs do while the user works: normalising typed numbers, the choosers with their checks,
// the colour, the fields that follow a switch, the port's rules, the pause question, what the Other
// tab shows, the rule editor and the iPod template's character-set declaration.

#include <QFontDatabase>
#include <QTimer>

#include "controls/ReplacementRuleEditor.h"
#include "controls/RuleList.h"
#include "platform/KeyboardState.h"
#include "ui/prefs/PrefsWindowFixture.h"

using namespace prefstest;

namespace {

// Each test sets modPrefs first and then opens the window, which reads the preferences at that
// moment. It drives the controls and checks either what they show or what reaches modPrefs after
// OK. The choosers are static hooks of winPrefs, so a test can assign a lambda that answers in
// place of a dialog. The fixture saves the hooks before the test and puts them back afterwards.
class PrefsTabsTest : public PrefsWindowTest {
 protected:
  void SetUp() override {
    PrefsWindowTest::SetUp();
    previousFolder = winPrefs::ChooseFolder;
    previousFile = winPrefs::ChooseFile;
    previousColor = winPrefs::ChooseColor;
  }
  void TearDown() override {
    // The lambdas that tests assign hold references to locals of the test body, which are gone by
    // now. The hooks must be put back before any later test can press a chooser button.
    winPrefs::ChooseFolder = previousFolder;
    winPrefs::ChooseFile = previousFile;
    winPrefs::ChooseColor = previousColor;
    // The Shift key faked by the Other tab's test is set through a global source, which would
    // otherwise still answer in the tests that follow.
    platform::SetModifierSource(nullptr);
    PrefsWindowTest::TearDown();
  }
  // The window shown and active, so its fields can take and lose the keyboard focus.
  winPrefs* OpenActive() {
    winPrefs* w = Open();
    w->activateWindow();
    // An ASSERT can't be used here, because it returns without a value and so compiles only in a
    // function returning void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    return w;
  }
  // Types the text into the control and leaves it for the OK button's neighbour.
  static void TypeAndLeave(winPrefs* w, QWidget* control, const QString& text) {
    // The focus has to be in the control first. Setting the text doesn't move it, so without this
    // line the step to Cancel would leave some other control and this one would never be
    // rewritten.
    control->setFocus();
    // Only combo boxes and line edits may be passed: what isn't a combo box is used as a line edit
    // without a check.
    if (auto* box = qobject_cast<QComboBox*>(control))
      box->setEditText(text);
    else
      qobject_cast<QLineEdit*>(control)->setText(text);
    // Focusing Cancel doesn't press it. It only gives the keyboard somewhere to go, so that the
    // control loses the focus inside the same window.
    w->BtnCancel()->setFocus();
  }

  decltype(winPrefs::ChooseFolder) previousFolder;
  decltype(winPrefs::ChooseFile) previousFile;
  decltype(winPrefs::ChooseColor) previousColor;
};

TEST_F(PrefsTabsTest, TypedNumbersAreRewrittenWhenTheirFieldIsLeft) {
  // Text without a leading number becomes 0, and trailing text is dropped, so 20pt gives 20.
  // Leading zeros and an empty fraction go too: 015 gives 15 and 7.0 gives 7. The last two rows
  // are cut to the ends of a signed 64-bit integer.
  const QList<QPair<QString, QString>> cases = {
      {"", "0"},
      {U("abc"), "0"},
      {"015", "15"},
      {"20pt", "20"},
      {"-5", "-5"},
      {"12.5", "12.5"},
      {"7.0", "7"},
      {"12", "12"},
      // Never an exponent, which would read back as another number; beyond the stored range, the bound.
      {"0.00005", "0.00005"},
      {"-0.00005", "-0.00005"},
      {"10000000000000000", "10000000000000000"},
      {"1234567.25", "1234567.25"},
      {"99999999999999999999", "9223372036854775807"},
      {"-99999999999999999999", "-9223372036854775808"},
  };
  winPrefs* w = OpenActive();
  // The column spacing field is disabled until this box is ticked, and a disabled field can't take
  // the focus, so it would never be left. The click toggles, so it relies on the default being
  // off.
  w->print_inTwoColumns()->click();
  // The search window's font size is kept off its tab; shown here, it is typed into like the others.
  w->search_fontSize()->show();
  // The texts run through one field after another without a reset, so each row but the first
  // starts from the result of the row before.
  for (QWidget* field :
       QList<QWidget*>{w->view_fontSize(), w->search_fontSize(), w->print_marginTop(), w->print_marginBottom(),
                       w->print_marginLeft(), w->print_marginRight(), w->print_spaceBetweenColumns()})
    for (const auto& [typed, shown] : cases) {
      TypeAndLeave(w, field, typed);
      EXPECT_EQ(
          QStringLiteral("%1").arg(qobject_cast<QComboBox*>(field) ? qobject_cast<QComboBox*>(field)->currentText()
                                                                   : qobject_cast<QLineEdit*>(field)->text()),
          shown)
          << field->objectName().toStdString() << " " << typed.toStdString();
    }
}

// What a field shows and what is stored can differ: the field keeps the fraction, while modPrefs
// holds whole numbers. So 0.00005 stays on screen but is stored as 0, and 24.00005 is stored as
// 24.
TEST_F(PrefsTabsTest, ARewrittenNumberIsStoredAsItIsShown) {
  winPrefs* w = OpenActive();
  w->print_inTwoColumns()->click();
  TypeAndLeave(w, w->print_marginTop(), QStringLiteral("0.00005"));
  TypeAndLeave(w, w->print_marginBottom(), QStringLiteral("10000000000000000"));
  TypeAndLeave(w, w->print_spaceBetweenColumns(), QStringLiteral("24.00005"));
  TypeAndLeave(w, w->view_fontSize(), QStringLiteral("14.00005"));
  // This must be read before OK, as the window and its fields are destroyed once it has closed.
  EXPECT_EQ(w->print_marginTop()->text(), QStringLiteral("0.00005"));
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(modPrefs::print_marginTop, 0);
  EXPECT_EQ(modPrefs::print_marginBottom, 10000000000000000);
  EXPECT_EQ(modPrefs::print_spaceBetweenColumns, 24);
  EXPECT_EQ(modPrefs::view_fontSize, 14);
  // The file is checked apart from the variable, because a large number could be right in memory
  // and still be written with an exponent.
  EXPECT_EQ(FileValue(QStringLiteral("print_marginBottom")), QStringLiteral("10000000000000000"));
}

TEST_F(PrefsTabsTest, TheFullFontListKeepsTheChosenFontAndHidesItsButton) {
  modPrefs::view_font = QStringLiteral("IPAGothic");
  winPrefs* w = Open();
  // The click fills the box anew with the installed families, and the text chosen before has to
  // survive that.
  QTest::mouseClick(w->view_fontSelect(), Qt::LeftButton);
  QStringList installed = QFontDatabase::families();
  installed.sort(Qt::CaseInsensitive);
  QStringList rows;
  for (int i = 0; i < w->view_font()->count(); ++i) rows << w->view_font()->itemText(i);
  // The default font heads the list and isn't taken out of the sorted families, so it is there
  // twice when it is installed as well. The sort ignores case; a plain one would put names in
  // small letters after those in capitals.
  EXPECT_EQ(rows, QStringList{App::DefaultFont()} + installed);
  EXPECT_EQ(w->view_font()->currentText(), QStringLiteral("IPAGothic"));
  // isHidden tells whether the button itself was hidden. A test for visibility would also pass if
  // it merely sat on a page that isn't showing.
  EXPECT_TRUE(w->view_fontSelect()->isHidden());
}

TEST_F(PrefsTabsTest, TheFontNameCompletesFromItsRowsAndTheSizeDoesNot) {
  // The stored font gets a row of its own even if it isn't installed, which gives the completion
  // below a name to find.
  modPrefs::view_font = QStringLiteral("Quavero Test Face");
  winPrefs* w = OpenActive();
  QComboBox* font = w->view_font();
  font->setFocus();
  font->lineEdit()->clear();
  // Completion answers to typed keys, not to text set by code, so the keys are sent one by one.
  // The letters typed keep their case and only the rest comes from the row: quavero t plus est
  // Face.
  QTest::keyClicks(font->lineEdit(), QStringLiteral("quavero t"));
  EXPECT_EQ(font->currentText(), QStringLiteral("quavero test Face"));

  QComboBox* size = w->view_fontSize();
  size->setFocus();
  size->lineEdit()->clear();
  // If the size completed as well, a typed 1 would turn into a longer size from the rows before
  // the user could finish.
  QTest::keyClicks(size->lineEdit(), QStringLiteral("1"));
  EXPECT_EQ(size->currentText(), QStringLiteral("1"));
}

TEST_F(PrefsTabsTest, TheSwatchTakesAChosenColourAndInvertsIt) {
  // Left empty, this is a chooser that was cancelled. The lambda holds it by reference, so giving
  // it a colour later changes what the next click gets.
  std::optional<QColor> answer;
  QString prompt;
  winPrefs::ChooseColor = [&](QWidget*, const QColor&, const QString& p) {
    prompt = p;
    return answer;
  };
  winPrefs* w = Open();
  QTest::mouseClick(w->view_fontColor(), Qt::LeftButton);
  EXPECT_EQ(prompt, U("テキストカラーを選択："));
  // The cancelled chooser leaves the swatch at the default grey.
  EXPECT_EQ(w->view_fontColor()->FillColor(), QColor(51, 51, 51));
  answer = QColor(255, 0, 128);
  QTest::mouseClick(w->view_fontColor(), Qt::LeftButton);
  EXPECT_EQ(w->view_fontColor()->FillColor(), QColor(255, 0, 128));
  w->view_fontColorInverse()->click();
  // Each component c becomes 255 - c: 255 gives 0, 0 gives 255 and 128 gives 127. Doing it twice
  // therefore restores the colour exactly.
  EXPECT_EQ(w->view_fontColor()->FillColor(), QColor(0, 255, 127));
  w->view_fontColorInverse()->click();
  EXPECT_EQ(w->view_fontColor()->FillColor(), QColor(255, 0, 128));
  // A third inversion leaves the swatch on the inverted colour, so the values stored by OK can't
  // be mistaken for the ones the chooser gave.
  w->view_fontColorInverse()->click();
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  EXPECT_EQ(modPrefs::view_fontColorR, 0);
  EXPECT_EQ(modPrefs::view_fontColorG, 255);
  EXPECT_EQ(modPrefs::view_fontColorB, 127);
}

// Components outside 0 to 255 in the preferences file: the swatch shows the colour the lyrics view
// uses, and OK without a change keeps that colour.
TEST_F(PrefsTabsTest, TheSwatchShowsTheColourInUseForComponentsOutOfRange) {
  modPrefs::view_fontColorR = 300;
  modPrefs::view_fontColorG = -1;
  modPrefs::view_fontColorB = 256;
  // Taken before the window opens, so that it can be compared both with the swatch and with the
  // colour in use after OK.
  const QColor inUse = modPrefs::GetViewFontColor(false);
  winPrefs* w = Open();
  EXPECT_EQ(w->view_fontColor()->FillColor(), inUse);
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(modPrefs::GetViewFontColor(false), inUse);
  // OK stores the component wrapped into a byte, not the number from the file: 300 - 256 = 44.
  EXPECT_EQ(modPrefs::view_fontColorR, 44);
}

TEST_F(PrefsTabsTest, DependentControlsFollowTheirSwitch) {
  winPrefs* w = Open();
  const QList<QPair<QCheckBox*, QList<QWidget*>>> groups = {
      {w->print_inTwoColumns(), {w->print_spaceBetweenColumns(), w->STPrintSpaceBetweenColumns()}},
      {w->connection_proxyEnabled(),
       {w->connection_proxyHost(), w->connection_proxyPort(), w->connection_proxyUsername(),
        w->connection_proxyPassword(), w->STProxyHost(), w->STProxyPort(), w->STProxyUsername(), w->STProxyPassword()}},
      {w->other_acceptUnknownSite(), {w->other_disableAutoExecOnUnknownSite()}},
      {w->other_lyricsReplacementEnabled(), {w->other_editLyricsReplacementRules()}},
      {w->save_asHtml(), {w->save_htmlTemplate(), w->STSaveHtmlTemplate(), w->save_htmlTemplateSelect()}},
  };
  for (const auto& [box, followers] : groups) {
    // On comes before off so that a box starting unticked changes both ways. A box that already
    // has the state sends no signal, and then the check covers how the window set up its followers
    // on opening.
    for (bool on : {true, false}) {
      box->setChecked(on);
      for (QWidget* f : followers) EXPECT_EQ(f->isEnabled(), on) << f->objectName().toStdString();
    }
  }
  // The last pass of the loop left the HTML box off. The template field is then hidden as well as
  // disabled.
  EXPECT_TRUE(w->save_htmlTemplate()->isHidden());
  // A switch stored on opens with its followers usable.
  w->BtnCancel_Action();
  ASSERT_TRUE(Closed());
  // The switches are read when a window opens, so the old window must be gone before they are set.
  modPrefs::connection_proxyEnabled = modPrefs::print_inTwoColumns = modPrefs::other_acceptUnknownSite = true;
  modPrefs::other_lyricsReplacementEnabled = true;
  w = Open();
  for (QWidget* f : QList<QWidget*>{w->connection_proxyHost(), w->print_spaceBetweenColumns(),
                                    w->other_disableAutoExecOnUnknownSite(), w->other_editLyricsReplacementRules()})
    EXPECT_TRUE(f->isEnabled()) << f->objectName().toStdString();
}

// Another window taking the focus for a while (the error box of OK, a contextual menu) does not
// leave the field: the typed text stays for the user to correct.
TEST_F(PrefsTabsTest, AFieldIsNotLeftWhileAnotherWindowHasTheFocus) {
  winPrefs* w = OpenActive();
  w->connection_proxyEnabled()->click();
  w->connection_proxyHost()->setText(QStringLiteral("proxy"));
  QVTextField* port = w->connection_proxyPort();
  port->setFocus();
  port->selectAll();
  // Typing over the selected text replaces the stored port. 70000 has five digits and isn't
  // refused while it is typed; its range is judged only when the field is left or OK is pressed.
  QTest::keyClicks(port, QStringLiteral("70000"));
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(port->text(), QStringLiteral("70000"));
  other.close();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  dialogs.Expect(U("プロキシのポート番号を65535より大きい値に設定することはできません。"));
  // The click on OK must not count as leaving the port field either. Otherwise 70000 would turn
  // into 80, and the text and the focus checked below would be lost to the user.
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_EQ(port->text(), QStringLiteral("70000"));
  EXPECT_TRUE(port->hasFocus());
}

TEST_F(PrefsTabsTest, ThePortPutsBack80ForWhatIsNoPort) {
  winPrefs* w = OpenActive();
  w->connection_proxyEnabled()->click();
  QVTextField* port = w->connection_proxyPort();
  // These are judged when the field is left. 65535 is the largest number kept and 65536 gives way
  // to 80, while an empty field and leading zeros stay as typed.
  const QList<QPair<QString, QString>> left = {
      {"65535", "65535"}, {"65536", "80"}, {"0", "0"}, {"", ""}, {"08080", "08080"}};
  for (const auto& [typed, kept] : left) {
    TypeAndLeave(w, port, typed);
    EXPECT_EQ(port->text(), kept) << typed.toStdString();
  }
  port->setFocus();
  port->clear();
  // Here 80 comes back while typing, with the focus still in the field: at the letter after 12,
  // and further down at the sixth digit after 12345.
  QTest::keyClicks(port, QStringLiteral("12a"));
  EXPECT_EQ(port->text(), QStringLiteral("80"));
  port->clear();
  QTest::keyClicks(port, QStringLiteral("123456"));
  EXPECT_EQ(port->text(), QStringLiteral("80"));
}

TEST_F(PrefsTabsTest, TickingThePauseOptionAsksAndLoadingItDoesNot) {
  // Stored as on, so opening the window ticks the box by code. That must not bring up the
  // question.
  modPrefs::itunes_pauseBeforeApply = true;
  winPrefs* w = Open();
  EXPECT_TRUE(w->itunes_pauseBeforeApply()->isChecked());
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  w->itunes_pauseBeforeApply()->click();  // unticking asks nothing
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  dialogs.Expect(U("この機能は、Music ライブラリがネットワーク上にあり、歌詞の適用ができない場合にのみ使用します。"),
                 U("中止"));
  w->itunes_pauseBeforeApply()->click();
  // Answering 中止 takes the tick away again, and that change must not ask a second time. The count
  // of two at the end covers this.
  EXPECT_FALSE(w->itunes_pauseBeforeApply()->isChecked());
  dialogs.Expect(U("歌詞の適用時に再生している音楽が途切れることがあります"), U("続ける"));
  w->itunes_pauseBeforeApply()->click();
  EXPECT_TRUE(w->itunes_pauseBeforeApply()->isChecked());
  EXPECT_EQ(dialogs.Shown().size(), 2);
}

TEST_F(PrefsTabsTest, TheFolderChoosersCheckTheChosenFolder) {
  QTemporaryDir place;
  const QString file = place.filePath(QStringLiteral("note.txt"));
  // This creates an empty file. The temporary QFile closes it at the end of the statement.
  QFile(file).open(QIODevice::WriteOnly);
  QString answer;
  QString start;
  // The hook also records the folder the dialog would start in, which is checked at the end for an
  // empty field.
  winPrefs::ChooseFolder = [&](QWidget*, const QString&, const QString&, const QString& s) {
    start = s;
    return answer;
  };
  struct Case {
    QString chosen;
    QString message;
  };
  const QList<Case> cases = {
      {QString(), QString()},
      {place.filePath(QStringLiteral("missing")), U("指定されたフォルダは存在しません。")},
      {file, U("これはフォルダではありません。")},
  };
  modPrefs::save_folder = QStringLiteral("/nowhere");
  modPrefs::ipod_folder.clear();
  winPrefs* w = Open();
  for (auto [button, field] :
       {std::pair{w->save_folderSelect(), w->save_folder()}, {w->ipod_folderSelect(), w->ipod_folder()}}) {
    // One field starts with a path and the other empty, so a refused choice is shown to leave both
    // kinds of content alone.
    const QString before = field->text();
    for (const Case& c : cases) {
      answer = c.chosen;
      if (!c.message.isEmpty()) dialogs.Expect(c.message);
      button->click();
      EXPECT_EQ(field->text(), before);
    }
    answer = place.path();
    button->click();
    EXPECT_EQ(field->text(), place.path());
  }
  // An empty iPod folder starts the dialog in the program's folder.
  w->ipod_folder()->clear();
  w->ipod_folderSelect()->click();
  EXPECT_EQ(start, QCoreApplication::applicationDirPath());
  EXPECT_EQ(dialogs.Pending(), 0);
  w->BtnCancel_Action();
  // The accepted folder went into the window's field only, so Cancel leaves the stored one
  // untouched.
  EXPECT_EQ(modPrefs::save_folder, QStringLiteral("/nowhere"));
}

TEST_F(PrefsTabsTest, TheTemplateChooserRefusesAFolder) {
  QTemporaryDir place;
  const QString page = place.filePath(QStringLiteral("page.html"));
  QFile(page).open(QIODevice::WriteOnly);
  QString answer;
  winPrefs::ChooseFile = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
    return answer;
  };
  winPrefs* w = Open();
  // The chooser button is disabled while HTML saving is off, and click does nothing on a disabled
  // button.
  w->save_asHtml()->setChecked(true);
  answer = place.path();
  dialogs.Expect(U("フォルダを指定することはできません。"));
  w->save_htmlTemplateSelect()->click();
  answer = place.filePath(QStringLiteral("gone.html"));
  dialogs.Expect(U("指定されたファイルは存在しません。"));
  w->save_htmlTemplateSelect()->click();
  EXPECT_EQ(w->save_htmlTemplate()->text(), QString());
  answer = page;
  w->save_htmlTemplateSelect()->click();
  EXPECT_EQ(w->save_htmlTemplate()->text(), page);
}

TEST_F(PrefsTabsTest, TheCharacterSetMenusOfferTheirRows) {
  winPrefs* w = Open();
  const auto rows = [](QComboBox* box) {
    QStringList r;
    for (int i = 0; i < box->count(); ++i) r << box->itemText(i);
    return r;
  };
  // The order of the rows matters, since a choice is kept as a row number. For the iPod menu 0 is
  // Shift_JIS and 1 is UTF-8, as the template test below uses them.
  EXPECT_EQ(rows(w->save_encoding()), (QStringList{U("Shift_JIS"), U("UTF-8 (推奨)"), U("EUC-JP")}));
  EXPECT_EQ(rows(w->ipod_encoding()), (QStringList{U("Shift_JIS"), U("UTF-8 (推奨)")}));
  EXPECT_EQ(rows(w->search_maxPage()).size(), 10);
  EXPECT_EQ(w->search_maxPage()->currentText(), QStringLiteral("5"));
}

TEST_F(PrefsTabsTest, TheIpodTemplateNamesTheChosenCharacterSet) {
  const QString utf8 = QStringLiteral("<?xml encoding=\"UTF-8\"?>");
  const QString sjis = QStringLiteral("<?xml encoding=\"Shift_JIS\"?>");
  struct Case {
    QString stored;
    qint64 choose;
    QString shown;
  };
  const QList<Case> cases = {
      {utf8 + "[lyrics]", 0, sjis + "[lyrics]"},
      {"[title] " + utf8 + " [lyrics]", 0, "[title] " + sjis + " [lyrics]"},
      {utf8 + utf8, 0, sjis + utf8},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>x", 0, sjis + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>x"},
      {"", 0, sjis},
      {sjis + "[lyrics]", 1, utf8 + "[lyrics]"},
  };
  for (const Case& c : cases) {
    modPrefs::ipod_format = c.stored;
    modPrefs::ipod_encoding = 1;
    winPrefs* w = Open();
    w->ipod_encoding()->setCurrentIndex(int(c.choose));
    EXPECT_EQ(w->ipod_format()->text(), c.shown) << c.stored.toStdString();
    w->BtnCancel_Action();
    ASSERT_TRUE(Closed());
  }
  // The default template opens headed by its declaration; Cancel leaves the stored one without it.
  modPrefs::ipod_format = modPrefs::kDefaultIpodFormat;
  winPrefs* w = Open();
  EXPECT_EQ(w->ipod_format()->text(), utf8 + modPrefs::kDefaultIpodFormat);
  // It opens at its start: the declaration and the first link show, not the end of the template.
  w->PrefsTab()->SetValue(4);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->ipod_format()->cursorPosition(), 0);
  // The cursor at position 0 drawn near the left edge shows that the field isn't scrolled. A
  // position of 0 alone wouldn't prove it.
  EXPECT_TRUE(w->ipod_format()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < 10);
  winPrefs::existing()->BtnCancel_Action();
  EXPECT_EQ(modPrefs::ipod_format, modPrefs::kDefaultIpodFormat);
}

TEST_F(PrefsTabsTest, TheOtherTabShowsItsButtonsAndDebugBoxByTheirRules) {
  struct Case {
    bool debugTools, finalRelease, shift, panel;
    bool debugShown, panelShown;
  };
  // The debug box shows when debug tools are on, the build isn't final or Shift is held; the last
  // three rows try one reason each. The panel button shows only while the panel is switched off.
  const Case cases[] = {
      {false, true, false, true, false, false},
      {true, true, false, true, true, false},
      {false, false, false, false, true, true},
      {false, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    modPrefs::other_useDebugTools = c.debugTools;
    modVersion::FinalRelease = c.finalRelease;
    modPrefs::other_showSearchRecommendationPanel = c.panel;
    // The Shift state is copied into the lambda, and the source is set before the window opens
    // because that is when the box is shown or hidden.
    platform::SetModifierSource([shift = c.shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
    winPrefs* w = Open();
    EXPECT_EQ(!w->other_useDebugTools()->isHidden(), c.debugShown);
    EXPECT_EQ(!w->other_showSearchRecommendationPanel()->isHidden(), c.panelShown);
    EXPECT_EQ(w->other_showSearchRecommendationPanel()->isEnabled(), c.panelShown);
    EXPECT_TRUE(w->other_hideIntoTaskTray()->isHidden());
    EXPECT_TRUE(w->external_select()->isHidden());
    w->BtnCancel_Action();
    ASSERT_TRUE(Closed());
  }
  // The flag is a global of its own, so it is left on for later tests whatever the last row set.
  modVersion::FinalRelease = true;
}

TEST_F(PrefsTabsTest, ThePanelButtonTellsAndTheWindowsCancelForgetsIt) {
  modPrefs::other_showSearchRecommendationPanel = false;
  winPrefs* w = Open();
  dialogs.Expect(U("検索パネルを表示するように設定しました。"));
  w->other_showSearchRecommendationPanel()->click();
  // An ASSERT, because the next line indexes the list.
  ASSERT_EQ(dialogs.Shown().size(), 1);
  EXPECT_TRUE(
      dialogs.Shown()[0].Text().contains(U("自動検索が無効になっているときに Music で歌詞の登録されていない曲")));
  EXPECT_FALSE(w->other_showSearchRecommendationPanel()->isEnabled());
  // The button is disabled but stays in sight until the window closes. Only a window opened with
  // the panel already on hides it.
  EXPECT_FALSE(w->other_showSearchRecommendationPanel()->isHidden());
  w->BtnCancel_Action();
  EXPECT_FALSE(modPrefs::other_showSearchRecommendationPanel);
}

// Acts on the rule editor once it shows modally.
void WhenEditorShows(std::function<void(ReplacementRuleEditor&)> act) {
  // The click that opens the editor doesn't return until the editor closes, so this must be called
  // before it. The timer then fires inside the editor's own event loop. It lives on the heap
  // because this function returns long before that.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (auto* editor = qobject_cast<ReplacementRuleEditor*>(QApplication::activeModalWidget())) {
      // The timer stops before the action runs, so it can't fire again if the action handles
      // events. It is running its own signal here, so it is deleted later and not at once.
      poll->stop();
      poll->deleteLater();
      act(*editor);
    }
  });
  poll->start(10);
}

TEST_F(PrefsTabsTest, TheRuleEditorWorksOnTheWindowsCopyOfTheRules) {
  const QString stored = QStringLiteral("[{\"source\":\"a\",\"replacement\":\"b\",\"regex\":false}]");
  modPrefs::other_lyricsReplacementRules = stored;
  modPrefs::other_lyricsReplacementEnabled = true;
  winPrefs* w = Open();
  WhenEditorShows([](ReplacementRuleEditor& e) { e.CancelButton()->click(); });
  w->other_editLyricsReplacementRules()->click();
  EXPECT_EQ(w->other_lyricsReplacementRules()->text(), stored);

  WhenEditorShows([](ReplacementRuleEditor& e) {
    // Remove works on the selected row, so the only rule is selected first.
    e.RuleListBox()->SelectRow(0);
    e.RemoveRuleButton()->click();
    e.DoneButton()->click();
  });
  w->other_editLyricsReplacementRules()->click();
  const QString edited = w->other_lyricsReplacementRules()->text();
  EXPECT_NE(edited, stored);
  // Done hands the rules back to the window's hidden copy only. They reach modPrefs with OK, so
  // Cancel could still drop them.
  EXPECT_EQ(modPrefs::other_lyricsReplacementRules, stored);
  QTest::mouseClick(w->BtnOK(), Qt::LeftButton);
  EXPECT_EQ(modPrefs::other_lyricsReplacementRules, edited);
}

}  // namespace
