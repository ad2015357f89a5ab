// A seeded smoke of mutated journals through the parser, the decoders, the lint and the dump: the
// same journals on every run; the sanitizer build watches every read and write.
#include <gtest/gtest.h>

#include <random>

#include "finishing/journal/bitmap.h"
#include "finishing/journal/path.h"
#include "finishing/journal/records.h"
#include "tests/finishing/journal_cases.h"
#include "tools/journal/bitmaps.h"
#include "tools/journal/dump.h"
#include "tools/journal/lint.h"

namespace {

using namespace velq::journal;
using ByteVec = std::vector<uint8_t>;

// Takes the journal by value, so the caller's seed stays whole for its next mutation. One to three
// edits are applied in turn, each to the result of the one before.
ByteVec Mutate(ByteVec f, std::mt19937& rng) {
  // An empty vector gives 0 and avoids a modulo by zero. A cut can empty the journal between
  // steps, so the cases below must cope with `at` = 0 and no bytes.
  auto below = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 3);
  for (int s = 0; s < steps; ++s) {
    const size_t at = below(f.size());
    switch (rng() % 7) {
      case 0:
        if (!f.empty()) f[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1: {
        static const uint8_t values[] = {0, 1, 2, 3, 4, 5, 0x7f, 0x80, 0xff, 29, 30, 40};
        if (!f.empty()) f[at] = values[rng() % std::size(values)];
        break;
      }
      case 2: {
        static const uint32_t values[] = {0, 1, 0xffffffffu, 0x7fffffffu, 0x80000000u, 251, 0x10000};
        const uint32_t v = rng() % 2 != 0 ? values[rng() % std::size(values)] : static_cast<uint32_t>(rng());
        // Overwrites up to four bytes in little-endian order and stops at the journal's end, so a
        // position field can be hit whole or in part.
        for (int i = 0; i < 4 && at + i < f.size(); ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
        break;
      }
      case 3:
        f.resize(below(f.size() + 1));
        break;
      case 4: {
        ByteVec ins(1 + rng() % 8);
        for (auto& b : ins) b = static_cast<uint8_t>(rng());
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(at), ins.begin(), ins.end());
        break;
      }
      case 5:
        // The end is clamped to the journal's size, so 1 to 16 bytes go, or fewer near the end. On
        // an empty journal the range is empty.
        f.erase(f.begin() + static_cast<std::ptrdiff_t>(at),
                f.begin() + static_cast<std::ptrdiff_t>(std::min(f.size(), at + 1 + rng() % 16)));
        break;
      default: {
        const size_t len = std::min(f.size() - at, size_t{1} + rng() % 32);
        // The chunk is copied out first, because `insert` must not be given iterators into the
        // vector it is growing.
        const ByteVec chunk(f.begin() + static_cast<std::ptrdiff_t>(at),
                            f.begin() + static_cast<std::ptrdiff_t>(at + len));
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(below(f.size())), chunk.begin(), chunk.end());
        break;
      }
    }
  }
  return f;
}

// Parses every record of the journal's stream and decodes its bitmaps and paths.
void ParseAndDecode(const ByteVec& file) {
  Journal j;
  if (!OpenJournal(file, j, nullptr)) return;
  // The bitmap sizes go to the parser only when the trailer points to a bitmap list; otherwise it
  // gets null. The same test sets where the record stream ends: at the list or, without one, at
  // the summary.
  const ParseContext ctx{j.bytes, j.trailer.bitmapListPos != 0 ? &j.bitmapSizes : nullptr};
  const uint64_t end = j.trailer.bitmapListPos != 0 ? j.trailer.bitmapListPos : j.trailer.summaryPos;
  uint64_t at = 0;
  Record rec;
  // Stops at the first record the parser refuses, since the next position comes from `rec.end` of
  // a record that was read.
  while (at < end && ParseRecord(ctx, at, end, rec, nullptr)) {
    auto bitmap = [](const velq::journal::Bitmap& bm) {
      if (bm.compression != 0) return;
      // A negative height is widened to 64 bits before its sign is turned, because negating the
      // smallest 32-bit value would overflow, and a mutated journal can contain it.
      const BitmapShape shape{static_cast<uint32_t>(bm.width),
                              static_cast<uint32_t>(bm.height < 0 ? -int64_t{bm.height} : bm.height), bm.bpp};
      ByteVec image;
      if (DecodeTiledImage(shape, bm.data, image, nullptr, uint64_t{1} << 22)) {
        velq::journaltool::RgbImage rgb;
        velq::journaltool::ToRgb(bm, image, nullptr, rgb);
      }
    };
    if (rec.type == JR_STRETCHDIB && rec.blit.hasSource) bitmap(rec.blit.source);
    if (rec.type == JR_STRETCHDIB && rec.blit.hasMask) bitmap(rec.blit.maskBitmap);
    if (rec.type == JR_CREATEBRUSH && rec.brush.style == 3) bitmap(rec.brush.bitmap);
    std::vector<Subpath> subs;
    // The result is ignored on purpose: refusing a damaged path is a fine outcome, and only the
    // reads and writes on the way matter.
    if (rec.type == JR_STROKEANDFILL) DecodePath(rec.path.path.data, subs, nullptr);
    at = rec.end;
  }
}

TEST(JournalSmoke, MutatedJournalsFailCleanly) {
  std::vector<ByteVec> seeds = {velq::test::FixtureF1(), velq::test::FixtureF2()};
  for (auto& [name, file] : velq::test::ValidJournals()) seeds.push_back(file);
  // The engine's raw output is reduced with `%` and no library distribution, whose results may
  // differ between standard libraries. One engine runs through all seeds, so a seed added in the
  // middle changes the mutations of those behind it.
  std::mt19937 rng(20261219);
  size_t findings = 0;
  constexpr int kPerSeed = 1000;
  for (const ByteVec& seed : seeds) {
    for (int i = 0; i < kPerSeed; ++i) {
      const ByteVec f = Mutate(seed, rng);
      ParseAndDecode(f);
      const auto reader = velq::journaltool::LintJournal(f, false);
      const auto strict = velq::journaltool::LintJournal(f, true);
      // The strict lint never accepts what the reader's rules refuse.
      if (!reader.findings.empty()) {
        EXPECT_FALSE(strict.findings.empty());
      }
      findings += strict.findings.empty() ? 0 : 1;
      std::string dump;
      velq::journaltool::DumpJournal(f, dump);
    }
  }
  // Most mutations break a rule.
  EXPECT_GT(findings, seeds.size() * kPerSeed / 2);
}

}  // namespace
