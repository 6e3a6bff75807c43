#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ContextMenuDriver.h"
#include "controls/QVSearchField.h"
#include "support/QtGTest.h"

namespace {

const QString kPlaceholder = U("ここに入力...");

QColor TextColor(const QLineEdit& f) {
  return f.palette().color(QPalette::Active, QPalette::Text);
}

// A window with two search fields, shown and active.
struct SearchWindow {
  QWidget window;
  QVSearchField* title = new QVSearchField(&window);
  QVSearchField* artist = new QVSearchField(&window);
  SearchWindow() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(title);
    layout->addWidget(artist);
  }
  void Show() { ShowActive(artist); }
};

TEST(QVSearchField, OpeningShowsThePlaceholderAfterTheHolderRan) {
  SearchWindow w;
  QString textInHandler = U("unset");
  QObject::connect(w.title, &QVSearchField::Open, [&] { textInHandler = w.title->text(); });
  w.Show();
  EXPECT_EQ(textInHandler, QString());
  EXPECT_EQ(w.title->text(), kPlaceholder);
  EXPECT_EQ(TextColor(*w.title), QColor(127, 127, 127));
  EXPECT_TRUE(w.title->IsEmpty());
}

TEST(QVSearchField, PlaceholderGoesAndComesWithTheFocus) {
  SearchWindow w;
  w.Show();
  w.title->setFocus();
  EXPECT_EQ(w.title->text(), QString());
  EXPECT_EQ(TextColor(*w.title), QColor(0, 0, 0));
  QTest::keyClicks(w.title, U("Yoru"));
  w.artist->setFocus();
  EXPECT_EQ(w.title->text(), U("Yoru"));
  EXPECT_EQ(TextColor(*w.title), QColor(0, 0, 0));
  EXPECT_FALSE(w.title->IsEmpty());

  // A typed text equal to the placeholder, in any letter case, is no keyword.
  w.title->SetEmptyString(U("Type here"));
  w.title->setFocus();
  w.title->setText(U("TYPE HERE"));
  EXPECT_TRUE(w.title->IsEmpty());
  w.artist->setFocus();
  EXPECT_EQ(w.title->text(), U("Type here"));
  EXPECT_EQ(TextColor(*w.title), QColor(127, 127, 127));
  w.title->setFocus();
  EXPECT_EQ(w.title->text(), QString());
}

TEST(QVSearchField, SetTextEndsAsIfTheUserTypedAndLeft) {
  for (bool active : {true, false}) {
    SearchWindow w;
    if (active) w.Show();
    w.artist->setFocus();
    w.title->SetText(U("紅蓮華"));
    EXPECT_EQ(w.title->text(), U("紅蓮華"));
    EXPECT_EQ(TextColor(*w.title), QColor(0, 0, 0));
    EXPECT_FALSE(w.title->IsEmpty());
    EXPECT_EQ(w.window.focusWidget(), nullptr) << active;

    w.title->SetText(QString());
    EXPECT_EQ(w.title->text(), kPlaceholder) << active;
    EXPECT_EQ(TextColor(*w.title), QColor(127, 127, 127));
    EXPECT_TRUE(w.title->IsEmpty());
    EXPECT_EQ(w.window.focusWidget(), nullptr);
  }
}

TEST(QVSearchField, WritingThePlaceholder) {
  SearchWindow w;
  w.Show();
  // Empty and focused: the new placeholder shows at once, still black, and turns grey on leaving.
  w.title->setFocus();
  w.title->SetEmptyString(U("曲名"));
  EXPECT_EQ(w.title->text(), U("曲名"));
  EXPECT_EQ(TextColor(*w.title), QColor(0, 0, 0));
  w.artist->setFocus();
  EXPECT_EQ(TextColor(*w.title), QColor(127, 127, 127));
  // Holding a keyword: nothing changes on screen.
  w.title->SetText(U("keyword"));
  w.title->SetEmptyString(U("別の"));
  EXPECT_EQ(w.title->text(), U("keyword"));
  // An empty placeholder: empty exactly when the text is, and refreshing only turns it grey.
  w.artist->SetEmptyString(QString());
  w.artist->setText(QString());
  w.artist->RefreshEmptyString();
  EXPECT_EQ(w.artist->text(), QString());
  EXPECT_EQ(TextColor(*w.artist), QColor(127, 127, 127));
  EXPECT_TRUE(w.artist->IsEmpty());
  w.artist->setText(U(" "));
  EXPECT_FALSE(w.artist->IsEmpty());
}

TEST(QVSearchField, KeysAndContextualMenuAreTheFieldsOwn) {
  SearchWindow w;
  w.Show();
  // The holder's handlers are never asked: no key is swallowed, the menu is the shared one.
  w.title->KeyDown = [](const QString&) { return true; };
  bool holderAsked = false;
  w.title->ConstructContextualMenu = [&](QMenu* base) {
    holderAsked = true;
    base->addAction(U("x"));
    return true;
  };
  w.title->setFocus();
  QTest::keyClicks(w.title, U("ab"));
  EXPECT_EQ(w.title->text(), U("ab"));
  w.title->selectAll();
  const auto items = ContextClick(w.title, QPoint(5, 5), U("Cut"));
  EXPECT_EQ(items, (QList<MenuItemSeen>{{U("Cut"), true}, {U("Copy"), true}, {U("Paste"), true}}));
  EXPECT_FALSE(holderAsked);
  EXPECT_EQ(w.title->text(), QString());
  QAction other;
  other.setObjectName(U("Other"));
  EXPECT_FALSE(w.title->Event_ContextualMenuAction(&other));
}

}  // namespace
