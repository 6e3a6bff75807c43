// Cost of the two helpers every parser runs over whole pages, on pages of growing size, so that a
// quadratic turn shows as a ratio far above 2 between neighbouring sizes.

#include <benchmark/benchmark.h>

#include <QString>

#include "util/modStr.h"

namespace {

// A lyrics page of about `bytes` UTF-8 bytes: dense in tags and character references.
QString MakePage(qsizetype bytes) {
  const QString block = QString::fromUtf8(
      "<div class=\"kashi\"><span style=\"color:#333\">&#22812;&#31354;&#12398;</span>&nbsp;"
      "<a href=\"/song?id=1&amp;p=2\">&#x6B4C;&#x8A5E;</a><br />&quot;Lyrics&quot; &amp; more &hellip;"
      "<!-- ad slot --><b>夜空に浮かぶ星のように</b>&lt;tag&gt;&#38;#65;</div>\n");
  QString page;
  while (page.toUtf8().size() < bytes) page += block;
  return page;
}

void BM_DecodeHTMLCharRef(benchmark::State& state) {
  const QString page = MakePage(state.range(0) * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(modStr::DecodeHTMLCharRef(page));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 1024);
}

void BM_RemoveHTMLTags(benchmark::State& state) {
  const QString page = MakePage(state.range(0) * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(modStr::RemoveHTMLTags(page));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 1024);
}

}  // namespace

BENCHMARK(BM_DecodeHTMLCharRef)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveHTMLTags)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  modStr::Initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
