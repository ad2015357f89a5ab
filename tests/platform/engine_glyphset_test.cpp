// The engine's code pages and the glyph set it computes for code page 1252.
#include <gtest/gtest.h>

#include <set>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"

namespace {

// Code page 1252 by its published table: bytes 0x80-0x9F, every other byte is its own code point
// (the five bytes without a character map to the C1 control of the same value).
char16_t Cp1252(unsigned code) {
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return (code >= 0x80 && code <= 0x9F) ? high[code - 0x80] : static_cast<char16_t>(code);
}

// Checks the set's runs and answers the codes it maps, each checked against the page's table.
std::multiset<unsigned> CheckedCodes(const FD_GLYPHSET* gs) {
  std::multiset<unsigned> codes;
  const auto* begin = reinterpret_cast<const BYTE*>(gs);
  const BYTE* end = begin + gs->cjThis;
  unsigned total = 0;
  int previousEnd = -1;
  const WCRUN* runs = gs->awcrun;
  for (ULONG r = 0; r < gs->cRuns; ++r) {
    const WCRUN& run = runs[r];
    EXPECT_GT(static_cast<int>(run.wcLow), previousEnd) << "runs ascend without overlap";
    previousEnd = run.wcLow + run.cGlyphs - 1;
    EXPECT_GE(reinterpret_cast<const BYTE*>(run.phg), begin);
    EXPECT_LE(reinterpret_cast<const BYTE*>(run.phg + run.cGlyphs), end) << "handles inside the block";
    for (USHORT j = 0; j < run.cGlyphs; ++j) {
      const HGLYPH code = run.phg[j];
      EXPECT_EQ(Cp1252(code), static_cast<char16_t>(run.wcLow + j)) << "code " << code;
      codes.insert(code);
    }
    total += run.cGlyphs;
  }
  EXPECT_EQ(total, gs->cGlyphsSupported);
  return codes;
}

TEST(EngineGlyphSet, DefaultSetMapsThe256CodesOfCodePage1252ToUnicode) {
  FD_GLYPHSET* gs = EngComputeGlyphSet(0, 0, 256);
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs->cGlyphsSupported, 256u);
  EXPECT_EQ(gs->flAccel, GS_8BIT_HANDLES);
  // The ASCII run, five runs in 0x81-0xFF (0x81, 0x8D, 0x8F-0x90, 0x9D, 0xA0-0xFF), 16 above 0xFF.
  EXPECT_EQ(gs->cRuns, 22u);
  const auto codes = CheckedCodes(gs);
  ASSERT_EQ(codes.size(), 256u);
  for (unsigned c = 0; c < 256; ++c) EXPECT_EQ(codes.count(c), 1u) << "code " << c;
  const WCRUN* runs = gs->awcrun;
  EXPECT_EQ(runs[0].wcLow, 0u);
  EXPECT_EQ(runs[0].cGlyphs, 128u);
  EXPECT_EQ(runs[gs->cRuns - 1].wcLow, 0x2122u);
  EngFreeMem(gs);
}

TEST(EngineGlyphSet, PartOfThePageAndRefusedRequests) {
  FD_GLYPHSET* high = EngComputeGlyphSet(1252, 0x80, 32);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->cGlyphsSupported, 32u);
  const auto codes = CheckedCodes(high);
  EXPECT_EQ(*codes.begin(), 0x80u);
  EXPECT_EQ(*codes.rbegin(), 0x9Fu);
  EngFreeMem(high);

  FD_GLYPHSET* last = EngComputeGlyphSet(0, 255, 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->cRuns, 1u);
  EXPECT_EQ(last->awcrun[0].wcLow, 0xFFu);
  EngFreeMem(last);

  struct Case {
    INT page, first, count;
    DWORD error;
  } cases[] = {{0, -1, 10, ERROR_INVALID_PARAMETER},
               {0, 0, 0, ERROR_INVALID_PARAMETER},
               {0, 200, 57, ERROR_INVALID_PARAMETER},
               {0, 0, 257, ERROR_INVALID_PARAMETER},
               {932, 0, 256, ERROR_NOT_SUPPORTED}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(EngComputeGlyphSet(c.page, c.first, c.count), nullptr) << c.page << " " << c.first << " " << c.count;
    EXPECT_EQ(GetLastError(), c.error);
  }
  EngFreeMem(nullptr);
}

TEST(EngineGlyphSet, CurrentCodePagesAreOem437AndAnsi1252) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(oem, 437);
  EXPECT_EQ(ansi, 1252);
  EngGetCurrentCodePage(nullptr, &ansi);  // either output may be left out
  EXPECT_EQ(ansi, 1252);
}

}  // namespace
