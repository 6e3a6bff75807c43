#pragma once

// Shared set-up of the downloader's tests, with no window: the preferences at their defaults with the
// proxy pointed at a fixture server on 127.0.0.1 (so curl reaches the sites' own addresses there), a
// downloader whose queue ticks quickly, what it reports in order, and outputs that write down what the
// actions after a download ask of them. Real curl against the fixture server.

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <optional>

#include "app/App.h"
#include "download/DownloadOutputs.h"
#include "download/LyricsDownloader.h"
#include "player/iTunesStatus.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "sites/ReplacementRuleRunner.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/TwoPhaseSite.h"
#include "support/Wait.h"

// A downloader whose second request the test may choose in place of the site table's.
class Downloader : public LyricsDownloader {
 public:
  std::optional<modQV::Request> secondRequest;

 protected:
  modQV::Request SecondRequest(const QString& siteId, const QString& address) const override {
    if (!secondRequest) return LyricsDownloader::SecondRequest(siteId, address);
    modQV::Request request = *secondRequest;
    request.Address = address;
    return request;
  }
};

// The window's side of the actions after a download, written down: "copy", "save", "ipod", "print" and
// "status:" with the status line's text, in order. `hook` runs inside each output but the status line,
// with its name, as a dialog the real one opens would.
class FakeOutputs : public DownloadOutputs {
 public:
  void DoCopy() override { Output(QStringLiteral("copy")); }
  void DoSave(bool saveAs) override { Output(saveAs ? QStringLiteral("save as") : QStringLiteral("save")); }
  void DoiPod() override { Output(QStringLiteral("ipod")); }
  void DoPrint(bool preview) override { Output(preview ? QStringLiteral("preview") : QStringLiteral("print")); }
  void ChangeStatus(const QString& text) override {
    calls.append(QStringLiteral("status:") + text);
    statusLine = text;
  }

  QStringList calls;
  QString statusLine;
  std::function<void(const QString&)> hook;

 private:
  void Output(const QString& name) {
    calls.append(name);
    if (hook) hook(name);
  }
};

class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static);
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = server_.Port();
    modPrefs::x_runtimeProxyEnabled = true;
    downloader_.QueueProcessor()->setInterval(10);
    DownloadOutputs::Register([this]() -> DownloadOutputs* { return &outputs_; });
    // What the downloader reports, in order.
    QObject::connect(&downloader_, &LyricsDownloader::Started, [this](const QString& url) {
      const iTunesStatus* track = downloader_.Track();
      reports_.append(QStringLiteral("started ") + url + (downloader_.FoundForTrack() ? u" for " : u" by ") +
                      (track ? track->Title : QStringLiteral("-")));
    });
    QObject::connect(&downloader_, &LyricsDownloader::Finished,
                     [this](bool found) { reports_.append(found ? U("found") : U("not found")); });
    QObject::connect(&downloader_, &LyricsDownloader::Failed, [this](const QString&, const QString&, bool restored) {
      reports_.append(restored ? U("failed") : U("failed shown"));
    });
    QObject::connect(&downloader_, &LyricsDownloader::Stopped,
                     [this](bool all) { reports_.append(all ? U("stopped all") : U("stopped one")); });
  }
  void TearDown() override {
    DownloadOutputs::Register({});
    ReplacementRuleRunner::InForce.reset();
    modiTunes::Reset();
    modPrefs::ResetToStaticDefaults();
  }

  // Waits until the queue is empty and no download runs.
  bool WaitIdle(int timeoutMs = 20000) {
    return testsupport::WaitUntil(
        [this] { return !downloader_.DownloadInProgress && downloader_.DownloadQueue.isEmpty(); }, timeoutMs);
  }
  // Waits until the server has seen `count` requests.
  bool WaitRequests(qsizetype count, int timeoutMs = 20000) {
    return testsupport::WaitUntil([this, count] { return server_.Requests().size() >= count; }, timeoutMs);
  }
  QString Page(const char* path) { return server_.Url(QString::fromLatin1(path)); }
  QList<QByteArray> Paths() const {
    QList<QByteArray> paths;
    for (const testsupport::HttpRequest& r : server_.Requests()) paths.append(r.Path());
    return paths;
  }
  static std::shared_ptr<iTunesStatus> Track(const QString& title) {
    auto track = std::make_shared<iTunesStatus>();
    track->Title = title;
    return track;
  }
  QString Started(const char* path) { return U("started ") + Page(path) + U(" by -"); }

  // The two documents of a two-phase site, reached through the proxy, and its page address.
  static constexpr const char* kPagePath = testsupport::twophase::kPagePath;
  static constexpr const char* kLyricsPath = testsupport::twophase::kLyricsPath;
  static QString TwoPhasePage() { return testsupport::twophase::PageUrl(); }
  void RouteTwoPhaseSite(int pageDelayMs = 0, int lyricsDelayMs = 0) {
    testsupport::twophase::Route(server_, pageDelayMs, lyricsDelayMs);
  }

  testsupport::HttpFixtureServer server_;
  testsupport::DialogScript dialogs_;
  FakeOutputs outputs_;
  Downloader downloader_;
  QStringList reports_;
};
