/*
 * Checks the writer's calls by the bytes that reach the printer after a flush. Output passes a
 * gate first: a page must have begun, be started by the hook, or the document must be ending, and
 * a disabling job refuses everything. The mode given with a write then decides whether section
 * brackets are opened or closed around data. The remaining tests cover the form of the content:
 * binary tokens or text for numbers, hex lines, decoded hex text and integer lists.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "pscore/output/writer.h"
#include "tests/pscore/fixtures/output_fixture.h"

namespace velq::pscore::test {
namespace {

const std::string kBegin = "%%BeginDocument: Postscript_Data\n";
const std::string kEnd = "%%EndDocument\n";

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// The loop variable is unsigned so that a byte above 0x7F gives an index from 0 to 15: 0xAB picks
// digits 10 and 11, A and B.
std::string HexOf(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    s.push_back(digits[c >> 4]);
    s.push_back(digits[c & 15]);
  }
  return s;
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

class WriterTest : public OutputTest {
 protected:
  // Output waits in buffers, so it must be flushed before the stream can be compared.
  std::string Flushed() {
    EXPECT_TRUE(FlushOutput(out));
    return printer->Stream();
  }
};

TEST_F(WriterTest, EachDataRunGetsOneSectionBracketPair) {
  // Mode 1 is data, 0 is PostScript and -1 keeps the current mode. In the second row b stays
  // PostScript, c opens a section, d and e stay in it and f closes it, which gives one bracket
  // pair around cde.
  struct Step {
    INT mode;
    const char* text;
  };
  struct Row {
    std::vector<Step> steps;
    bool locked;
    bool closeWithSetDataMode;
    std::string expected;
  } rows[] = {
      {{{1, "AB"}, {1, "CD"}, {0, "x"}}, false, false, kBegin + "ABCD" + kEnd + "x"},
      {{{0, "a"}, {-1, "b"}, {1, "c"}, {-1, "d"}, {1, "e"}, {0, "f"}, {0, "g"}}, false, false,
       "ab" + kBegin + "cde" + kEnd + "fg"},
      {{{1, "p"}, {0, "q"}, {1, "r"}, {0, "s"}}, false, false, kBegin + "p" + kEnd + "q" + kBegin + "r" + kEnd + "s"},
      {{{1, "c"}, {0, "d"}}, true, false, "cd"},
      {{{-1, "k"}, {0, "l"}}, false, false, "kl"},
      {{{1, "z"}}, false, true, kBegin + "z" + kEnd},
  };
  for (const auto& r : rows) {
    Restart();
    out.fDataModeLocked = r.locked;
    size_t runs = 0;
    INT mode = 0;
    for (const auto& s : r.steps) {
      ASSERT_TRUE(WriteString(out, s.text, s.mode));
      // Counts the expected sections separately: one begins when data follows another mode, and
      // none while the mode is locked.
      if (s.mode == kModeData && mode != kModeData && !r.locked) ++runs;
      if (s.mode != kModeKeep) mode = s.mode;
    }
    // No later write closes the section in this row, so the change of mode has to do it.
    if (r.closeWithSetDataMode) SetDataMode(out, kModePostScript);
    std::string got = Flushed();
    EXPECT_EQ(got, r.expected);
    EXPECT_EQ(Count(got, kBegin), runs);
    EXPECT_EQ(Count(got, kEnd), runs);
  }
}

struct HookScript {
  int calls = 0;
  BOOL answer = TRUE;
};
HookScript gHook;

// Sets kPageBegun only when it agrees. This stops further calls, so two writes lead to one call of
// the hook.
BOOL ScriptedBeginPage(CoreOutput* o) {
  ++gHook.calls;
  if (gHook.answer) o->dwPageFlags |= kPageBegun;
  return gHook.answer;
}
const CoreOutputHooks kScriptedHooks = {ScriptedBeginPage};

// Lets output through without beginning a page (as before the first StartPage).
BOOL PassingBeginPage(CoreOutput*) {
  ++gHook.calls;
  return TRUE;
}
const CoreOutputHooks kPassingHooks = {PassingBeginPage};

TEST_F(WriterTest, OutputBeforeThePageBeganStartsItOrIsRefused) {
  out.hooks = &kScriptedHooks;
  out.dwPageFlags = 0;
  gHook = HookScript{};
  ASSERT_TRUE(WriteString(out, "a", kModePostScript));
  ASSERT_TRUE(WriteString(out, "b", kModePostScript));
  EXPECT_EQ(gHook.calls, 1);
  EXPECT_EQ(Flushed(), "ab");

  Restart();
  out.hooks = &kScriptedHooks;
  out.dwPageFlags = 0;
  gHook = HookScript{0, FALSE};
  EXPECT_FALSE(WriteString(out, "refused", kModePostScript));
  EXPECT_EQ(WritePrintf(out, "%d", 5), -1);
  EXPECT_FALSE(WriteString(out, "data", kModeData));
  // The refused data write must not change the mode, or a later write would close a section that
  // was never opened.
  EXPECT_EQ(out.iDataMode, kModePostScript);
  EXPECT_EQ(Flushed(), "");

  // While the document ends, output flows without a page.
  Restart();
  out.hooks = &kScriptedHooks;
  out.dwPageFlags = kDocumentEnding;
  gHook = HookScript{0, FALSE};
  ASSERT_TRUE(WriteString(out, "trailer", kModePostScript));
  EXPECT_EQ(gHook.calls, 0);
  EXPECT_EQ(Flushed(), "trailer");

  // Output let through before a page began still gets its section brackets.
  Restart();
  out.hooks = &kPassingHooks;
  out.dwPageFlags = 0;
  gHook = HookScript{};
  ASSERT_TRUE(WriteString(out, "d", kModeData));
  ASSERT_TRUE(WriteString(out, "p", kModePostScript));
  // This hook leaves kPageBegun unset and may be asked again for later output, so the exact count
  // is left open.
  EXPECT_GT(gHook.calls, 0);
  EXPECT_EQ(Flushed(), kBegin + "d" + kEnd + "p");
}

TEST_F(WriterTest, NothingIsWrittenOnceDisabling) {
  out.dwJobFlags |= kJobDisabling;
  EXPECT_FALSE(WriteString(out, "x", kModePostScript));
  EXPECT_EQ(WritePrintf(out, "%d", 1), -1);
  EXPECT_FALSE(FlushOutput(out));
  // With the flag cleared, a flush shows that the refused writes left nothing in the buffers.
  out.dwJobFlags &= ~kJobDisabling;
  EXPECT_EQ(Flushed(), "");
}

TEST_F(WriterTest, PrintfUsesBinaryTokensOnlyWhileInForceAndNeverForComments) {
  // Tokens need both the job flag and the page flag. A format that starts with an escaped percent
  // sign stays text, while the same directive after an x does not. The result counts bytes
  // written: 5 300 M and the line end make 8 as text, but 2 + 3 + 2 = 7 with tokens.
  struct Row {
    BOOL job;
    BOOL page;
    const char* format;
    int result;
    std::string bytes;
  } rows[] = {
      {FALSE, FALSE, "%d %d M\n", 8, "5 300 M\n"},
      {TRUE, FALSE, "%d %d M\n", 8, "5 300 M\n"},
      {FALSE, TRUE, "%d %d M\n", 8, "5 300 M\n"},
      {TRUE, TRUE, "%d %d M\n", 7, Bytes({136, 5, 135, 0x2C, 0x01, 'M', '\n'})},
      {TRUE, TRUE, "%%%%Page: %d %d\n", 14, "%%Page: 5 300\n"},
      {TRUE, TRUE, "%%d %d\n", 5, "%d 5\n"},
      {TRUE, TRUE, "x%%d %d\n", 7, Bytes({'x', '%', 'd', ' ', 136, 5, '\n'})},
  };
  for (const auto& r : rows) {
    Restart();
    out.fBinaryTokens = r.job;
    out.fBinaryTokensPage = r.page;
    EXPECT_EQ(WritePrintf(out, r.format, 5, 300), r.result) << r.format;
    EXPECT_EQ(Flushed(), r.bytes) << r.format;
  }
}

TEST_F(WriterTest, PrintfFormatsLongResultsWholeAndEmptyOnesNotAtAll) {
  std::string name(3000, 'N');
  // The 9 counts the slash, the blank with -7, the blank with def, and the line end: 1 + 3 + 4 +
  // 1.
  EXPECT_EQ(WritePrintf(out, "/%s %d def\n", name.c_str(), -7), static_cast<int>(name.size() + 9));
  out.hooks = &kScriptedHooks;
  out.dwPageFlags = 0;
  gHook = HookScript{};
  EXPECT_EQ(WritePrintf(out, ""), 0);
  // An empty result returns before the page check, so it doesn't start a page.
  EXPECT_EQ(gHook.calls, 0);
  EXPECT_EQ(Flushed(), "/" + name + " -7 def\n");
}

TEST_F(WriterTest, HexGoesOutInLinesOf128Digits) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>(i * 37));
  ASSERT_TRUE(WriteHex(out, 200, bytes.data(), kModePostScript));
  ASSERT_TRUE(WriteHex(out, 64, bytes.data(), kModePostScript));
  ASSERT_TRUE(WriteHex(out, 0, bytes.data(), kModePostScript));
  // A line ends after 64 bytes. The first call writes three full lines and leaves 8 bytes without
  // a line end; the next call counts from 0 again, so its 64 bytes follow directly and then end
  // the line.
  std::string expected = HexOf(bytes.substr(0, 64)) + "\n" + HexOf(bytes.substr(64, 64)) + "\n" +
                         HexOf(bytes.substr(128, 64)) + "\n" + HexOf(bytes.substr(192)) +
                         HexOf(bytes.substr(0, 64)) + "\n";
  EXPECT_EQ(Flushed(), expected);
}

TEST_F(WriterTest, HexTailTakesTheGivenMode) {
  ASSERT_TRUE(WriteHex(out, 3, "\x01\xAB\xff", kModeData));
  ASSERT_TRUE(WriteString(out, "x", kModePostScript));
  EXPECT_EQ(Flushed(), kBegin + "01ABFF" + kEnd + "x");
}

TEST_F(WriterTest, HexTextDecodesRunsBetweenAngleBrackets) {
  // A length of 0 means up to the terminator. In the row with 0D0, the first pair gives 0x0D, the
  // second pairs 0 with the closing bracket and gives 0x00, and x with y gives another 0x00. A
  // digit left alone at the end is the high half, so 4 becomes 0x40.
  struct Row {
    const char* text;
    DWORD length;
    std::string bytes;
  } rows[] = {
      {"abc<0D0A>def", 0, "abc\r\ndef"},
      {"<0a0B>", 0, "\n\x0b"},
      {"x<>y", 0, "xy"},
      {"<4G>", 0, Bytes({0x40})},                // a character that is no digit counts as 0
      {"<0D0>xy", 0, Bytes({0x0D, 0x00, 0x00})},  // odd digits: ">" becomes a digit, hex goes on
      {"<414", 0, Bytes({0x41, 0x40})},           // a digit alone at the end
      {"abcdef", 3, "abc"},
      {"<41>zz", 4, "A"},
      {"", 0, ""},
  };
  for (const auto& r : rows) {
    Restart();
    // The result is 1 for success, even for an empty text, and not a count of bytes.
    EXPECT_EQ(WriteHexText(out, r.text, r.length), 1) << r.text;
    EXPECT_EQ(Flushed(), r.bytes) << r.text;
  }
}

TEST_F(WriterTest, IntegersAsTextOrTokensInOneWrite) {
  ASSERT_TRUE(WriteIntegers(out, 4, 1, -2, 300, INT_MIN));
  INT values[] = {1, -2, 300};
  ASSERT_TRUE(WriteIntegerArray(out, values, 3));
  ASSERT_TRUE(WriteIntegers(out, 0));
  out.fBinaryTokens = out.fBinaryTokensPage = TRUE;
  ASSERT_TRUE(WriteIntegers(out, 3, 1, -2, 300));
  ASSERT_TRUE(WriteIntegerArray(out, values, 2));
  // WriteIntegers puts blanks between its numbers and WriteIntegerArray puts one after each
  // number. Unlike in WritePrintf, these blanks stay when tokens are used.
  std::string tokens = Bytes({136, 1, ' ', 136, 0xFE, ' ', 135, 0x2C, 0x01}) + Bytes({136, 1, ' ', 136, 0xFE, ' '});
  EXPECT_EQ(Flushed(), "1 -2 300 -2147483648" + std::string("1 -2 300 ") + tokens);
}

TEST_F(WriterTest, LongIntegerArraysAreWrittenWhole) {
  // The numbers differ in sign and width and come to well over 4,096 bytes of text, so the result
  // can't fit one sink buffer.
  std::vector<INT> values;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    values.push_back(i * 7919 - 3000000);
    expected += std::to_string(values.back()) + " ";
  }
  ASSERT_TRUE(WriteIntegerArray(out, values.data(), static_cast<DWORD>(values.size())));
  EXPECT_EQ(Flushed(), expected);
}

TEST_F(WriterTest, WriteDevWritesPostScriptAndClosesAnOpenDataSection) {
  // Leaves a data section open on purpose; WriteDev gets no mode argument and has to end the
  // section before its own bytes.
  ASSERT_TRUE(WriteString(out, "raw", kModeData));
  EXPECT_TRUE(WriteDev(out, 12345, "ps", 2));
  EXPECT_EQ(Flushed(), kBegin + "raw" + kEnd + "ps");
}

}  // namespace
}  // namespace velq::pscore::test
