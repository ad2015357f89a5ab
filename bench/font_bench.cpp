// The font registry's scan of the fonts root (the Debian font folders unless VELQ_FONTS_DIR names
// another): what one process pays on its first font lookup, reported in milliseconds with the
// number of files' faces found.
#include <benchmark/benchmark.h>

#include "platform/gdi/fonts.h"

namespace {

void BM_RegistryScan(benchmark::State& state) {
  const std::string root = velq::plat::FontsRoot();
  size_t faces = 0;
  for (auto _ : state) {
    const std::vector<velq::plat::RegisteredFont> found = velq::plat::ScanFontFolder(root);
    faces = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.SetLabel(root);
}
BENCHMARK(BM_RegistryScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
