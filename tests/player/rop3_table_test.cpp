// The table of ternary raster operations: every code's index is its own truth table, and its low
// word, read as the published operation encoding (a parse string of operands, five 2-bit
// operators, a final inversion), computes that same truth table.
#include <gtest/gtest.h>

#include <vector>

#include "player/bitmaps.h"

namespace {

using velq::player::complete_rop3_map;
using velq::player::CompleteROP3;

// The operands' truth columns.
constexpr unsigned kP = 0xF0, kS = 0xCC, kD = 0xAA;

unsigned Operand(char c) { return c == 'P' ? kP : c == 'S' ? kS : kD; }

// The operation a code's low word encodes, evaluated over the truth columns. Bits 0-1 are the
// offset into the parse string that bits 2-4 choose, bit 5 inverts the result, bits 6-15 are five
// operators (0 NOT, 1 XOR, 2 OR, 3 AND) applied in turn. As many operands are pushed as the binary
// operators need; in the strings with a bracket, "-" applies operators up to the first binary one
// before the operands after it are pushed.
unsigned Evaluate(DWORD code) {
  static const char* const kStrings[8] = {"SPDDDDDD", "SPDSPDSP", "SDPSDPSD", "DDDDDDDD",
                                          "DDDDDDDD", "S+SP-DSS", "S+SP-PDS", "S+SD-PDS"};
  const unsigned low = code & 0xFFFFu;
  unsigned ops[5], binary = 0;
  for (int k = 0; k < 5; ++k) binary += (ops[k] = (low >> (6 + 2 * k)) & 3u) != 0;
  std::vector<unsigned> stack;
  int next = 0;
  auto apply = [&](unsigned op) {
    if (op == 0) {
      stack.back() ^= 0xFFu;
      return;
    }
    const unsigned b = stack.back();
    stack.pop_back();
    unsigned& a = stack.back();
    a = op == 1 ? a ^ b : op == 2 ? a | b : a & b;
  };
  unsigned pushed = 0;
  for (const char* s = kStrings[(low >> 2) & 7u] + (low & 3u); *s != '\0' && pushed < binary + 1; ++s) {
    if (*s == '+') continue;
    if (*s == '-') {
      while (next < 5) {
        const unsigned op = ops[next++];
        apply(op);
        if (op != 0) break;
      }
      continue;
    }
    stack.push_back(Operand(*s));
    ++pushed;
  }
  while (next < 5) apply(ops[next++]);
  EXPECT_EQ(stack.size(), 1u) << std::hex << code;
  return (stack.back() ^ ((low & 0x20u) != 0 ? 0xFFu : 0u)) & 0xFFu;
}

TEST(Rop3Table, EveryCodeComputesItsOwnIndex) {
  for (unsigned i = 0; i < 256; ++i) {
    SCOPED_TRACE(testing::Message() << "index 0x" << std::hex << i);
    EXPECT_EQ(complete_rop3_map[i] >> 16, i);
    EXPECT_EQ(Evaluate(complete_rop3_map[i]), i);
    EXPECT_EQ(CompleteROP3(i), complete_rop3_map[i]);
  }
}

TEST(Rop3Table, WellKnownCodes) {
  struct Case {
    unsigned index;
    DWORD code;
  } cases[] = {
      {0x00, 0x00000042},  // BLACKNESS
      {0x11, 0x001100A6},  // NOTSRCERASE
      {0x33, 0x00330008},  // NOTSRCCOPY
      {0x44, 0x00440328},  // SRCERASE
      {0x55, 0x00550009},  // DSTINVERT
      {0x5A, 0x005A0049},  // PATINVERT
      {0x66, 0x00660046},  // SRCINVERT
      {0x88, 0x008800C6},  // SRCAND
      {0xBB, 0x00BB0226},  // MERGEPAINT
      {0xC0, 0x00C000CA},  // MERGECOPY
      {0xCC, 0x00CC0020},  // SRCCOPY
      {0xEE, 0x00EE0086},  // SRCPAINT
      {0xF0, 0x00F00021},  // PATCOPY
      {0xFB, 0x00FB0A09},  // PATPAINT
      {0xFF, 0x00FF0062},  // WHITENESS
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteROP3(c.index), c.code) << std::hex << c.index;
}

}  // namespace
