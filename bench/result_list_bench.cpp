// Filling the search window's result list with 2,000 hits one at a time, and changing its filters over
// those hits: each filter change rebuilds every row. Grading hits against the keywords and listing them
// (shown, sorted by rank) as the engines hand them over: all at once, and in pages of ten;
// bench/grade_sort_reference.py does the same grading and one sort in plain Python, for comparison.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "prefs/modPrefs.h"
#include "search/SearchRank.h"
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

const SearchQuery kQuery{QStringLiteral("夜の歌 7"), QStringLiteral("青空楽団"), QString(), QString()};

// Hits to grade: the same as the Python reference makes.
QList<LyricsSearchResultRef> MakeHitsToGrade(int count) {
  QList<LyricsSearchResultRef> hits;
  hits.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto hit = LyricsSearchResultRef::create(QStringLiteral("Fixture"));
    hit->Title = QStringLiteral("夜の歌 %1").arg(i * 7919 % 1000);
    hit->Artist = i % 3 == 0 ? QStringLiteral("青空楽団") : QStringLiteral("青空楽団 %1").arg(i % 50);
    hit->LyricsSummary = QStringLiteral("静かな夜に 歌が聞こえる %1").arg(i);
    hit->URL = QStringLiteral("https://lyrics.test/%1").arg(i);
    hits << hit;
  }
  return hits;
}

void Grade(const QList<LyricsSearchResultRef>& page) {
  for (const LyricsSearchResultRef& hit : page) hit->Rank = SearchRank::Calculate(kQuery, *hit);
}

void Run(benchmark::State& state, qsizetype pageSize) {
  const QList<LyricsSearchResultRef> hits = MakeHitsToGrade(int(state.range(0)));
  ResultBox list;
  list.resize(600, 166);
  list.sortByColumn(0, Qt::AscendingOrder);
  list.show();
  for (auto _ : state) {
    list.Reset();
    for (qsizetype at = 0; at < hits.size(); at += pageSize) {
      const QList<LyricsSearchResultRef> page = hits.mid(at, pageSize);
      Grade(page);
      list.AddResults(page);
    }
    // The view lays its rows out as it would before the next paint.
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(list.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * hits.size());
}

void BM_GradeAndListOnePage(benchmark::State& state) {
  Run(state, state.range(0));
}
void BM_GradeAndListPagesOfTen(benchmark::State& state) {
  Run(state, 10);
}

}  // namespace

BENCHMARK(BM_FillList)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FilterList)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK(BM_GradeAndListOnePage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradeAndListPagesOfTen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
