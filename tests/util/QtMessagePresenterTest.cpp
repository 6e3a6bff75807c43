// The real presenter, driven by key presses sent to the box it shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "support/QtGTest.h"
#include "util/QtMessagePresenter.h"

namespace {

// Once the box is up, hands it to `act` (which must close it). A box that `act` never gets is closed
// after a few seconds, so the test fails instead of waiting.
void WhenBoxShows(std::function<void(QMessageBox*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act, tries = 0]() mutable {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const bool giveUp = ++tries > 500;
    if ((!box || !box->isVisible()) && !giveUp) return;
    poll->stop();
    poll->deleteLater();
    if (!giveUp) return act(box);
    ADD_FAILURE() << "no message box came up to answer";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* stuck = qobject_cast<QMessageBox*>(w)) stuck->done(0);
  });
  poll->start();
}

modMsg::MessageDialog Confirmation() {
  modMsg::MessageDialog d;
  d.title = QStringLiteral("T");
  d.message = QStringLiteral("<b>not bold</b>");
  d.explanation = QStringLiteral("<i>plain</i>");
  d.icon = modMsg::Icon::Caution;
  d.action = {U("続ける"), true, true, false};
  d.cancel = {U("中止"), true, false, true};
  return d;
}

}  // namespace

TEST(QtMessagePresenter, ReturnAndEscapePressTheDefaultAndCancelButtons) {
  QtMessagePresenter presenter;
  QStringList labelsInPlainText;
  WhenBoxShows([&](QMessageBox* box) {
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label->text().contains(QLatin1Char('<'))) labelsInPlainText << QString::number(label->textFormat() == Qt::PlainText);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(presenter.ShowDialog(Confirmation()), U("続ける"));
  EXPECT_EQ(labelsInPlainText, QStringList({QStringLiteral("1"), QStringLiteral("1")}));

  WhenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(presenter.ShowDialog(Confirmation()), U("中止"));
}

TEST(QtMessagePresenter, EscapePressesNothingInANoticeWithoutCancelButton) {
  QtMessagePresenter presenter;
  modMsg::MessageDialog d;
  d.message = QStringLiteral("ID");
  d.action = {QStringLiteral("OK"), true, true, false};
  d.alternate = {U("クリップボードにコピー..."), true, false, false};
  WhenBoxShows([](QMessageBox* box) {
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
    for (QAbstractButton* b : box->buttons())
      if (b->text() == U("クリップボードにコピー...")) b->click();
  });
  EXPECT_EQ(presenter.ShowDialog(d), U("クリップボードにコピー..."));
}

TEST(QtMessagePresenter, PlainBoxesGiveTheCodeOfTheirButton) {
  QtMessagePresenter presenter;
  const modMsg::PlainBox retry{QStringLiteral("A\n\nB"), QStringLiteral("Retry Confirmation"), 53};
  WhenBoxShows([](QMessageBox* box) {
    EXPECT_EQ(box->text(), QStringLiteral("A\n\nB"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(presenter.ShowPlainBox(retry), modMsg::kResultRetry);
  WhenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(presenter.ShowPlainBox(retry), modMsg::kResultCancel);

  WhenBoxShows([](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(presenter.ShowPlainBox({QStringLiteral("A"), QStringLiteral("Error"), 16}), modMsg::kResultOK);
}
