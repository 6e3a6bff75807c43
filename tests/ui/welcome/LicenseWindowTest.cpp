// The terms-of-use agreement window: how each button and key answers, and what the text allows.

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "WelcomeFixture.h"
#include "controls/QVTextArea.h"
#include "support/QtGTest.h"
#include "ui/welcome/winAbout.h"
#include "ui/welcome/winLicense.h"

namespace {

using welcometest::WelcomeFixture;
using LicenseWindowTest = WelcomeFixture;

// Each row answers a newly opened agreement in one way, then checks whether the window went away
// and whether consent was stored. Only a click on the agree button may do both.
TEST_F(LicenseWindowTest, OnlyTheAgreeButtonConsentsAndEveryOtherWayOutDeclines) {
  struct Case {
    const char* what;
    std::function<void(winLicense*)> act;
    bool closed;
    bool licence;
  };
  const Case cases[] = {
      {"agree", [](winLicense* w) { QTest::mouseClick(w->BtnAgree(), Qt::LeftButton); }, true, true},
      {"disagree", [](winLicense* w) { QTest::mouseClick(w->BtnDisagree(), Qt::LeftButton); }, true, false},
      {"Escape", [](winLicense* w) { QTest::keyClick(w, Qt::Key_Escape); }, true, false},
      {"the window manager's close", [](winLicense* w) { w->close(); }, true, false},
      {"Return on the agree button",
       [](winLicense* w) {
         // QDialog normally lets Return or Enter press a button. Here neither key may answer, even
         // with the agree button focused, so consent cannot be given by a stray key press.
         w->BtnAgree()->setFocus();
         QTest::keyClick(w->BtnAgree(), Qt::Key_Return);
         QTest::keyClick(w, Qt::Key_Enter);
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first row stores consent, which would otherwise still be set when the declining rows are
    // checked.
    modPrefs::system_licence = false;
    // Closing may delete the window, so a QPointer is used and the check below accepts either a
    // deleted or a hidden one.
    QPointer<winLicense> window = winLicense::instance();
    // open() shows the dialog as modal but returns at once, unlike exec(), so the row's action can
    // run next.
    window->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    c.act(window);
    QApplication::processEvents();
    EXPECT_EQ(!window || !window->isVisible(), c.closed);
    EXPECT_EQ(modPrefs::system_licence, c.licence);
    // Only the Return row should still be open here. Closing it and running the deferred deletes
    // keeps its window out of the next row.
    if (window && window->isVisible()) window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LicenseWindowTest, TheTextCanBeReadAndCopiedButNotChanged) {
  winLicense* window = winLicense::instance();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QVTextArea* text = window->EFlicenceText();
  const QString agreement = text->toPlainText();
  EXPECT_TRUE(agreement.startsWith(U(u8"ソフトウェア使用許諾契約書\n\n　")));
  for (const char* article : {"1. 総則　", "8. 管理用サーバへの接続に関する同意　", "10. 免責事項　", "13. 準拠法　"})
    EXPECT_TRUE(agreement.contains(U(article))) << article;

  text->setFocus();
  QTest::keyClicks(text, QStringLiteral("typed"));
  // A cut in an editable field would remove the text and the selection with it. Both must survive,
  // which shows that the text can be selected but not altered.
  text->selectAll();
  QTest::keyClick(text, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(text->toPlainText(), agreement);
  EXPECT_TRUE(text->textCursor().hasSelection());

  // The restricted menu bar: Quit, no Close.
  auto* menu = window->findChild<QMenuBar*>();
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* title : menu->actions())
    for (QAction* item : title->menu()->actions()) items.append(item->objectName());
  EXPECT_TRUE(items.contains(QStringLiteral("FileQuit")));
  EXPECT_TRUE(items.contains(QStringLiteral("HelpAboutQuavero")));
  EXPECT_FALSE(items.contains(QStringLiteral("FileClose")));
  EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("Content"))->size(), QSize(600, 350));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
}

// The About item of the agreement's own menu bar: the About window opens over the waiting agreement,
// takes clicks and closes, and the agreement is answered afterwards.
TEST_F(LicenseWindowTest, TheAboutWindowOpenedFromItsMenuIsUsableWhileTheAgreementWaits) {
  winLicense* window = winLicense::instance();
  QAction* about = nullptr;
  for (QAction* title : window->findChild<QMenuBar*>()->actions())
    for (QAction* item : title->menu()->actions())
      if (item->objectName() == QLatin1String("HelpAboutQuavero")) about = item;
  ASSERT_NE(about, nullptr);
  // The steps inside the timer record their outcome here instead of asserting, because an early
  // return would skip the final click and leave exec() waiting forever.
  bool usable = false;
  // exec() blocks, so the steps are queued first. The zero timer fires once the dialog's own event
  // loop is running.
  QTimer::singleShot(0, window, [&] {
    about->trigger();
    QPointer<winAbout> shown = winAbout::instance();
    if (QTest::qWaitForWindowExposed(shown)) {
      QTest::mouseClick(shown->QVIcon(), Qt::LeftButton, {}, QPoint(160, 170));
      usable = shown->ClickCounter() == 1;
      // The keys go where the desktop sends them: to the active window's focus.
      QTest::qWait(20);
      usable = usable && QApplication::activeWindow() == shown;
      QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
      QTest::keyClick(keys, Qt::Key_W, Qt::ControlModifier);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // The QPointer turns null only when the window is really destroyed, so this proves that
      // Ctrl+W closed it rather than merely hid it.
      usable = usable && !shown;
      // Opened again, Escape closes it and leaves the agreement waiting.
      about->trigger();
      shown = winAbout::instance();
      if (QTest::qWaitForWindowActive(shown)) {
        keys = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(keys, Qt::Key_Escape);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The agreement also closes on Escape, so its being visible shows that the key went to the
        // About window alone.
        usable = usable && !shown && window->isVisible();
      } else {
        usable = false;
      }
    }
    // Reached on every path above, since this click is what ends exec().
    QTest::mouseClick(window->BtnAgree(), Qt::LeftButton);
  });
  EXPECT_EQ(window->exec(), QDialog::Accepted);
  EXPECT_TRUE(usable);
  EXPECT_TRUE(modPrefs::system_licence);
}

}  // namespace
