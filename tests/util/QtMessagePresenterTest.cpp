// The real presenter, driven by key presses sent to the box it shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTextLayout>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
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
      if (label->text().contains(QLatin1Char('<')))
        labelsInPlainText << QString::number(label->textFormat() == Qt::PlainText);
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

TEST(QtMessagePresenter, TheApplyQuestionIsWideEnoughAndWrapsOnlyOutsideTheTitle) {
  QtMessagePresenter presenter;
  modMsg::Presenter* previous = modMsg::SetPresenter(&presenter);
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  QDir().mkpath(folder);
  const struct {
    QString title;
    bool wraps;
    const char* picture;
  } cases[] = {
      {U("残酷な天使のテーゼ"), false, "apply-confirmation.png"},
      {U("夜に駆ける (THE FIRST TAKE ver.) ～Acoustic Session 2020～"), true, "apply-confirmation-long-title.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const QString question = U("この歌詞を《") + c.title + U("》に設定してもよろしいですか？");
    WhenBoxShows([&](QMessageBox* box) {
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      if (!label) {
        ADD_FAILURE() << "no explanation label";
        return box->done(0);
      }
      EXPECT_GE(box->width(), 400);
      // The lines the label lays its text out in: none may start inside the title.
      const QString shown = label->text();
      QTextLayout layout(shown, label->font());
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      QList<int> starts;
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        starts << line.textStart();
      }
      layout.endLayout();
      EXPECT_EQ(starts.size() > 1, c.wraps);
      const qsizetype open = shown.indexOf(u'《'), close = shown.indexOf(u'》');
      for (int start : starts) EXPECT_FALSE(start > open && start <= close) << start;
      EXPECT_TRUE(box->grab().save(QDir(folder).filePath(QString::fromLatin1(c.picture))));
      QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(modMsg::ContinueConfirmation(U("Rain / ABC") + QChar(u'\n') + U("「歌詞の最初の行」"), question));
  }
  modMsg::SetPresenter(previous);
}

// Japanese text wraps between phrases, at whatever width the box has: the explanation of a write that
// failed on a full disk never starts a line inside a phrase, so no line is a lone "い。", nor does a
// polite ご stay behind its word, nor もう一度 come apart.
TEST(QtMessagePresenter, JapaneseLinesBreakBetweenPhrases) {
  QtMessagePresenter presenter;
  const struct {
    const char* picture;
    QString explanation;
    QStringList phrases;  // where a line may begin
    int lines = 4;        // the narrowest layout wraps the explanation into this many lines at least
  } cases[] = {
      {"disk-full-box.png",
       U("ディスクの空き容量が足りません。空き容量を増やしてから、もう一度適用してください。\n"
         "曲のファイルは元のままです。"),
       {U("ディスクの"), U("空き"), U("容量が"), U("足りません。"), U("容量を"), U("増やしてから、"),
        U("もう一度適用してください。"), U("曲の"), U("ファイルは"), U("元のままです。")}},
      // The box when no player can be started.
      {"no-player-to-start-box.png",
       U("起動できるプレーヤーが見つかりませんでした。MPRISに対応したプレーヤーを起動してから、もう一度お試しください"
         "。"),
       {U("起動できる"), U("プレーヤーが"), U("見つかりませんでした。"), U("MPRISに"), U("対応した"), U("プレーヤーを"),
        U("起動してから、"), U("もう一度お試しください。")},
       3},
      {"two-sentences-box.png",
       U("キーワードに対して適切な検索サイトが見当たりませんでした。他のサイトを選択するか、検索キーワードを変更して"
         "ください。環境設定の「接続」でプロキシの設定をご確認ください。"),
       {U("キーワードに"), U("対して"), U("適切な"), U("検索サイトが"), U("見当たりませんでした。"), U("他の"),
        U("サイトを"), U("選択するか、"), U("検索キーワードを"), U("変更してください。"), U("環境設定の"),
        U("「接続」で"), U("プロキシの"), U("設定を"), U("ご確認ください。")}},
  };
  const QChar joiner(0x2060);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    modMsg::MessageDialog d;
    d.message = U("《夜に駆ける》に歌詞を設定できませんでした。");
    d.explanation = c.explanation;
    d.action = {QStringLiteral("OK"), true, true, false};
    int mostLines = 0;
    WhenBoxShows([&](QMessageBox* box) {
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      if (!label) {
        ADD_FAILURE() << "no explanation label";
        return box->done(0);
      }
      // As the label lays out plain text: a line end starts a new line.
      const QString shown = QString(label->text()).replace(u'\n', QChar::LineSeparator);
      const int full = label->contentsRect().width();
      for (const int width : {full, full * 3 / 4, full / 2}) {
        SCOPED_TRACE(width);
        QTextLayout layout(shown, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
          line.setLineWidth(width);
          const QString text = shown.mid(line.textStart(), line.textLength()).remove(joiner).trimmed();
          if (text.isEmpty()) continue;
          EXPECT_TRUE(std::any_of(c.phrases.begin(), c.phrases.end(), [&](const QString& p) {
            return text.startsWith(p);
          })) << text.toStdString();
        }
        layout.endLayout();
        mostLines = std::max(mostLines, lines);
      }
      const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
      QDir().mkpath(folder);
      EXPECT_TRUE(box->grab().save(QDir(folder).filePath(QString::fromLatin1(c.picture))));
      QTest::keyClick(box, Qt::Key_Return);
    });
    presenter.ShowDialog(d);
    EXPECT_GE(mostLines, c.lines);
  }
}

// The joiners that hold a title on one line are for the screen only: whatever is copied from the box,
// a part of its text or all of it, reaches the clipboard without them.
TEST(QtMessagePresenter, CopiedTextCarriesNoTitleJoiners) {
  QtMessagePresenter presenter;
  modMsg::MessageDialog d;
  d.message = U("《残酷な天使のテーゼ》には歌詞が設定できません。");
  d.explanation = U("この形式のファイルには歌詞を保存できません。");
  d.action = {QStringLiteral("OK"), true, true, false};
  const QChar joiner(0x2060);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString foreign = U("a") + joiner + U("b");
  QStringList copied;
  WhenBoxShows([&](QMessageBox* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !label->text().contains(joiner)) {
      ADD_FAILURE() << "the title is not held together";
      return box->done(0);
    }
    // The box's text is selectable: a part of it, then all of it.
    for (const int length : {int(label->text().indexOf(u'》')) + 1, int(label->text().size())}) {
      label->setSelection(0, length);
      clipboard->clear();
      QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
      copied << clipboard->text();
    }
    // Another program's text is left alone, joiners and all.
    clipboard->setText(foreign);
    copied << clipboard->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  presenter.ShowDialog(d);
  ASSERT_EQ(copied.size(), 3);
  EXPECT_EQ(copied[0], U("《残酷な天使のテーゼ》"));
  EXPECT_EQ(copied[1], d.message);
  for (const QString& text : copied.mid(0, 2)) EXPECT_FALSE(text.contains(joiner)) << text.toStdString();
  EXPECT_EQ(copied[2], foreign);
}

// Every text of a box can be selected with the mouse and with the keyboard alone; a copy made either
// way leaves out the joiners, and Return still presses the default button afterwards.
TEST(QtMessagePresenter, BoxTextsAreSelectableByMouseAndKeyboard) {
  QtMessagePresenter presenter;
  modMsg::MessageDialog d;
  d.message = U("《夜に駆ける》の歌詞をダウンロードできませんでした。");
  d.explanation = U("歌詞サイト“www.uta-net.com”が見つかりませんでした。");
  d.action = {QStringLiteral("OK"), true, true, false};
  const QChar joiner(0x2060);
  QClipboard* clipboard = QGuiApplication::clipboard();
  QStringList copied;
  WhenBoxShows([&](QMessageBox* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* info = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label || !info) {
      ADD_FAILURE() << "the box has no text labels";
      return box->done(0);
    }
    for (QLabel* l : {label, info}) {
      EXPECT_TRUE(l->textInteractionFlags() & Qt::TextSelectableByMouse);
      EXPECT_TRUE(l->textInteractionFlags() & Qt::TextSelectableByKeyboard);
      EXPECT_NE(l->focusPolicy() & Qt::TabFocus, 0);
    }
    // The keyboard: into the explanation, all of it, copy.
    info->setFocus(Qt::TabFocusReason);
    clipboard->clear();
    QTest::keyClick(info, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(info, Qt::Key_C, Qt::ControlModifier);
    copied << clipboard->text();
    // The mouse: a drag across the headline from its first character on.
    clipboard->clear();
    label->setFocus(Qt::MouseFocusReason);
    const QPoint from(2, label->height() / 2);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(label, QPoint(label->width() - 2, label->height() / 2));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(label->width() - 2, label->height() / 2));
    EXPECT_TRUE(label->hasSelectedText());
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    copied << clipboard->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(presenter.ShowDialog(d), QStringLiteral("OK"));
  ASSERT_EQ(copied.size(), 2);
  EXPECT_EQ(copied[0], d.explanation);
  EXPECT_TRUE(copied[1].startsWith(U("《夜に駆ける》"))) << copied[1].toStdString();
  for (const QString& text : copied) EXPECT_FALSE(text.contains(joiner)) << text.toStdString();
}
