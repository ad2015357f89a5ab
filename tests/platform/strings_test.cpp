/*
 * Checks the string, formatting and scaling helpers against literal expected values, in tables
 * where many inputs go through the same call. Where a call might write too much, the buffer is
 * first filled with '#', so a cell that still holds it proves that it was left alone. Formatting
 * checks compare the text and the returned count together. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/base/strings.h"

namespace {

// Building a std::u16string from a null pointer is undefined, so null becomes readable text first;
// the comparison table has null rows.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

TEST(WideStrings, LengthsCopiesAndConcatenation) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u""), 0);
  EXPECT_EQ(lstrlenW(u"abc\u00e9"), 4);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("abcd"), 4);

  WCHAR buf[16];
  EXPECT_EQ(lstrcpyW(buf, u"Velq"), buf);
  EXPECT_EQ(Str(buf), u"Velq");
  EXPECT_EQ(lstrcatW(buf, u" 2t"), buf);
  EXPECT_EQ(Str(buf), u"Velq 2t");
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
  EXPECT_EQ(lstrcpyW(buf, nullptr), nullptr);
  EXPECT_EQ(lstrcatW(buf, nullptr), nullptr);
  EXPECT_EQ(Str(buf), u"Velq 2t");  // untouched by the failed calls
}

TEST(WideStrings, CopyNCopiesAtMostNMinusOneAndTerminates) {
  struct Case {
    int n;
    std::u16string expect;  // what the buffer holds; "" for n <= 0 means untouched sentinel
    int untouchedFrom;      // first cell that must keep its sentinel
  };
  // With n = 5, cells 0 to 3 get "hell", cell 4 the terminator, and the sentinels start at 5. With
  // n = 9 the word ends early and cells 6 to 8 stay '#', so the rest is not padded with zeros.
  const Case cases[] = {
      {-1, u"", 0}, {0, u"", 0}, {1, u"", 1}, {2, u"h", 2}, {5, u"hell", 5}, {6, u"hello", 6}, {9, u"hello", 6},
  };
  for (const Case& c : cases) {
    WCHAR buf[12];
    for (WCHAR& w : buf) w = u'#';
    EXPECT_EQ(lstrcpynW(buf, u"hello", c.n), buf) << c.n;
    // For n <= 0 not even a terminator is written, so reading buf as a string would run off its
    // end.
    if (c.n > 0) {
      EXPECT_EQ(Str(buf), c.expect) << c.n;
    }
    for (int i = c.untouchedFrom; i < 12; ++i) EXPECT_EQ(buf[i], u'#') << "n " << c.n << " cell " << i;
  }
  EXPECT_EQ(lstrcpynW(nullptr, u"x", 4), nullptr);
}

TEST(WideStrings, ComparisonsGiveSignsAndFoldLatin1) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int cmp;
    int cmpi;
  };
  // In u"a_b" against u"aBb" the sign flips because '_' is 0x5F, above 'B' (0x42) but below 'b'
  // (0x62); folding therefore has to go to lower case.
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"abc", u"abd", -1, -1},
      {u"abd", u"abc", 1, 1},
      {u"ab", u"abc", -1, -1},
      {u"ABC", u"abc", -1, 0},
      {u"\u00c9t\u00c9", u"\u00e9t\u00e9", -1, 0},  // Latin-1 letters fold
      {u"\u00d7", u"\u00f7", -1, -1},              // multiplication and division signs are not a pair
      {u"a_b", u"aBb", 1, -1},                     // '_' sorts before letters without case
      {u"\uFFFF", u"a", 1, 1},                     // by code unit: no sign overflow
      {nullptr, nullptr, 0, 0},
      {nullptr, u"", -1, -1},
      {u"", nullptr, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp) << Str(c.a).size() << " vs " << Str(c.b).size();
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi);
  }
  EXPECT_EQ(lstrcmpiA("Paper A4", "PAPER a4"), 0);
  EXPECT_EQ(lstrcmpiA("\xC9t\xC9", "\xE9t\xE9"), 0);  // 1252 bytes of the same letters
  EXPECT_EQ(lstrcmpiA("a", "B"), -1);
  // As a signed char 0xFF would be -1 and sort below 'a' (0x61); as an unsigned byte it is 255.
  EXPECT_EQ(lstrcmpiA("\xFF", "a"), 1);  // unsigned bytes
  EXPECT_EQ(lstrcmpiA(nullptr, "a"), -1);
}

TEST(FormatW, DirectivesWidthsAndFlags) {
  WCHAR buf[64];
  struct Expect {
    int written;
    std::u16string text;
  };
  // The format call is the argument here, so it has filled buf before the body copies it.
  auto run = [&](int n) { return Expect{n, std::u16string(buf)}; };
  auto check = [](const Expect& e, const std::u16string& want) {
    EXPECT_EQ(e.text, want);
    EXPECT_EQ(e.written, static_cast<int>(want.size()));
  };
  check(run(VelqFormatW(buf, 64, u"%d pages", 12)), u"12 pages");
  check(run(VelqFormatW(buf, 64, u"%d|%d", INT_MIN, INT_MAX)), u"-2147483648|2147483647");
  // The sign counts towards the width and the zeros go after it: -42 in five cells is "-0042". The
  // closing %-3 has no directive letter and is copied as it stands.
  check(run(VelqFormatW(buf, 64, u"%5d|%05d|%-3", -42, -42)), u"  -42|-0042|%-3");
  check(run(VelqFormatW(buf, 64, u"%u %x %X %08x", 4294967295u, 255u, 0xBEEFu, 0x1Fu)), u"4294967295 ff BEEF 0000001f");
  check(run(VelqFormatW(buf, 64, u"%x", -1)), u"ffffffff");
  // 'l' reads a 32-bit LONG: the following argument must still come out right.
  check(run(VelqFormatW(buf, 64, u"%ld %lu %d", static_cast<LONG>(-5), static_cast<ULONG>(7), 9)), u"-5 7 9");
  check(run(VelqFormatW(buf, 64, u"[%s][%4s][%s]", u"ab", u"cd", static_cast<LPCWSTR>(nullptr))), u"[ab][  cd][(null)]");
  check(run(VelqFormatW(buf, 64, u"%c%c 100%%", u'\u00e9', u'x')), u"\u00e9x 100%");
  check(run(VelqFormatW(buf, 64, u"%q %d %", 3)), u"%q 3 %");  // unknown directives stay as written
}

TEST(FormatW, OutputIsCutAndAlwaysTerminated) {
  WCHAR buf[8];
  for (WCHAR& w : buf) w = u'#';
  // Four cells hold three characters and the terminator; the result counts what was stored, not
  // the five digits of the full number.
  EXPECT_EQ(VelqFormatW(buf, 4, u"%d", 12345), 3);
  EXPECT_EQ(std::u16string(buf), u"123");
  EXPECT_EQ(buf[4], u'#');
  EXPECT_EQ(VelqFormatW(buf, 1, u"abc"), 0);
  EXPECT_EQ(buf[0], 0);
  buf[0] = u'#';
  EXPECT_EQ(VelqFormatW(buf, 0, u"abc"), 0);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(VelqFormatW(nullptr, 8, u"abc"), 0);
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsAsMinusOne) {
  struct Case {
    int a, b, c, expect;
  };
  // INT_MIN three times makes a product of 2^62, which divided by -2^31 gives INT_MIN again: the
  // product may exceed an int, only the quotient has to fit.
  const Case cases[] = {
      {10, 3, 2, 15},
      {1, 1, 2, 1},    // 0.5 -> 1
      {-1, 1, 2, -1},  // -0.5 -> -1
      {3, 1, 2, 2},    // 1.5 -> 2
      {-3, 1, 2, -2},
      {3, 1, -2, -2},
      {-3, -1, -2, -2},
      {5, 1, 3, 2},    // 1.67 -> 2
      {4, 1, 3, 1},    // 1.33 -> 1
      {-4, 1, 3, -1},
      {7, 1, 4, 2},    // 1.75
      {5, 1, 4, 1},    // 1.25
      {300, 72, 600, 36},
      {1000, 2540, 1, 2540000},
      {65536, 65536, 65536, 65536},      // the product needs 33 bits
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {0, 5, 7, 0},
      {1, 1, 0, -1},                     // denominator 0
      {0, 0, 0, -1},
      {INT_MAX, 2, 1, -1},               // overflow
      {INT_MIN, -1, 1, -1},              // 2^31 does not fit
      {INT_MIN, 1, -1, -1},
      {-1, 1, 1, -1},                    // a true -1, indistinguishable from failure
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expect) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
