// From a queued address to the lyrics shown, with curl fetching from the HTTP fixture server on
// loopback: a one-document page and a two-document site (through the proxy setting, so curl asks the
// fixture server for the site's own addresses). The queue's one-second tick is left out: the
// benchmark hands the address on the way the tick does, at once.
//
//   ./scripts/build --bench
//   QT_QPA_PLATFORM=offscreen build-bench/bench/download_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "prefs/modPrefs.h"
#include "support/HttpFixtureServer.h"
#include "ui/main/winMain.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace {

QByteArray ReadFixture(const char* path) {
  QFile f(QStringLiteral(QV_FIXTURES_DIR "/") + QString::fromUtf8(path));
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", path);
  return f.readAll();
}

// Any dialog means the download failed; the run stops there rather than wait for a person.
class NoDialogs : public modMsg::Presenter {
 public:
  QString ShowDialog(const modMsg::MessageDialog& d) override { qFatal("dialog: %s", qPrintable(d.message)); }
  qint64 ShowPlainBox(const modMsg::PlainBox& b) override { qFatal("dialog: %s", qPrintable(b.text)); }
};

class BenchWindow : public winMain {
 public:
  BenchWindow() { QueueProcessor()->stop(); }
  // Queues the address, hands it on as the tick would, and waits until the lyrics are shown.
  void DownloadOnce(const QString& url) {
    QEventLoop loop;
    const auto shown = connect(MainLyrics(), &LyricsField::LyricsShown, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, [] { qFatal("no lyrics within 20 s"); });
    AddQueue(url);
    QueueProcessor_Action();
    loop.exec();
    disconnect(shown);
    // Let the finishing steps of this download end before the next one is queued.
    while (IsDownloadInProgress()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
};

struct Setup {
  Setup() {
    server.Route("/song", testsupport::HttpReply::Page(
                              "<html><head><meta charset=\"utf-8\"><title>Song</title></head><body>"
                              "<div class=\"lyrics\">朝が来る前に<br>まだ眠る街へ<br>信号を送る</div></body></html>"));
    server.Route(
        "/store/artword_1234_56789.htm",
        testsupport::HttpReply::Page(ReadFixture("sites/listenjapan/page.html"), "text/html; charset=shift_jis"));
    server.Route(
        "/store/artistWordDetail.aspx",
        testsupport::HttpReply::Page(ReadFixture("sites/listenjapan/lyrics.html"), "text/html; charset=shift_jis"));
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = server.Port();
    modPrefs::x_runtimeProxyEnabled = true;
    modPrefs::view_fontSize = 12;
    modMsg::SetPresenter(&dialogs);
    window = std::make_unique<BenchWindow>();
  }
  testsupport::HttpFixtureServer server;
  NoDialogs dialogs;
  std::unique_ptr<BenchWindow> window;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_QueuedToShown_OnePage(benchmark::State& state) {
  Setup& s = Shared();
  const QString url = s.server.Url(QStringLiteral("/song"));
  for (auto _ : state) s.window->DownloadOnce(url);
}
BENCHMARK(BM_QueuedToShown_OnePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_QueuedToShown_TwoDocuments(benchmark::State& state) {
  Setup& s = Shared();
  const QString url = QStringLiteral("http://www.listen.co.jp/store/artword_1234_56789.htm");
  for (auto _ : state) s.window->DownloadOnce(url);
}
BENCHMARK(BM_QueuedToShown_TwoDocuments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  modStr::Initialize();
  // The window applies the preferences at every start and end of a download, as in the program.
  App::ListenToPrefs();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  Shared().window.reset();
  modMsg::SetPresenter(nullptr);
  ::benchmark::Shutdown();
  return 0;
}
