/*
 * Checks the two conversions between multibyte and wide text, for code page 1252 and for UTF-8.
 * The first tests go through the page byte by byte and then look at characters it lacks. A shared
 * table of cases then runs in both directions through CheckDelivery, which knows the three
 * outcomes: a size query, a whole result and a buffer that is too short. The last tests cover
 * refused arguments and malformed UTF-8. Outputs are mostly prefilled with a marker, so that cells
 * a call must leave alone can be seen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/strings.h"

namespace {

// Code page 1252 as published: bytes 0x80-0x9F (the rest map to themselves). The five unassigned
// bytes map to the C1 control of the same value.
constexpr char16_t kExpected80[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

// Only 0x80 to 0x9F go through the table: 0x80 is index 0, U+20AC, and 0x9F is index 31, U+0178.
// Any other byte is its own character, so 0xE9 is U+00E9.
char16_t Expected(int b) { return (b >= 0x80 && b <= 0x9F) ? kExpected80[b - 0x80] : static_cast<char16_t>(b); }

TEST(CodePage1252, AnsiCodePageIs1252) { EXPECT_EQ(GetACP(), 1252u); }

TEST(CodePage1252, EveryByteBothWays) {
  // CP_ACP and the explicit number must behave alike.
  for (UINT cp : {CP_ACP, 1252u}) {
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      // No byte maps to 0xFFFF, so an output left unwritten is noticed.
      WCHAR w = 0xFFFF;
      ASSERT_EQ(MultiByteToWideChar(cp, 0, &in, 1, &w, 1), 1) << b;
      EXPECT_EQ(w, Expected(b)) << "byte " << b;
      char back = 0;
      // Starts as TRUE, so the call itself has to clear it.
      BOOL used = TRUE;
      // The way back starts from the expected character, not from w, so an error in one direction
      // cannot cancel the same error in the other.
      WCHAR expected = Expected(b);
      ASSERT_EQ(WideCharToMultiByte(cp, 0, &expected, 1, &back, 1, nullptr, &used), 1) << b;
      // char may be signed; without the cast, byte 0xE9 would compare as -23.
      EXPECT_EQ(static_cast<unsigned char>(back), b) << "char for byte " << b;
      EXPECT_FALSE(used) << b;
    }
  }
}

TEST(CodePage1252, AllBytesRoundTripInOneCall) {
  std::string all;
  // Begins at 1, which gives 255 bytes without a NUL. The length is passed explicitly, and both
  // buffers have that many cells because each byte of this page is one UTF-16 unit.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string wide(all.size(), u'\0');
  int n = static_cast<int>(all.size());
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, all.data(), n, wide.data(), n), n);
  std::string back(all.size(), '\0');
  BOOL used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.data(), n, back.data(), n, nullptr, &used), n);
  EXPECT_EQ(back, all);
  EXPECT_FALSE(used);
}

TEST(CodePage1252, CharactersOutsideThePageTakeTheDefault) {
  struct Case {
    std::u16string in;
    const char* defaultChar;
    std::string out;
  };
  const Case cases[] = {
      {u"a\u0080b", nullptr, "a?b"},            // U+0080 is not in the page (0x80 is the euro sign)
      {u"\u0100\u4E00\uFFFD", nullptr, "???"},
      {u"x\u0100", "*", "x*"},
      {u"\U0001F600", nullptr, "??"},           // each code unit of a pair on its own
      {std::u16string(1, static_cast<char16_t>(0xD800)), "#", "#"},  // a lone surrogate
  };
  for (const Case& c : cases) {
    // Zero-filled because a conversion with an explicit length writes no terminator, and the text
    // is read back as a C string below.
    char out[16] = {};
    BOOL used = FALSE;
    int n = static_cast<int>(c.in.size());
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, c.in.data(), n, out, 16, c.defaultChar, &used),
              static_cast<int>(c.out.size()));
    EXPECT_EQ(std::string(out), c.out);
    EXPECT_TRUE(used) << c.out;
  }
  char out[4];
  // The flag is accepted and gives the same '?' for U+0100; the pointer for the used-default
  // result may be null.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, u"\u0100", 1, out, 4, nullptr, nullptr), 1);
  EXPECT_EQ(out[0], '?');
}

// One text in both forms, converted with a NUL-terminated (-1) or explicit length into cap cells.
// For a short buffer, the cells each direction writes (whole characters, then the NUL for -1).
struct ShortCase {
  // Shown through SCOPED_TRACE when a check fails.
  const char* name;
  UINT cp;
  std::u16string wide;
  std::string narrow;
  bool terminated;
  // Counted in units of the output, bytes or WCHARs; 0 asks for the size and goes with a null
  // buffer.
  int cap;
  // Includes the NUL where there is one: "abc" with -1 into 2 cells writes 'a' and NUL, so 2. It
  // stays 0 in the rows that fit or only query, where it is not looked at.
  size_t bytesWritten;  // wide to multibyte, when cap is too small
  size_t widesWritten;  // multibyte to wide, when cap is too small
};

// One cap serves both directions, though the lengths can differ. In "utf8 fits" the bytes need 1 +
// 2 + 4 and a NUL, exactly 8, while the wide text needs 1 + 1 + 2 and a NUL, only 5.
const ShortCase kShortCases[] = {
    {"query -1", 1252, u"abc", "abc", true, 0, 0, 0},
    {"query n", 1252, u"abc", "abc", false, 0, 0, 0},
    {"fits -1", 1252, u"abc", "abc", true, 4, 0, 0},
    {"fits n", 1252, u"abc", "abc", false, 3, 0, 0},
    {"short -1", 1252, u"abc", "abc", true, 2, 2, 2},
    {"short n", 1252, u"abc", "abc", false, 2, 2, 2},
    {"one cell -1", 1252, u"abc", "abc", true, 1, 1, 1},
    {"high bytes", 1252, u"\u20AC\u00e9", "\x80\xE9", true, 2, 2, 2},
    {"utf8 query", CP_UTF8, u"a\u00e9\U0001F600", "a\xC3\xA9\xF0\x9F\x98\x80", true, 0, 0, 0},
    {"utf8 fits", CP_UTF8, u"a\u00e9\U0001F600", "a\xC3\xA9\xF0\x9F\x98\x80", true, 8, 0, 0},
    // 3 cells: bytes "a" + NUL (e-acute would be cut), wides "a", e-acute, NUL.
    {"utf8 short -1", CP_UTF8, u"a\u00e9\U0001F600", "a\xC3\xA9\xF0\x9F\x98\x80", true, 3, 2, 3},
    // 3 cells, no NUL: bytes "a" + e-acute, wides "a", e-acute (the pair would be cut).
    {"utf8 short n", CP_UTF8, u"a\u00e9\U0001F600", "a\xC3\xA9\xF0\x9F\x98\x80", false, 3, 3, 2},
};

// Checks one call's result and output against the case; Unit is char or WCHAR.
template <typename Unit>
void CheckDelivery(const ShortCase& c, const std::basic_string<Unit>& text, int r, const std::vector<Unit>& out,
                   size_t shortWritten) {
  // Marks cells the call did not touch; the first one ends the written part. This works only while
  // no case has '#' in its text.
  const Unit sentinel = static_cast<Unit>('#');
  // With length -1 the terminator is converted and counted too, so "abc" needs 4 cells, against 3
  // with an explicit length.
  size_t need = text.size() + (c.terminated ? 1 : 0);
  size_t written = 0;
  while (written < out.size() && out[written] != sentinel) ++written;
  if (c.cap == 0) {
    EXPECT_EQ(r, static_cast<int>(need));
    EXPECT_EQ(written, 0u);
  } else if (static_cast<size_t>(c.cap) >= need) {
    // The result is the number of units written, not the capacity: 5 for the wide side of "utf8
    // fits", although 8 cells were offered.
    EXPECT_EQ(r, static_cast<int>(need));
    EXPECT_EQ(std::basic_string<Unit>(out.data(), written), text + std::basic_string<Unit>(c.terminated ? 1 : 0, 0));
  } else {
    // A short buffer fails with 0, yet the part that fits is still delivered.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Must stop here on a mismatch: with nothing written, written - 1 would wrap round and index
    // far outside the buffer.
    ASSERT_EQ(written, shortWritten);
    // Leaves out the NUL, so "one cell -1", which writes only the terminator, has an empty body.
    size_t body = c.terminated ? written - 1 : written;
    EXPECT_EQ(std::basic_string<Unit>(out.data(), body), text.substr(0, body));
    if (c.terminated) {
      EXPECT_EQ(out[written - 1], 0);
    }
  }
}

TEST(Conversions, SizeQueriesAndShortBuffersBothWays) {
  for (const ShortCase& c : kShortCases) {
    SCOPED_TRACE(c.name);
    // Larger than the biggest cap in the table, 8, so a write past the cap lands in marked cells
    // and raises the count.
    std::vector<char> bytes(16, '#');
    SetLastError(0);
    int r = WideCharToMultiByte(c.cp, 0, c.wide.c_str(), c.terminated ? -1 : static_cast<int>(c.wide.size()),
                                c.cap ? bytes.data() : nullptr, c.cap, nullptr, nullptr);
    CheckDelivery(c, c.narrow, r, bytes, c.bytesWritten);

    std::vector<WCHAR> wides(16, u'#');
    // Cleared again, since the call above may have left the very error that the short case looks
    // for.
    SetLastError(0);
    r = MultiByteToWideChar(c.cp, 0, c.narrow.c_str(), c.terminated ? -1 : static_cast<int>(c.narrow.size()),
                            c.cap ? wides.data() : nullptr, c.cap);
    CheckDelivery(c, c.wide, r, wides, c.widesWritten);
  }
}

TEST(Conversions, TheExactShortBufferExamples) {
  // One cell more than the capacity passed below, so the third must keep its '#'.
  char out[3] = {'#', '#', '#'};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, out, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(out, 3), std::string("a\0#", 3));
  // Refilled because the failed call has already written to the buffer.
  out[0] = out[1] = out[2] = '#';
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, out, 2, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(out, 3), "ab#");
  // A UTF-8 sequence is never cut: "a" + e-acute into 2 bytes with a terminator leaves "a\0".
  char u8[3] = {'#', '#', '#'};
  // The whole text needs 4 bytes. Of the 3 given, one is kept for the NUL and one holds "a", which
  // leaves a single byte for a character that takes two.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\u00e9", -1, u8, 3, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(u8, 3), std::string("a\0#", 3));
  // Nor is a surrogate pair.
  WCHAR w[3] = {u'#', u'#', u'#'};
  // After "a" one cell is left and the pair needs two, so that cell stays untouched even though it
  // lies within the capacity.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x98\x80", 5, w, 2), 0);
  EXPECT_EQ(std::u16string(w, 3), u"a##");
}

TEST(Conversions, BadArgumentsFail) {
  WCHAR w[8];
  char b[8];
  // Needs no value: the one case that uses it is refused just for passing its address, as UTF-8
  // takes neither a default character nor a used-default result.
  BOOL used;
  struct Case {
    const char* name;
    // Held as a callable so that it runs inside the loop, after the last error has been cleared.
    std::function<int()> call;
    DWORD error;
  };
  // Unknown flags have an error of their own, apart from other bad arguments. Lengths of 0, -2 and
  // -5 are refused, while -1 elsewhere means NUL-terminated. MB_PRECOMPOSED is a real flag, but it
  // is not accepted with UTF-8.
  const Case cases[] = {
      {"null input", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, w, 8); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 0, w, 8); }, ERROR_INVALID_PARAMETER},
      {"length -2", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", -2, w, 8); }, ERROR_INVALID_PARAMETER},
      {"negative size", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, w, -1); }, ERROR_INVALID_PARAMETER},
      {"null output", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 8); }, ERROR_INVALID_PARAMETER},
      {"code page 437", [&] { return MultiByteToWideChar(437, 0, "abc", 3, w, 8); }, ERROR_INVALID_PARAMETER},
      {"mb flags", [&] { return MultiByteToWideChar(CP_ACP, 0x100, "abc", 3, w, 8); }, ERROR_INVALID_FLAGS},
      {"utf8 precomposed", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, w, 8); },
       ERROR_INVALID_FLAGS},
      {"w null input", [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 3, b, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"w length -5", [&] { return WideCharToMultiByte(CP_ACP, 0, u"abc", -5, b, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"w negative size", [&] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 3, b, -3, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"w null output", [&] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 3, nullptr, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"w code page 2", [&] { return WideCharToMultiByte(2, 0, u"abc", 3, b, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"w flags", [&] { return WideCharToMultiByte(CP_ACP, 0x40, u"abc", 3, b, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"utf8 default", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, b, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"utf8 used", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, b, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST(Utf8, WellFormedAndIllFormedInput) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  // A replacement stands for the longest start of a sequence that could still have become valid.
  // E2 82 could, so the two bytes give one U+FFFD. E0 cannot be followed by 80, so E0 counts alone
  // and both continuation bytes after it are replaced separately, three in all.
  const Case cases[] = {
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\x7F\xC2\x80", u"\u007F\u0080"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},              // overlong NUL: no valid lead, a lone continuation
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},    // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82x", u"\uFFFDx"},                  // a cut sequence is one replacement
      {"a\xF0\x9F\x98", u"a\uFFFD"},
      {"\xFF", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    WCHAR out[16];
    int n = MultiByteToWideChar(CP_UTF8, 0, c.in.data(), static_cast<int>(c.in.size()), out, 16);
    // The guard turns a failed call into an empty string rather than a huge length.
    EXPECT_EQ(std::u16string(out, n > 0 ? static_cast<size_t>(n) : 0u), c.out) << c.in.size();
    // Malformed input is recognised by a U+FFFD in the expected text, so a case that properly
    // encodes U+FFFD would be misjudged and does not fit this table.
    bool valid = c.out.find(u'\uFFFD') == std::u16string::npos;
    // The same input again in strict mode, which must give the same length for valid text and fail
    // outright where the lenient call put replacements.
    int strict = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.in.data(), static_cast<int>(c.in.size()), out, 16);
    if (valid) {
      EXPECT_EQ(strict, n);
    } else {
      EXPECT_EQ(strict, 0);
      EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
  }
  char b[8];
  // A low surrogate with no high one before it. The array has no terminator, so its length must be
  // passed.
  const WCHAR lone[] = {0xDC00, u'x'};
  // Three bytes for the replacement character and one for 'x'.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, b, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(b, 4), "\xEF\xBF\xBDx");  // an unpaired surrogate becomes U+FFFD
}

}  // namespace
