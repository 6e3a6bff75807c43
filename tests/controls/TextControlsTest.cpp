#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "ContextMenuDriver.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextField.h"
#include "support/QtGTest.h"

namespace {

const QList<MenuItemSeen> kShared(bool cut, bool copy, bool paste) {
  return {{U("Cut"), cut}, {U("Copy"), copy}, {U("Paste"), paste}};
}

// The point of a field where its n-th character (from 0) is drawn.
QPoint CharPoint(QLineEdit& f, int n) {
  return QPoint(6 + f.fontMetrics().horizontalAdvance(f.text().left(n)), f.height() / 2);
}

TEST(QVTextField, ContextualMenuActsOnTheSelectionTheUserMade) {
  QVTextField field;
  field.setText(U("first second"));
  ShowActive(&field);
  field.setSelection(6, 6);
  QGuiApplication::clipboard()->clear();

  // A right click on the first word: the menu works on the second one, selected all along.
  QString selectedWhileBuilt;
  field.ConstructContextualMenu = [&](QMenu*) {
    selectedWhileBuilt = field.selectedText();
    return false;
  };
  const auto items = ContextClick(&field, CharPoint(field, 2), U("Copy"));
  EXPECT_EQ(items, kShared(true, true, true));
  EXPECT_EQ(selectedWhileBuilt, U("second"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), U("second"));

  // A second menu puts the same range back, even after the selection was moved meanwhile by the menu.
  field.setSelection(0, 5);
  EXPECT_EQ(ContextClick(&field, CharPoint(field, 8), U("Cut")), kShared(true, true, true));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), U("first"));
  EXPECT_EQ(field.text(), U(" second"));
}

TEST(QVTextField, RestoredInsertionPointDisablesCutAndCopy) {
  QVTextField field;
  ShowActive(&field);
  EXPECT_EQ(ContextClick(&field, QPoint(5, 5), QString()), kShared(false, false, true));
  field.setText(U("abc"));
  field.setReadOnly(true);
  EXPECT_EQ(ContextClick(&field, QPoint(5, 5), QString()), kShared(false, false, false));
  field.selectAll();
  EXPECT_EQ(ContextClick(&field, QPoint(5, 5), QString()), kShared(false, true, false));
}

TEST(QVTextArea, ReadOnlyTextOffersCopyOfTheSelectionOnly) {
  QVTextArea area;
  area.setPlainText(U("規約の本文\n二行目"));
  area.setReadOnly(true);
  ShowActive(&area);
  EXPECT_EQ(ContextClick(area.viewport(), QPoint(5, 5), QString()), kShared(false, false, false));
  area.SetSelStart(3);
  area.SetSelLength(4);
  EXPECT_EQ(area.SelStart(), 3);
  EXPECT_EQ(area.SelLength(), 4);
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(ContextClick(area.viewport(), QPoint(40, 30), U("Copy")), kShared(false, true, false));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), U("本文\n二"));
  EXPECT_EQ(area.toPlainText(), U("規約の本文\n二行目"));
}

// The holder's handler decides what else the menu holds and whether the shared items follow.
TEST(QVTextArea, HolderFillsTheMenuBeforeTheSharedItems) {
  QVTextArea area;
  const auto build = [&area] {
    QMenu menu;
    EXPECT_TRUE(area.Event_ConstructContextualMenu(&menu));
    QStringList names;
    for (QAction* a : menu.actions()) names.append(a->objectName());
    return names;
  };
  EXPECT_EQ(build(), (QStringList{U("Cut"), U("Copy"), U("Paste")}));
  bool whole = false;
  area.ConstructContextualMenu = [&whole](QMenu* base) {
    base->addAction(U("検索"))->setObjectName(U("Search"));
    return whole;
  };
  EXPECT_EQ(build(), (QStringList{U("Search"), U("Cut"), U("Copy"), U("Paste")}));
  whole = true;
  EXPECT_EQ(build(), QStringList{U("Search")});
}

TEST(QVTextArea, HolderActsFirstThenTheSharedEditAction) {
  QVTextArea area;
  area.setPlainText(U("abc"));
  area.selectAll();
  QStringList seen;
  area.ContextualMenuAction = [&seen](QAction* item) {
    seen.append(item->objectName());
    return item->objectName() == QLatin1String("Mine");
  };
  QAction copy, mine, other;
  copy.setObjectName(U("Copy"));
  mine.setObjectName(U("Mine"));
  other.setObjectName(U("Other"));
  copy.setText(U("SelectAll"));  // the name counts, never the caption
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(area.Event_ContextualMenuAction(&copy));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), U("abc"));
  EXPECT_TRUE(area.Event_ContextualMenuAction(&mine));
  EXPECT_FALSE(area.Event_ContextualMenuAction(&other));
  EXPECT_EQ(seen, (QStringList{U("Copy"), U("Mine"), U("Other")}));

  QAction clear, selectAll;
  clear.setObjectName(U("Clear"));
  selectAll.setObjectName(U("SelectAll"));
  area.SetSelStart(1);
  area.SetSelLength(1);
  EXPECT_TRUE(area.Event_ContextualMenuAction(&clear));
  EXPECT_EQ(area.toPlainText(), U("ac"));
  EXPECT_TRUE(area.Event_ContextualMenuAction(&selectAll));
  EXPECT_EQ(area.SelStart(), 0);
  EXPECT_EQ(area.SelLength(), 2);
}

TEST(TrueTextField, PassesOpenKeysAndCloseToTheHolder) {
  QWidget window;
  auto* field = new QVTextField(&window);
  QSignalSpy opened(field, &TrueTextField::Open);
  QSignalSpy closed(field, &TrueTextField::Close);
  window.show();
  window.hide();
  window.show();
  EXPECT_EQ(opened.count(), 1);

  // Without a handler every key is typed; a handler's true consumes the key.
  QTest::keyClicks(field, U("ab"));
  EXPECT_EQ(field->text(), U("ab"));
  QStringList keys;
  field->KeyDown = [&keys](const QString& key) {
    keys.append(key);
    return key == QLatin1String("x") || key == QString(QChar(27));
  };
  QTest::keyClicks(field, U("xyx"));
  QTest::keyClick(field, Qt::Key_Escape);
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(field->text(), U("aby"));
  EXPECT_EQ(keys, (QStringList{U("x"), U("y"), U("x"), QString(QChar(27)), QString(QChar(30))}));

  window.close();
  EXPECT_EQ(closed.count(), 1);
}

}  // namespace
