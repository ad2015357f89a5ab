// The job-finishing core's recording of long jobs: 100,000 empty pages, and 100,000 pages with one
// pass-through escape each, through the graphics DLL's hooks into the journal file. Reports the
// time per page over the first and the last tenth of the job, which should stay flat, and the
// growth of the core's pool per page, which should be one page node (its pool block) and nothing
// else. The job runs in this program's copy of the core, so that its pool can be read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/jf_driver.h"
#include "finishing/core/jf_module.h"
#include "finishing/core/jf_state.h"
#include "graphics/dispatch_table.h"
#include "pscore/pool/core_pool.h"
#include "tests/support/ddi_builders.h"

namespace {

using velq::bench::Driver;
using velq::bench::PoolUsed;
using velq::bench::TheDriver;
using velq::bench::TheRoad;

constexpr int kPages = 100000;

void RecordJob(benchmark::State& state) {
  Driver& d = TheDriver();
  if (!d.ready) {
    state.SkipWithError("the family-A driver is not ready");
    return;
  }
  const bool passThrough = state.range(0) != 0;
  double firstNs = 0, lastNs = 0, bytesPerPage = 0;
  for (auto _ : state) {
    velq::bench::RecordingDocument doc(d, "ZMTBENCH.TMP", u"bench");
    if (!doc.enabled()) {
      state.SkipWithError("no PDEV");
      return;
    }
    SURFOBJ* so = doc.so();
    const auto escape = doc.Escape();
    const auto startPage = doc.StartPage();
    const auto sendPage = doc.SendPage();
    BYTE pass[] = {4, 0, 'p', 'a', 'g', 'e'};
    size_t usedAtTenth = 0;
    auto tenthStart = std::chrono::steady_clock::now();
    bool ok = true;
    for (int page = 0; ok && page < kPages; ++page) {
      if (page == kPages / 10) {
        firstNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - tenthStart).count() /
                  (kPages / 10);
        usedAtTenth = PoolUsed();
      }
      if (page == kPages - kPages / 10) tenthStart = std::chrono::steady_clock::now();
      if (passThrough) ok = escape(so, 19, sizeof pass, pass, 0, nullptr) == 4;
      ok = ok && startPage(so) && sendPage(so);
    }
    lastNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - tenthStart).count() /
             (kPages / 10);
    bytesPerPage = static_cast<double>(PoolUsed() - usedAtTenth) / (kPages - kPages / 10);
    const bool ended = doc.End();
    if (!ok || !ended) {
      state.SkipWithError("the job failed");
      return;
    }
  }
  state.counters["ns_per_page_first_tenth"] = firstNs;
  state.counters["ns_per_page_last_tenth"] = lastNs;
  state.counters["pool_bytes_per_page"] = bytesPerPage;
  // The pool block one page node takes: what each page should add.
  void* node = CoreHeapAlloc(sizeof(velq::finishing::JfPageNode));
  state.counters["page_node_block_bytes"] = node != nullptr ? static_cast<double>(CoreHeapPool().BlockSizeOf(node)) : 0;
  CoreHeapFree(node);
}

BENCHMARK(RecordJob)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
