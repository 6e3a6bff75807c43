// Printing the lyrics on display in the program's own page layout, on paper or as print preview pages.

#include <QFont>
#include <QPrinter>
#include <QRawFont>

#include "controls/LyricsField.h"
#include "platform/KeyboardState.h"
#include "prefs/modPrefs.h"
#include "ui/main/OutputDevices.h"
#include "ui/main/PageSetup.h"
#include "ui/main/PdfTextLayer.h"
#include "ui/main/PrintLayout.h"
#include "ui/main/winMain.h"
#include "ui/main/winPrintPreview.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"

namespace {

// Second text of two failures, margins that don't fit the paper and a layout with too little room,
// because the same remedies help with both.
const QString kMarginsAdvice =
    QStringLiteral("環境設定の“印刷”タブで余白を小さくするか、用紙設定でより大きな用紙を使用してください。");

void AreaTooSmall() {
  modMsg::SimpleError(QStringLiteral("印刷可能な領域が小さすぎるため、印刷に失敗しました。"), kMarginsAdvice);
}

// Copying from or searching in the PDF finds the characters printed, not the radicals that share
// their glyphs.
void RestorePdfText(const QString& path, const QString& text, const QString& fontName) {
  // The list holds the regular face first and the bold one second. fromFont takes the font as it
  // is at the call, so setting bold afterwards leaves the first entry regular.
  QFont font(fontName);
  QList<QRawFont> fonts{QRawFont::fromFont(font)};
  font.setBold(true);  // the first line
  fonts.append(QRawFont::fromFont(font));
  // A failure here only goes to the log: the file already exists as printed, and DoPrint still
  // reports success.
  if (!PdfTextLayer::RestoreIdeographsInFile(path, text, fonts))
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Print: the PDF's text layer was left as written"));
}

}  // namespace

void winMain::DoPrint(bool preview) {
  ChangeStatus(QString());
  const QString text = mainLyrics_->GetText();
  if (text.isEmpty()) {
    modMsg::SimpleError(QStringLiteral("印刷する歌詞がありません。"));
    return;
  }

  OutputDevices& devices = OutputDevices::Current();
  PageSetup setup;
  const QByteArray stored = modPrefs::GetPageSetup();
  if (!stored.isEmpty()) setup.SetSetupString(stored);
  // With nothing stored, or a stored setup that can't be used, the dialog starts from a fresh
  // setup. Cancelling it leaves the stored one untouched; accepting saves the new one, so the next
  // print goes ahead without asking.
  if (stored.isEmpty() || !setup.Usable()) {
    PageSetup fresh;
    if (!devices.PageSetupDialog(fresh)) return;
    modPrefs::SetPageSetup(fresh.SetupString());
    setup = fresh;
  }

  // Preview and print share these settings and the same layout function; they differ only in the
  // canvas drawn on.
  const PrintSettings settings = PrintSettings::FromPreferences(setup.PrintableWidth(), setup.PrintableHeight());
  if (!settings.MarginsFit()) {
    modMsg::SimpleError(QStringLiteral("指定された余白は、用紙に対して大きすぎます。"), kMarginsAdvice);
    return;
  }

  if (preview) {
    PreviewCanvas canvas(settings.width, settings.height);
    if (LayOutLyrics(text, settings, canvas) != PrintLayoutResult::Finished) {
      AreaTooSmall();
      return;
    }
    // No parent and no pointer kept: the window deletes itself when closed.
    auto* window = new winPrintPreview(canvas.TakePages());
    window->show();
    ChangeStatus(QStringLiteral("印刷プレビューを表示しました"));
    return;
  }

  std::unique_ptr<QPrinter> printer;
  if (platform::ShiftDown() || modPrefs::print_showSettings) {
    printer = devices.NewPrinter(setup);
    if (!devices.PrintDialog(*printer)) return;
  } else {
    printer = devices.OpenPrinter(setup);
  }
  // Declared after the printer it draws on, so that on every early return the canvas is destroyed
  // first.
  std::unique_ptr<PrinterCanvas> canvas;
  if (printer) canvas = std::make_unique<PrinterCanvas>(*printer);
  if (!canvas || !canvas->IsActive()) {
    modMsg::SimpleError(QStringLiteral("プリンタが取得できませんでした。"));
    return;
  }
  switch (LayOutLyrics(text, settings, *canvas)) {
    case PrintLayoutResult::Finished:
      canvas.reset();  // ends the job
      // Only a PDF written to a named file has text to restore. It must wait for the reset above,
      // since the file is complete only once the job has ended.
      if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        RestorePdfText(printer->outputFileName(), text, settings.fontName);
      ChangeStatus(QStringLiteral("印刷しました"));
      break;
    case PrintLayoutResult::Cancelled: break;
    case PrintLayoutResult::AreaTooSmall:
      // The canvas is still open here, so the abort reaches the running job before leaving the
      // function would end it normally.
      printer->abort();
      AreaTooSmall();
      break;
  }
}
