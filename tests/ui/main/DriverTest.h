#pragma once

// Shared set-up of the download driver's tests: the preferences at their defaults with the proxy
// pointed at a fixture server on 127.0.0.1 (so curl reaches the sites' own addresses there), a main
// window whose queue ticks quickly, dialogs answered by script, and printing into PDF files.

#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "download/LyricsDownloader.h"
#include "platform/KeyboardState.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/TwoPhaseSite.h"
#include "support/Wait.h"
#include "ui/main/OutputDevices.h"
#include "ui/main/winMain.h"

// The text layer of a PDF file, as pdftotext reads it.
inline QString PdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The window with its protected steps in reach.
class TestWindow : public winMain {
 public:
  TestWindow() { QueueProcessor()->setInterval(10); }
  using winMain::DownloadInProgress;
  using winMain::DownloadQueue;
  using winMain::QueueProcessor_Action;
  using winMain::StopLoading;
};

// Printers write PDF files into a folder; the dialogs answer as the test says.
class PdfDevices : public OutputDevices {
 public:
  explicit PdfDevices(QString folder) : folder_(std::move(folder)) {}
  QString SaveFileDialog(const SaveDialogRequest& request) override {
    saveRequests.append(request);
    return saveAnswer;
  }
  bool PageSetupDialog(PageSetup& setup) override {
    ++pageSetupDialogs;
    if (pageSetupAnswer) setup = *pageSetupAnswer;
    return pageSetupAnswer.has_value();
  }
  bool PrintDialog(QPrinter&) override {
    ++printDialogs;
    return printDialogAnswer;
  }
  std::unique_ptr<QPrinter> NewPrinter(const PageSetup& setup) override { return Pdf(setup); }
  std::unique_ptr<QPrinter> OpenPrinter(const PageSetup& setup) override {
    if (!printerAvailable) return nullptr;
    return Pdf(setup);
  }
  QString LastPdf() const {
    return folder_ + QStringLiteral("/print-") + QString::number(printers_) + QStringLiteral(".pdf");
  }

  QList<SaveDialogRequest> saveRequests;
  QString saveAnswer;
  std::optional<PageSetup> pageSetupAnswer;
  bool printDialogAnswer = true;
  bool printerAvailable = true;
  qint64 pageSetupDialogs = 0;
  qint64 printDialogs = 0;

 private:
  std::unique_ptr<QPrinter> Pdf(const PageSetup& setup) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageLayout(setup.Layout);
    ++printers_;
    printer->setOutputFileName(LastPdf());
    return printer;
  }
  QString folder_;
  qint64 printers_ = 0;
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static);
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = server_.Port();
    modPrefs::x_runtimeProxyEnabled = true;
    modPrefs::view_font = QStringLiteral("Noto Sans CJK JP");
    modPrefs::view_fontSize = 12;
    modPrefs::save_folder = dir_.filePath(QStringLiteral("saved"));
    // A4 with printer margins of 18 points all round.
    modPrefs::SetPageSetup(PageSetup(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                 QMarginsF(18, 18, 18, 18), QPageLayout::Point))
                               .SetupString());
    previousDevices_ = OutputDevices::Set(&devices_);
    platform::SetModifierSource([this] { return modifiers_; });
    window_ = std::make_unique<TestWindow>();
  }
  void TearDown() override {
    window_.reset();
    platform::SetModifierSource(nullptr);
    OutputDevices::Set(previousDevices_);
    modPrefs::ResetToStaticDefaults();
  }

  // Waits until the queue is empty and no download runs.
  bool WaitIdle(int timeoutMs = 20000) {
    return testsupport::WaitUntil(
        [this] { return !window_->IsDownloadInProgress() && window_->PendingDownloads().isEmpty(); }, timeoutMs);
  }
  // Waits until the server has seen `count` requests.
  bool WaitRequests(qsizetype count, int timeoutMs = 20000) {
    return testsupport::WaitUntil([this, count] { return server_.Requests().size() >= count; }, timeoutMs);
  }
  QString ViewText() const { return window_->MainLyrics()->GetText(); }
  bool Ready() const { return window_->MainLyrics()->LyricsData->Ready; }

  // The two documents of the two-phase fixture site and its page address.
  static constexpr const char* kPagePath = testsupport::twophase::kPagePath;
  static QString PageUrl() { return testsupport::twophase::PageUrl(); }
  void RouteTwoPhaseSite(int pageDelayMs = 0, int lyricsDelayMs = 0) {
    testsupport::twophase::Route(server_, pageDelayMs, lyricsDelayMs);
  }

  QTemporaryDir dir_;
  testsupport::HttpFixtureServer server_;
  testsupport::DialogScript dialogs_;
  PdfDevices devices_{dir_.path()};
  OutputDevices* previousDevices_ = nullptr;
  Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
  std::unique_ptr<TestWindow> window_;
};
