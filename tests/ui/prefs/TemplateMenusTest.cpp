// The insert menus of the six template fields, chosen as the user chooses a row.

#include <QAction>
#include <QMenu>

#include "ui/prefs/PrefsWindowFixture.h"

using namespace prefstest;

namespace {

// Triggers rows of the preferences window's insert menus and compares the template field with the
// expected text. One test walks a table of choices, then checks the rows' wording and order; the
// others cover the encoding heading of one default and values that match no row. Rows are
// positions in the menu's action list and separators count, so adding or moving a row shifts the
// numbers used throughout.
struct Choice {
  const char* button;
  const char* field;
  const char* before;
  qint64 row;
  const char* after;
};

// Token rows append and template rows replace: "[artist] - " with row 0 gains "[title]" at its
// end, while "x" with row 3 gives way to the whole default.
const Choice kChoices[] = {
    {"save_nameFormatSelect", "save_nameFormat", "[artist] - ", 0, "[artist] - [title]"},
    {"save_nameFormatSelect", "save_nameFormat", "", 1, "[artist]"},
    {"save_nameFormatSelect", "save_nameFormat", "x", 3, "[artist] - [title]"},
    {"ipod_nameFormatSelect", "ipod_nameFormat", "x", 3, "[title]"},
    {"save_formatSelect", "save_format", "", 4, "[return]"},
    {"save_formatSelect", "save_format", "[return]", 4, "[return][return]"},
    {"save_formatSelect", "save_format", "a", 2, "a[credit]"},
    {"save_formatSelect", "save_format", "a", 3, "a[lyrics]"},
    {"save_formatSelect", "save_format", "a", 6, "[original]"},
    {"save_formatSelect", "save_format", "a", 8, "[original]"},
    {"copy_formatSelect", "copy_format", "a", 6, "[original]"},
    {"copy_formatSelect", "copy_format", "a", 8, "[original]"},
    {"ipod_formatSelect", "ipod_format", "a", 6, "[original]"},
    {"itunes_formatSelect", "itunes_format", "a", 8, "[lyrics]"},
    {"itunes_formatSelect", "itunes_format", "a", 9, "[credit][return][return][lyrics]"},
};

QStringList Rows(InsertMenuButton* button) {
  QStringList rows;
  for (QAction* row : button->Menu()->actions()) rows << (row->isSeparator() ? QStringLiteral("-") : row->text());
  return rows;
}

TEST_F(PrefsWindowTest, EachMenuRowAppendsATokenOrPutsATemplate) {
  winPrefs* w = Open();
  for (const Choice& c : kChoices) {
    SCOPED_TRACE(std::string(c.button) + " row " + std::to_string(c.row));
    auto* button = qobject_cast<InsertMenuButton*>(w->Control(QLatin1String(c.button)));
    auto* field = qobject_cast<QLineEdit*>(w->Control(QLatin1String(c.field)));
    field->setText(QString::fromUtf8(c.before));
    // With the cursor at the start, a token inserted there instead of at the end would give the
    // wrong text.
    field->setCursorPosition(0);
    button->Menu()->actions().at(c.row)->trigger();
    EXPECT_EQ(field->text(), QString::fromUtf8(c.after));
    // Whichever row was triggered, the value afterwards is the position of the menu's first
    // separator, 2 or 5.
    EXPECT_EQ(button->MenuValue(), QString::fromLatin1(c.field).endsWith(QLatin1String("nameFormat")) ? 2 : 5);
  }
  const QStringList content{U("曲名を追加"),       U("歌手名を追加"),
                            U("クレジットを追加"), U("歌詞を追加"),
                            U("改行を追加"),       U("-"),
                            U("表示されたまま"),   U("-"),
                            U("標準の設定")};
  EXPECT_EQ(Rows(w->save_formatSelect()), content);
  EXPECT_EQ(Rows(w->itunes_formatSelect()), content + QStringList{U("クレジットと歌詞")});
  EXPECT_EQ(Rows(w->ipod_nameFormatSelect()),
            (QStringList{U("曲名を追加"), U("歌手名を追加"), U("-"), U("標準の設定")}));
  EXPECT_EQ(w->save_formatSelect()->focusPolicy(), Qt::NoFocus);
}

TEST_F(PrefsWindowTest, TheIpodDefaultIsHeadedByTheChosenCharacterSet) {
  for (const auto& [code, name] : {std::pair{0, "Shift_JIS"}, {1, "UTF-8"}}) {
    winPrefs* w = Open();
    // Selected before the row is triggered, because the heading must name the encoding chosen at
    // that moment.
    w->ipod_encoding()->setCurrentIndex(code);
    w->ipod_format()->setText(QStringLiteral("anything"));
    w->ipod_formatSelect()->Menu()->actions().at(8)->trigger();
    EXPECT_EQ(w->ipod_format()->text(),
              QStringLiteral("<?xml encoding=\"%1\"?>").arg(QLatin1String(name)) + modPrefs::kDefaultIpodFormat);
    EXPECT_EQ(w->ipod_encoding()->currentIndex(), code);
    w->BtnCancel_Action();
    ASSERT_TRUE(Closed());
  }
}

TEST_F(PrefsWindowTest, AValueWithoutARowIsOnlyLogged) {
  winPrefs* w = Open();
  w->save_format()->setText(QStringLiteral("kept"));
  // None of these is a choosable row: -1 precedes the menu, 2 is the name menu's separator and 9
  // is one past the last row, 8.
  w->save_formatSelect()->Choose(-1);
  w->save_nameFormatSelect()->Choose(2);
  w->save_formatSelect()->Choose(9);
  EXPECT_EQ(w->save_format()->text(), QStringLiteral("kept"));
  EXPECT_EQ(w->save_formatSelect()->MenuValue(), 5);
  // count() matches whole entries, so the three calls must leave exactly two with this text.
  EXPECT_EQ(App::DebugEventBuffer.count(QStringLiteral("Error: BUG: Unexpected value")), 2);
}

}  // namespace
