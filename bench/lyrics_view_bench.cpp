// Rendering a record in the lyrics view: the main window's view (shown) and the floating window's view
// (shown too, the worst case), as a download's end does. "ShowLyrics" is the time the two calls hold the
// main thread; "LaidOut" goes on until both views have laid out every line, which the views may spread
// over later turns of the event loop. Texts: three short lines, one word of 32 Ki and of 1 Mi letters
// without a break, and 32 Ki Japanese characters without a line end.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include "controls/LyricsField.h"
#include "platform/DefaultFonts.h"
#include "prefs/modPrefs.h"
#include "util/modStr.h"

namespace {

QString Body(int kind) {
  switch (kind) {
    case 0: return QStringLiteral("沈むように\n溶けてゆくように\n二人だけの空が広がる夜に");
    case 1: return QString(32 * 1024, QLatin1Char('a'));
    case 2: return QString(1024 * 1024, QLatin1Char('a'));
    default: {
      QString text;
      while (text.size() < 32 * 1024) text += QStringLiteral("夜に駆ける沈むように溶けてゆくように");
      return text;
    }
  }
}

struct Views {
  LyricsField main;
  LyricsField floating;
  Views() {
    main.resize(400, 500);
    floating.resize(300, 320);
    QFont font = floating.font();
    font.setFamily(platform::DefaultFont());
    font.setPixelSize(12);
    floating.setFont(font);
    floating.setReadOnly(true);
    floating.LyricsData = main.LyricsData;
    main.show();
    floating.show();
    QApplication::processEvents();
  }
  void Show() {
    main.ShowLyrics();
    floating.ShowLyrics();
  }
  void LayOut() {
    main.document()->documentLayout()->documentSize();
    floating.document()->documentLayout()->documentSize();
    QApplication::processEvents();
  }
};

void Fill(Lyrics& record, int kind) {
  record.Title = QStringLiteral("夜に駆ける");
  record.Credit = QStringLiteral("作詞：Ayase\n作曲：Ayase");
  record.LyricsText = Body(kind);
  record.Ready = true;
}

void BM_ShowLyrics(benchmark::State& state) {
  Views views;
  Fill(*views.main.LyricsData, int(state.range(0)));
  for (auto _ : state) {
    views.Show();
    state.PauseTiming();
    views.LayOut();
    state.ResumeTiming();
  }
}

void BM_ShowLyricsLaidOut(benchmark::State& state) {
  Views views;
  Fill(*views.main.LyricsData, int(state.range(0)));
  for (auto _ : state) {
    views.Show();
    views.LayOut();
  }
}

void Kinds(benchmark::internal::Benchmark* b) {
  b->ArgName("text");  // 0: three lines, 1: 32 Ki word, 2: 1 Mi word, 3: 32 Ki Japanese, no line end
  for (int kind = 0; kind < 4; ++kind) b->Arg(kind);
  b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_ShowLyrics)->Apply(Kinds);
BENCHMARK(BM_ShowLyricsLaidOut)->Apply(Kinds);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  modStr::Initialize();
  modPrefs::ResetToStaticDefaults();
  modPrefs::view_font = platform::DefaultFontModern();
  modPrefs::view_fontSize = 12;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
