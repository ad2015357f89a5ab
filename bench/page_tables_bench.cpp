// The plan of a job (the page tables, their order, copies and tiles) built from a journal with
// the tests' measurer: 10,000 pages in 4-up with 10 collated copies (2,500 sides a copy, 25,000 in all), and
// 1,000 pages as 400 % posters (25 tiles each). Each run reports the sides and the heap the plan
// holds once built, which must grow linearly with the sides.
//
// Target on the development machine: the 10,000-page job under one second.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include "player/player.h"
#include "tests/player/table_measure.h"
#include "tests/support/journal_builder.h"

namespace {

namespace player = velq::player;
using velq::test::JJobFinish;
using velq::test::JournalBuilder;

// Bytes of the heap in use.
double HeapBytes() { return static_cast<double>(mallinfo2().uordblks); }

// A journal of `pages` empty pages with the record 4 given, in a temporary file.
std::string WriteJournal(int pages, const JJobFinish& jf, uint16_t copies) {
  velq::test::JDocHead doc;
  doc.devmode[86] = static_cast<uint8_t>(copies);
  JournalBuilder b;
  b.DocHead(doc);
  b.JobFinish(jf);
  for (int i = 0; i < pages; ++i) {
    b.BeginPage();
    b.EndPage();
  }
  const velq::test::ByteVec bytes = b.Build();
  char path[MAX_PATH];
  if (!player::jfGetTempFilename("pgt", path)) return {};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? path : std::string();
}

void Plan(benchmark::State& state, const JJobFinish& jf, uint16_t copies) {
  const std::string path = WriteJournal(static_cast<int>(state.range(0)), jf, copies);
  if (path.empty()) {
    state.SkipWithError("no journal");
    return;
  }
  double sides = 0, growth = 0;
  for (auto _ : state) {
    const double start = HeapBytes();
    player::PlayerGlobals g;
    g.seams = {&velq::test::TableMeasure, nullptr, nullptr};
    g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
    if (g.iError == 0) player::CheckJournalTrailer(&g);
    if (g.iError == 0) player::LoadJournal(&g);
    if (g.iError == 0) player::InitialiseJournalPlayer(&g);
    if (g.iError == 0) player::CompletePageLayout(&g);
    if (g.iError != 0) {
      state.SkipWithError(g.errorRule.c_str());
      player::CleanUp(&g);
      break;
    }
    sides = static_cast<double>(player::CountSides(&g));
    growth = HeapBytes() - start;
    player::CleanUp(&g);
  }
  player::jfDeleteFile(path.c_str());
  state.counters["sides"] = sides;
  state.counters["heap_kb"] = growth / 1024;
  state.counters["bytes_per_side"] = sides > 0 ? growth / sides : 0;
}

void BM_NupCollated(benchmark::State& state) {
  JJobFinish jf;
  jf.wLayoutType = 3;
  jf.wNupColumns = 2;
  jf.wNupRows = 2;
  jf.wJobFinishFlags = 0x40 | 0x01;
  jf.wPageChangeMode = 0;
  Plan(state, jf, 10);
}
BENCHMARK(BM_NupCollated)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Posters(benchmark::State& state) {
  JJobFinish jf;
  jf.wLayoutType = 6;
  jf.wNupColumns = 1;
  jf.wNupRows = 1;
  jf.wScalePercent = 400;
  jf.wPosterOverlap = 474;  // 10 % of the A4 width at 600 dpi
  jf.wJobFinishFlags = 0;
  jf.wPageChangeMode = 0;
  Plan(state, jf, 1);
}
BENCHMARK(BM_Posters)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
