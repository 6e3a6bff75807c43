// The print command: the text it prints, the page setup it needs, the dialogs it shows, the printer it
// opens, and the print preview it builds.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTextCursor>

#include "DriverTest.h"
#include "ui/main/winPrintPreview.h"

namespace {

QList<winPrintPreview*> PreviewWindows() {
  QList<winPrintPreview*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<winPrintPreview*>(w)) found.append(p);
  return found;
}

class PrintCommandTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    modPrefs::print_showSettings = false;
  }
  void TearDown() override {
    qDeleteAll(PreviewWindows());
    DriverTest::TearDown();
  }
  void Show(const QString& lyrics) {
    Lyrics& r = *window_->MainLyrics()->LyricsData;
    r.Title = QStringLiteral("Printed Title");
    r.Credit = QStringLiteral("Lyricist");
    r.LyricsText = lyrics;
    r.Ready = true;
    window_->MainLyrics()->ShowLyrics();
  }
};

TEST_F(PrintCommandTest, PrintsTheTextOnDisplayWithTheUsersEdits) {
  Show(QStringLiteral("first line\nsecond line"));
  QTextCursor c(window_->MainLyrics()->document());
  c.movePosition(QTextCursor::End);
  c.insertText(QStringLiteral("\ntyped by the user"));
  window_->DoPrint(false);
  EXPECT_EQ(window_->StatusLine(), U(u8"印刷しました"));
  const QString text = PdfText(devices_.LastPdf());
  for (const char* line : {"Printed Title", "Lyricist", "second line", "typed by the user"})
    EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
  EXPECT_EQ(devices_.printDialogs, 0);
}

// The embedded CJK font draws these ideographs with the glyphs of radicals: the PDF's text is still
// the characters printed, while a radical that was printed (water, with no 水 beside it) stays a radical.
TEST_F(PrintCommandTest, ThePdfsTextIsTheIdeographsPrintedNotTheRadicalsSharingTheirGlyphs) {
  Show(U(u8"青木高日の歌\n⽔は部首"));
  window_->DoPrint(false);
  EXPECT_EQ(window_->StatusLine(), U(u8"印刷しました"));
  const QString text = PdfText(devices_.LastPdf());
  EXPECT_TRUE(text.contains(U(u8"青木高日の歌"))) << text.toStdString();
  EXPECT_TRUE(text.contains(U(u8"⽔は部首"))) << text.toStdString();
  for (const char* radical : {"⻘", "⽊", "⾼"}) EXPECT_FALSE(text.contains(U(radical))) << text.toStdString();
}

TEST_F(PrintCommandTest, NothingToPrintShowsNoDialogEvenWithoutAPageSetup) {
  modPrefs::SetPageSetup(QByteArray());
  window_->ChangeStatus(QStringLiteral("before"));
  dialogs_.Expect(U(u8"印刷する歌詞がありません。"));
  window_->DoPrint(false);
  EXPECT_EQ(devices_.pageSetupDialogs, 0);
  EXPECT_EQ(window_->StatusLine(), QString());
}

TEST_F(PrintCommandTest, AMissingOrUnusablePageSetupAsksForOne) {
  Show(QStringLiteral("words"));
  for (const QByteArray& stored : {QByteArray(), QByteArray("quavero-page-setup 1\nsize=0,0\nmargins=0,0,0,0\n")}) {
    modPrefs::SetPageSetup(stored);
    devices_.pageSetupAnswer.reset();  // cancelled: nothing printed, nothing stored
    window_->DoPrint(false);
    EXPECT_EQ(modPrefs::GetPageSetup(), stored);
    EXPECT_FALSE(QFile::exists(devices_.LastPdf()));
  }
  const PageSetup letter(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20)));
  devices_.pageSetupAnswer = letter;
  window_->DoPrint(false);
  EXPECT_EQ(devices_.pageSetupDialogs, 3);
  EXPECT_EQ(modPrefs::GetPageSetup(), letter.SetupString());
  EXPECT_EQ(window_->StatusLine(), U(u8"印刷しました"));
}

TEST_F(PrintCommandTest, MarginsThatLeaveNoRoomAreRefused) {
  Show(QStringLiteral("words"));
  // A4 with 18-point printer margins: 559.28 × 805.89 printable; one column 529.28 wide.
  modPrefs::print_marginLeft = 15;
  modPrefs::print_marginRight = 15;
  modPrefs::view_fontSize = 530;
  dialogs_.Expect(U(u8"指定された余白は、用紙に対して大きすぎます。"));
  window_->DoPrint(false);
  EXPECT_FALSE(QFile::exists(devices_.LastPdf()));
  EXPECT_EQ(dialogs_.Pending(), 0);

  // A font that passes the margins check but whose ascent is taller than the printable height: the
  // layout stops with its own message instead of opening pages without end.
  modPrefs::view_fontSize = 500;
  modPrefs::print_marginTop = 271;  // 519.89 points high
  dialogs_.Expect(U(u8"印刷可能な領域が小さすぎるため、印刷に失敗しました。"));
  window_->DoPrint(true);
  EXPECT_TRUE(PreviewWindows().isEmpty());
  EXPECT_EQ(dialogs_.Pending(), 0);
}

TEST_F(PrintCommandTest, ThePrintDialogAndThePrinter) {
  Show(QStringLiteral("words"));
  modPrefs::print_showSettings = true;
  devices_.printDialogAnswer = false;
  window_->DoPrint(false);
  EXPECT_EQ(devices_.printDialogs, 1);
  EXPECT_EQ(window_->StatusLine(), QString());

  // Shift shows the dialog even when the preferences say not to.
  modPrefs::print_showSettings = false;
  devices_.printDialogAnswer = true;
  modifiers_ = Qt::ShiftModifier;
  window_->DoPrint(false);
  EXPECT_EQ(devices_.printDialogs, 2);
  EXPECT_EQ(window_->StatusLine(), U(u8"印刷しました"));

  modifiers_ = Qt::NoModifier;
  devices_.printerAvailable = false;
  dialogs_.Expect(U(u8"プリンタが取得できませんでした。"));
  window_->DoPrint(false);
  EXPECT_EQ(dialogs_.Pending(), 0);
}

TEST_F(PrintCommandTest, ThePreviewOpensItsOwnWindowWithoutDialogs) {
  Show(QStringLiteral("words"));
  modPrefs::print_showSettings = true;
  modifiers_ = Qt::ShiftModifier;
  window_->DoPrint(true);
  EXPECT_EQ(devices_.printDialogs, 0);
  EXPECT_EQ(window_->StatusLine(), U(u8"印刷プレビューを表示しました"));
  const QList<winPrintPreview*> windows = PreviewWindows();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Print Preview (Page 1 of 1)"));
  EXPECT_TRUE(windows[0]->isVisible());

  // A long text takes several pages, and each preview is a window of its own.
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines.append(QStringLiteral("line %1").arg(i));
  Show(lines.join(u'\n'));
  window_->DoPrint(true);
  ASSERT_EQ(PreviewWindows().size(), 2);
  bool several = false;
  for (winPrintPreview* w : PreviewWindows()) several |= w->GoNextPage()->isEnabled();
  EXPECT_TRUE(several);
}

TEST_F(PrintCommandTest, CopyTakesTheRenderedTemplate) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  window_->DoCopy();
  EXPECT_EQ(window_->StatusLine(), U(u8"コピーするものがありません"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

  Show(QStringLiteral("words"));
  window_->DoCopy();
  EXPECT_EQ(window_->StatusLine(), U(u8"コピーしました"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), ViewText());
  modPrefs::copy_format = QStringLiteral("plain text");
  window_->DoCopy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain text"));

  // The player is not contacted while there is nothing to write.
  window_->MainLyrics()->LyricsData->Ready = false;
  for (const bool manual : {false, true}) {
    window_->DoiTunes(manual);
    EXPECT_EQ(window_->StatusLine(), U(u8"設定する歌詞がありません。"));
  }
}

}  // namespace
