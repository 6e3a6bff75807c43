// The contextual menus: the result list's row and header menus on a filled list, and the shared edit
// items of text controls. Pictures of the menus go to test-output/menus.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>

#include "controls/ContextMenuDriver.h"
#include "controls/modTextEdit.h"
#include "ui/menus/modContextualMenu.h"
#include "ui/search/SearchWindowFixture.h"

namespace searchwindowtest {
namespace {

// Builds each contextual menu into a plain QMenu and compares it as one line of text, which Seen
// makes from its items. The row and header menus come from the search window on a list that Fill
// has loaded, while the edit items come from modTextEdit on separate text controls. One test goes
// the whole way instead, sending a context event and reading the popup that opens. SavePicture
// also stores some of the menus as images.
QString Seen(const QMenu& menu) {
  QStringList items;
  for (QAction* a : menu.actions()) {
    if (a->isSeparator()) {
      items << QStringLiteral("-");
      continue;
    }
    QString item = a->objectName() + u'=' + a->text();
    if (!a->isEnabled()) item += QStringLiteral(" (off)");
    if (a->isChecked()) item += QStringLiteral(" (ticked)");
    // Only items that carry data get the number, as in "ToggleVisibleColumn=ランク (ticked) #0".
    if (a->data().isValid()) item += QStringLiteral(" #") + a->data().toString();
    items << item;
  }
  return items.join(u", ");
}

void SavePicture(QMenu& menu, const QString& file) {
  // popup returns at once, where exec would wait for a choice; the events are then processed so
  // that the menu is drawn before it is grabbed.
  menu.popup(QPoint(0, 0));
  QCoreApplication::processEvents();
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/menus");
  // Saving does not create folders, so the path is made first; one that exists already is fine.
  QDir().mkpath(folder);
  EXPECT_TRUE(menu.grab().save(folder + u'/' + file));
  menu.hide();
}

class ResultMenusTest : public SearchWindowTest {
 protected:
  // Three rows with different titles and artists. Each test calls this before it selects anything,
  // since the rows 0 to 2 it refers to come from here.
  void Fill() {
    for (const auto& hit :
         {Hit(QStringLiteral("Rain"), QStringLiteral("Sora"), 5), Hit(QStringLiteral("Snow"), QStringLiteral("Umi"), 3),
          Hit(QStringLiteral("Wind"), QStringLiteral("Kaze"), 1)})
      List()->AddResult(hit, true);
  }
};

TEST_F(ResultMenusTest, RowMenuFollowsSelectionFilterAndShift) {
  Fill();
  struct Case {
    QList<int> selected;
    int filter;  // the filter popup's entry; 0 is off, 5 a rank filter
    Qt::KeyboardModifiers keys;
    const char* expected;
    const char* picture;
  };
  // One selected row allows filtering by artist and opening the URL, two rows switch both off. An
  // active filter enables CancelFilter, and Shift puts CopyURL in the place of ShowURL.
  const QList<Case> cases = {
      {{0},
       0,
       Qt::NoModifier,
       "Download=Download, DownloadAll=Download All, -, FilterArtist=Filter by Artist, CancelFilter=Cancel Filter "
       "(off), -, ShowURL=Open URL",
       "result-row.png"},
      {{0, 2},
       0,
       Qt::NoModifier,
       "Download=Download, DownloadAll=Download All, -, FilterArtist=Filter by Artist (off), CancelFilter=Cancel "
       "Filter (off), -, ShowURL=Open URL (off)",
       nullptr},
      {{0},
       5,
       Qt::ShiftModifier,
       "Download=Download, DownloadAll=Download All, -, FilterArtist=Filter by Artist, CancelFilter=Cancel Filter, "
       "-, CopyURL=Copy URL",
       "result-row-shift-filtered.png"},
  };
  for (const Case& c : cases) {
    // The filter is set before the rows are selected, so the row numbers count in the list as
    // filtered.
    window->FilterSelect()->setCurrentIndex(c.filter);
    // Without this the third case, which wants row 0 alone, would still have row 2 selected from
    // the second.
    List()->clearSelection();
    for (int row : c.selected) List()->SetSelected(row, true);
    // Stands for the keys held down, and must be set before the menu is built, since that is when
    // Shift matters.
    modifiers = c.keys;
    QMenu menu;
    window->SearchResultsList_ConstructContextualMenu(&menu);
    EXPECT_EQ(Seen(menu), QString::fromUtf8(c.expected));
    if (c.picture) SavePicture(menu, QString::fromLatin1(c.picture));
  }
  // Items already in the base stay first; a missing base or list is refused.
  QMenu base;
  base.addAction(QStringLiteral("Earlier"))->setObjectName(QStringLiteral("Earlier"));
  modContextualMenu::CreateBaseForResultsList(&base, List());
  // The one earlier item plus seven new ones: five commands and two separators.
  EXPECT_EQ(base.actions().size(), 8);
  EXPECT_EQ(base.actions().first()->objectName(), QStringLiteral("Earlier"));
  EXPECT_ANY_THROW(modContextualMenu::CreateBaseForResultsList(nullptr, List()));
  EXPECT_ANY_THROW(modContextualMenu::CreateBaseForResultsList(&base, nullptr));
}

TEST_F(ResultMenusTest, HeaderMenuListsEveryColumnWithItsTick) {
  Fill();
  // Hidden on purpose, so that #2 loses its tick although its default width would show it.
  List()->SetColumnVisible(ResultBox::kArtist, false);
  QMenu menu;
  window->SearchResultsList_HeaderMenu(&menu);
  EXPECT_EQ(Seen(menu),
            QString::fromUtf8("ResetColumnSize=Reset Columns To Default, -, ToggleVisibleColumn=ランク (ticked) #0, "
                              "ToggleVisibleColumn=タイトル (ticked) #1, ToggleVisibleColumn=アーティスト #2, "
                              "ToggleVisibleColumn=作詞 #3, ToggleVisibleColumn=作曲 #4, "
                              "ToggleVisibleColumn=歌い出し (ticked) #5, ToggleVisibleColumn=情報 #6, "
                              "ToggleVisibleColumn=ソース (ticked) #7, ToggleVisibleColumn=URL #8"));
  SavePicture(menu, QStringLiteral("result-header.png"));
  // The default widths leave 作詞, 作曲, 情報 and URL without width: they do not show and are not
  // ticked. Choosing an unticked column shows it.
  window->SearchResultsList_HeaderMenuAction(menu.actions().at(4));
  // Entry 4 of the menu is the column numbered 2, since the reset command and a separator take
  // places 0 and 1.
  EXPECT_TRUE(List()->IsColumnVisible(ResultBox::kArtist));
}

TEST_F(ResultMenusTest, ARealContextClickOnAFilledListOpensTheRowMenu) {
  Fill();
  ShowActive(List());
  List()->SetSelected(1, true);
  QStringList seen;
  // Queued before the event is sent, because the menu runs its own loop inside sendEvent. The
  // timer fires in that loop, reads the items and closes the menu, without which sendEvent would
  // not return. If no menu opens, seen stays empty and the comparison fails.
  QTimer::singleShot(0, List(), [&seen] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) seen << a->objectName() + (a->isEnabled() ? QString() : QStringLiteral("(off)"));
    menu->close();
  });
  // The centre of the second column in the selected row. The event carries the point twice,
  // relative to the viewport and on the screen.
  const QPoint pos = List()->visualRect(List()->model()->index(1, 1)).center();
  QContextMenuEvent e(QContextMenuEvent::Mouse, pos, List()->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(List()->viewport(), &e);
  EXPECT_EQ(seen, QStringList({"Download", "DownloadAll", "FilterArtist", "CancelFilter(off)", "ShowURL"}));
}

// The shared edit items and commands on a text field and a text area, editable and read only.
TEST(modTextEdit, CommandsByNameOnEditableAndReadOnlyControls) {
  struct Case {
    const char* name;
    bool readOnly;
    bool handled;
    const char* text;       // the control's text afterwards; it starts as "Blue Sky" with "Blue " selected
    const char* clipboard;  // it starts as "clip"
  };
  // Names match in any case, as "copy" and "PASTE" show. On a read-only control the edit commands
  // count as handled though the text stays, and Cut still copies "Blue ". An unknown or empty name
  // returns false and changes nothing.
  const QList<Case> cases = {
      {"Cut", false, true, "Sky", "Blue "},           {"copy", false, true, "Blue Sky", "Blue "},
      {"PASTE", false, true, "clipSky", "clip"},      {"Clear", false, true, "Sky", "clip"},
      {"SelectAll", false, true, "Blue Sky", "clip"}, {"ShowFloatingWindow", false, false, "Blue Sky", "clip"},
      {"", false, false, "Blue Sky", "clip"},         {"Cut", true, true, "Blue Sky", "Blue "},
      {"Paste", true, true, "Blue Sky", "clip"},      {"Clear", true, true, "Blue Sky", "clip"},
  };
  for (const Case& c : cases) {
    QLineEdit line;
    QTextEdit area;
    // Text, selection and clipboard are set afresh for each control, as the first one's command
    // may have changed the clipboard they share.
    for (QWidget* control : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&area)}) {
      SCOPED_TRACE(std::string(c.name) + (c.readOnly ? " read-only " : " ") + control->metaObject()->className());
      QApplication::clipboard()->setText(QStringLiteral("clip"));
      line.setText(QStringLiteral("Blue Sky"));
      line.setSelection(0, 5);
      line.setReadOnly(c.readOnly);
      area.setPlainText(QStringLiteral("Blue Sky"));
      QTextCursor cursor = area.textCursor();
      // textCursor returns a copy, so the selection made on it has no effect until setTextCursor.
      // KeepAnchor leaves the start at 0 while the end moves to 5, which selects "Blue ".
      cursor.setPosition(0);
      cursor.setPosition(5, QTextCursor::KeepAnchor);
      area.setTextCursor(cursor);
      area.setReadOnly(c.readOnly);
      EXPECT_EQ(modTextEdit::HandleContextualMenuAction(control, QString::fromLatin1(c.name)), c.handled);
      EXPECT_EQ(control == &line ? line.text() : area.toPlainText(), QString::fromLatin1(c.text));
      EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(c.clipboard));
    }
  }
  // The items offered: a read-only control without a selection still shows all three, disabled.
  QLineEdit field;
  field.setReadOnly(true);
  QMenu menu;
  menu.addAction(QStringLiteral("Mine"))->setObjectName(QStringLiteral("Mine"));
  modTextEdit::HandleConstructContextualMenu(&field, &menu);
  // The new items follow the one already in the menu. Paste is off because the field is read-only,
  // Cut and Copy also for want of a selection.
  EXPECT_EQ(Seen(menu), QStringLiteral("Mine=Mine, Cut=Cu&t (off), Copy=&Copy (off), Paste=&Paste (off)"));
  QMenu editable;
  QLineEdit typed;
  typed.setText(QStringLiteral("Blue Sky"));
  // Selects "Blue" in an editable field, which is what turns Cut and Copy on here.
  typed.setSelection(0, 4);
  modTextEdit::HandleConstructContextualMenu(&typed, &editable);
  EXPECT_EQ(Seen(editable), QStringLiteral("Cut=Cu&t, Copy=&Copy, Paste=&Paste"));
  SavePicture(editable, QStringLiteral("text-edit.png"));
}

}  // namespace
}  // namespace searchwindowtest
