/*
 * Compares the exact output of the text and binary format engines, the bounded string formatter
 * and the integer token writer with expected bytes. Text and Binary collect variadic arguments and
 * hand them to Run, which measures the result and then fills a buffer of that size. Tests of
 * content go through these helpers, while the capacity test calls FormatString directly to see
 * cutting and termination.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <string>
#include <vector>

#include "pscore/output/formatter.h"

using velq::pscore::FormatBinary;
using velq::pscore::FormatString;
using velq::pscore::FormatText;
using velq::pscore::PutBinaryInteger;

namespace {

// Formats twice through the engine: once to measure, once into a buffer of exactly that size.
std::string Run(bool binary, const char* format, va_list args) {
  // The first pass uses up args, so the second needs its own copy, taken before the first one
  // starts.
  va_list again;
  va_copy(again, args);
  size_t n = binary ? FormatBinary(nullptr, 0, format, args) : FormatText(nullptr, 0, format, args);
  std::string out(n, '\0');
  size_t m = binary ? FormatBinary(out.data(), n, format, again) : FormatText(out.data(), n, format, again);
  va_end(again);
  EXPECT_EQ(m, n);
  return out;
}

std::string Text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = Run(false, format, args);
  va_end(args);
  return s;
}

std::string Binary(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = Run(true, format, args);
  va_end(args);
  return s;
}

// Takes ints because a value above 127, such as 136, would be a narrowing error in a braced list
// of signed chars.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(Formatter, FixedPointPrintsAtMostThreeRoundedDecimals) {
  // Values count 256ths: 0x155 is 341, and 341 / 256 = 1.33203 prints as 1.332, while 0x1A is 26
  // and 0.10156 rounds up to 0.102. Trailing zeros go, so 0x180 gives 1.5.
  struct Row {
    int value;
    const char* text;
  } rows[] = {
      {0, "0"},           {255, "0.996"},          {256, "1"},         {0x155, "1.332"},   {-0x40, "-0.25"},
      {0x180, "1.5"},     {0x1A0, "1.625"},        {1, "0.004"},       {-1, "-0.004"},     {0x1A, "0.102"},
      {0x33, "0.199"},    {0xC0, "0.75"},          {0x119, "1.098"},   {-0x100, "-1"},     {3, "0.012"},
      {72 << 8, "72"},    {-(612 << 8), "-612"},   {INT_MIN, "-8388608"}, {INT_MAX, "8388607.996"},
      {INT_MIN + 1, "-8388607.996"},
  };
  for (const auto& r : rows) EXPECT_EQ(Text("%f", r.value), r.text) << r.value;
}

TEST(Formatter, IntegerHexAndOtherDirectivesTakeTheirOwnArgumentTypes) {
  EXPECT_EQ(Text("%d", 0), "0");
  EXPECT_EQ(Text("%d", -5), "-5");
  EXPECT_EQ(Text("%d", INT_MIN), "-2147483648");
  EXPECT_EQ(Text("%l", INT_MAX), "2147483647");
  EXPECT_EQ(Text("%u", -1), "4294967295");
  EXPECT_EQ(Text("%u", 17), "17");
  EXPECT_EQ(Text("%x", 0), "00");
  EXPECT_EQ(Text("%x", 5), "05");
  EXPECT_EQ(Text("%x", 0x1234), "1234");
  EXPECT_EQ(Text("%X", 0xabc), "ABC");
  // Two digits are the least width, not a step: 5 becomes 05, but 0x100 keeps three digits.
  EXPECT_EQ(Text("%x", 0x100), "100");
  EXPECT_EQ(Text("%x", -1), "FFFFFFFF");
  EXPECT_EQ(Text("%b %b", 0, 7), "false true");
  // %c takes the low byte of its argument: 0x142 gives 0x42, which is B.
  EXPECT_EQ(Text("%c%c", 'A', 0x142), "AB");
  EXPECT_EQ(Text("(%s)(%s)", "abc", ""), "(abc)()");
  // An unknown directive loses its percent sign but keeps its letter, and a lone percent sign at
  // the end vanishes.
  EXPECT_EQ(Text("100%% %q%"), "100% q");
  EXPECT_EQ(Text("%d %s %f %x\n", 12, "moveto", 0x180, 10), "12 moveto 1.5 0A\n");
  EXPECT_EQ(Text("%c", 0), std::string(1, '\0'));
}

TEST(Formatter, BinaryTokensTakeTheSmallestFormByMagnitude) {
  // The first byte selects the form and the value follows low byte first: 300 is 0x012C, so 135,
  // 0x2C, 0x01. The choice goes by magnitude, so -128 takes two bytes and -32768 four, though each
  // would fit the next smaller signed size.
  struct Row {
    int value;
    std::string bytes;
  } rows[] = {
      {0, Bytes({136, 0})},
      {5, Bytes({136, 5})},
      {-1, Bytes({136, 0xFF})},
      {127, Bytes({136, 0x7F})},
      {-127, Bytes({136, 0x81})},
      {128, Bytes({135, 0x80, 0x00})},
      {-128, Bytes({135, 0x80, 0xFF})},
      {300, Bytes({135, 0x2C, 0x01})},
      {32767, Bytes({135, 0xFF, 0x7F})},
      {-32767, Bytes({135, 0x01, 0x80})},
      {32768, Bytes({133, 0x00, 0x80, 0x00, 0x00})},
      {-32768, Bytes({133, 0x00, 0x80, 0xFF, 0xFF})},
      {INT_MAX, Bytes({133, 0xFF, 0xFF, 0xFF, 0x7F})},
      {INT_MIN, Bytes({133, 0x00, 0x00, 0x00, 0x80})},
  };
  for (const auto& r : rows) {
    BYTE token[velq::pscore::kMaxBinaryToken];
    size_t n = PutBinaryInteger(token, r.value);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(token), n), r.bytes) << r.value;
    EXPECT_EQ(Binary("%d", r.value), r.bytes) << r.value;
  }
}

TEST(Formatter, BinaryEngineDropsOneBlankAfterANumberAndKeepsTheRestText) {
  EXPECT_EQ(Binary("%d %d M\n", 5, 300), Bytes({136, 5, 135, 0x2C, 0x01, 'M', '\n'}));
  EXPECT_EQ(Binary("%l  x", 1), Bytes({136, 1, ' ', 'x'}));
  EXPECT_EQ(Binary("%ux", 2), Bytes({136, 2, 'x'}));
  EXPECT_EQ(Binary("%f %x %b %c %s", 0x180, 5, 1, 'q', "t"), "1.5 05 true q t");
  EXPECT_EQ(Binary("%%d %d", 3), Bytes({'%', 'd', ' ', 136, 3}));
}

TEST(Formatter, EnginesMeasureAndCutToTheirCapacity) {
  char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(Text("%s", "a long text"), "a long text");
  // FormatString always terminates and reports the whole length.
  EXPECT_EQ(FormatString(buf, sizeof buf, "%s-%d", "abcdef", 42), 9u);
  EXPECT_STREQ(buf, "abcdef-");
  EXPECT_EQ(FormatString(buf, 4, "%s", "abc"), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(FormatString(buf, 1, "%d", 12345), 5u);
  EXPECT_STREQ(buf, "");
  // The marker shows that a capacity of 0 writes nothing, not even a terminator, while the full
  // length is still reported.
  buf[0] = 'z';
  EXPECT_EQ(FormatString(buf, 0, "%d", 12345), 5u);
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(FormatString(buf, sizeof buf, "%f", 0x155), 5u);
  EXPECT_STREQ(buf, "1.332");
}

}  // namespace
