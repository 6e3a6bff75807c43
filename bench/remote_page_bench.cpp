// Cost of laying out a hostile remote page as the program's HTML viewers do: cleaned, then given to
// Qt's rich-text document. Each shape is measured raw as well (where the raw one ends at all), so the
// cleaned figures read against what Qt alone would take. Every cleaned shape must stay far below a
// second.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextDocument>

#include "util/RemoteHTML.h"

namespace {

QString Shape(int shape, int size) {
  const auto nested = [size](const char* open, const char* close) -> QString {
    return QString::fromLatin1(open).repeated(size) + QStringLiteral("text") +
           QString::fromLatin1(close).repeated(size);
  };
  switch (shape) {
    case 0: return nested("<table><tr><td>", "</td></tr></table>");
    case 1: return nested("<ul><li><blockquote><div>", "</div></blockquote></li></ul>");
    case 2: return nested("<b><i><font color=red><span>", "</span></font></i></b>");
    default: return QStringLiteral("<p>line of a long change log</p>").repeated(size);
  }
}

void Layout(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  document.setTextWidth(400);
  benchmark::DoNotOptimize(document.size());
}

// Arguments: shape (0 tables, 1 blocks, 2 inline, 3 long flat page), depth or length.
void BM_CleanedPage(benchmark::State& state) {
  const QString page = Shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) Layout(RemoteHTML::Clean(page));
}

void BM_RawPage(benchmark::State& state) {
  const QString page = Shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) Layout(page);
}

}  // namespace

BENCHMARK(BM_CleanedPage)
    ->Args({0, 16})
    ->Args({0, 24})
    ->Args({0, 5000})
    ->Args({1, 2000})
    ->Args({2, 5000})
    ->Args({3, 20000})
    ->Args({3, 200000})
    ->Unit(benchmark::kMillisecond);
// Raw tables only to a depth that ends in reasonable time; deeper ones take minutes.
BENCHMARK(BM_RawPage)
    ->Args({0, 12})
    ->Args({0, 16})
    ->Args({1, 2000})
    ->Args({2, 5000})
    ->Args({3, 20000})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Run with QT_QPA_PLATFORM=offscreen where there is no display.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
