// Filling the search window's result list with 2,000 hits as the engines add them (sorted after every
// hit), and changing its filters over those hits: each filter change rebuilds every row.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "prefs/modPrefs.h"
#include "ui/search/ResultBox.h"
#include "util/modStr.h"

namespace {

QList<LyricsSearchResultRef> MakeHits(int count) {
  QList<LyricsSearchResultRef> hits;
  for (int i = 0; i < count; ++i) {
    auto hit = LyricsSearchResultRef::create();
    hit->Title = QStringLiteral("夜の歌 %1").arg(i * 7919 % count);
    hit->Artist = QStringLiteral("青空楽団 %1").arg(i % 50);
    hit->LyricsSummary = QStringLiteral("静かな夜に 歌が聞こえる %1").arg(i);
    hit->Source = QStringLiteral("Fixture");
    hit->URL = QStringLiteral("https://lyrics.test/%1").arg(i);
    hit->Rank = i % 6;
    hits << hit;
  }
  return hits;
}

void BM_FillList(benchmark::State& state) {
  const QList<LyricsSearchResultRef> hits = MakeHits(int(state.range(0)));
  ResultBox list;
  list.resize(600, 166);
  list.setSortingEnabled(true);
  list.sortByColumn(0, Qt::AscendingOrder);
  for (auto _ : state) {
    list.Reset();
    for (const LyricsSearchResultRef& hit : hits) list.AddResult(hit, true);
    benchmark::DoNotOptimize(list.RowCount());
  }
}

void BM_FilterList(benchmark::State& state) {
  const QList<LyricsSearchResultRef> hits = MakeHits(int(state.range(0)));
  ResultBox list;
  list.resize(600, 166);
  list.setSortingEnabled(true);
  list.sortByColumn(0, Qt::AscendingOrder);
  for (const LyricsSearchResultRef& hit : hits) list.AddResult(hit, true);
  // One round: a rank threshold, a keyword, and back to no filter.
  for (auto _ : state) {
    list.SetRankFilter(3);
    list.SetSentenceFilter(QStringLiteral("楽団 4"));
    list.SetRankFilter(-1);
    benchmark::DoNotOptimize(list.RowCount());
  }
}

}  // namespace

BENCHMARK(BM_FillList)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FilterList)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  modStr::Initialize();
  modPrefs::ResetToStaticDefaults();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
