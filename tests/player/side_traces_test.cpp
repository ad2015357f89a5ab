// Played sides as the recording printer sees them: the page-mark requests of each side when the
// printer interface DLL answers them, a blank side and a blank cell, and the jobs that stop on a
// failed reset or page end with the document aborted.
#include <gtest/gtest.h>

#include "tests/player/page_tables_fixture.h"

namespace {

using velq::test::JJobFinish;
using velq::test::JobShape;
using velq::test::PageTablesTest;

class SideTraceTest : public PageTablesTest {
 protected:
  // Each printer page as "[...]": its mark codes ("272", a logical one with its position as
  // "529@1") and "p<n>" for the page whose escape 15005 was played.
  std::string PagesWithMarks() const {
    std::string out;
    for (const std::string& line : Lines()) {
      if (line.rfind("ddi StartPage", 0) == 0) {
        out += "[";
      } else if (line.rfind("ddi SendPage", 0) == 0) {
        if (out.back() == ' ') out.pop_back();
        out += "]";
      } else if (line.rfind("ddi EscapeData 15212 ", 0) == 0) {
        const std::string hex = line.substr(21);
        const int code = Word(hex, 12);
        out += std::to_string(code);
        if (code >= 500) out += "@" + std::to_string(Word(hex, 23));
        out += " ";
      } else if (line.rfind("ddi EscapeData 15005 ", 0) == 0) {
        out += "p" + std::to_string(Word(line.substr(21), 0)) + " ";
      }
    }
    return out;
  }
  static int Word(const std::string& hex, size_t offset) {
    if (hex.size() < 2 * offset + 4) return -1;
    return std::stoi(hex.substr(2 * offset, 2), nullptr, 16) + 256 * std::stoi(hex.substr(2 * offset + 2, 2), nullptr, 16);
  }
};

TEST_F(SideTraceTest, MarksAnsweredByThePrinterInterfaceAreAskedOnEveryPageAndNeverForBlanks) {
  Script("drv.escapedata=1;ui.mark=1");
  JJobFinish twoUp = velq::test::PlainJobFinish();
  twoUp.wLayoutType = 3;
  twoUp.wNupColumns = 1;
  twoUp.wNupRows = 2;
  twoUp.wJobFinishFlags = 0x40;
  JJobFinish instruction = velq::test::PlainJobFinish();
  instruction.bInstructionPages = 1;
  struct Case {
    const char* name;
    JJobFinish jf;
    JobShape shape;
    const char* pages;
  };
  const Case kCases[] = {
      {"two plain pages", velq::test::PlainJobFinish(), {2},
       "[272 529@1 530@1 p1 546@1 545@1 288][272 529@1 530@1 p2 546@1 545@1 288]"},
      // The third side's second cell is blank: no marks for it.
      {"five pages 2-up", twoUp, {5},
       "[272 529@1 530@1 p1 546@1 545@1 529@2 530@2 p2 546@2 545@2 288]"
       "[272 529@1 530@1 p3 546@1 545@1 529@2 530@2 p4 546@2 545@2 288]"
       "[272 529@1 530@1 p5 546@1 545@1 288]"},
      // The blank side behind the instruction page: an empty page with the side's marks only.
      {"a blank side in duplex", instruction, {3, {}, {}, true},
       "[272 529@1 530@1 p1 546@1 545@1 288][272 288]"
       "[272 529@1 530@1 p2 546@1 545@1 288][272 529@1 530@1 p3 546@1 545@1 288]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    ASSERT_EQ(Play(Write(Journal(c.jf, c.shape))), 0) << debug_;
    EXPECT_EQ(PagesWithMarks(), c.pages);
  }
  // The blank side tells the driver so before it and the next side undoes it.
  EXPECT_EQ(LinesOf("ddi EscapeData 15208 "),
            (std::vector<std::string>{"ddi EscapeData 15208 0000000001000000", "ddi EscapeData 15208 0100000000000000",
                                      "ddi EscapeData 15208 0100000001000000", "ddi EscapeData 15208 0100000000000000"}));
}

TEST_F(SideTraceTest, AFailedResetOrPageEndStopsTheJobAndAbortsTheDocument) {
  struct Case {
    const char* name;
    const char* script;
    int32_t error;
    size_t pagesSent;
  };
  const Case kCases[] = {
      {"the first side's reset refused", "ui.resetdcpre=-1", 1, 0},
      {"a page end that fails", "drv.sendpage=fail:5", 1, 1},
      {"a page end of a cancelled job", "drv.sendpage=fail:63", 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    Script(c.script);
    const int32_t e = Play(Write(Journal(velq::test::PlainJobFinish(), {3})));
    EXPECT_EQ(e, c.error) << debug_;
    EXPECT_TRUE(Has("ev ABORTDOC")) << c.script;
    EXPECT_FALSE(Has("ev ENDDOCPOST"));
    EXPECT_EQ(LinesOf("ddi SendPage").size(), c.pagesSent);
  }
}

}  // namespace
