// Arranged jobs played over the recording printer with the player's own measuring: each side is
// one StartPage and SendPage, and its logical pages are played one after the other on it, in the
// order of the plan.
#include <gtest/gtest.h>

#include "tests/player/page_tables_fixture.h"

namespace {

using velq::test::JJobFinish;
using velq::test::JobShape;
using velq::test::PageTablesTest;

TEST_F(PageTablesTest, ArrangedJobsPrintTheirSidesInPlanOrder) {
  Script("drv.escapedata=1");
  auto plain = [] { return velq::test::PlainJobFinish(); };
  struct Case {
    const char* name;
    JJobFinish jf;
    JobShape shape;
    const char* sides;
  };
  JJobFinish twoUp = plain();
  twoUp.wLayoutType = 3;
  twoUp.wNupColumns = 1;
  twoUp.wNupRows = 2;
  twoUp.wJobFinishFlags = 0x40;
  JJobFinish booklet = plain();
  booklet.wBooklet = 1;
  JJobFinish reverse = plain();
  reverse.wPageOrder = 3;
  JJobFinish repeat = plain();
  repeat.wJobFinishFlags = 0x400;
  repeat.repeat = 2;
  JJobFinish collate = plain();
  collate.wJobFinishFlags = 0x01;
  JJobFinish manual = plain();
  manual.wJobFinishFlags = 0x02;
  JJobFinish poster = plain();
  poster.wLayoutType = 6;
  poster.wScalePercent = 200;
  JJobFinish instruction = plain();
  instruction.bInstructionPages = 1;
  const Case cases[] = {
      {"five pages 2-up", twoUp, {5}, "[1,2][3,4][5]"},
      {"a five-page booklet", booklet, {5, {}, {}, true}, "[1][2][3][4,5]"},
      {"reversed", reverse, {3}, "[3][2][1]"},
      {"repeated", repeat, {2}, "[1][1][2][2]"},
      {"collated", collate, {2, {}, {}, false, 2}, "[1][2][1][2]"},
      {"manual duplex", manual, {4}, "[1][3][2][4]"},
      {"a 200 % poster", poster, {1}, "[1][1][1][1]"},
      {"an instruction page in duplex", instruction, {3, {}, {}, true}, "[1][][2][3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    unlink(output_.c_str());
    ASSERT_EQ(Play(Write(Journal(c.jf, c.shape))), 0) << debug_;
    EXPECT_EQ(SidesPrinted(), c.sides);
    EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
  }
}

TEST_F(PageTablesTest, UserOrderAsksTheDriverOnAnInformationContextBeforeTheDocument) {
  Script("drv.escapedata=1");
  JJobFinish jf = velq::test::PlainJobFinish();
  jf.wPageOrder = 4;
  JobShape shape;
  shape.pages = 3;
  ASSERT_EQ(Play(Write(Journal(jf, shape))), 0) << debug_;
  // The recording driver refuses the query: the recorded order stays.
  EXPECT_EQ(SidesPrinted(), "[1][2][3]");
  const std::vector<std::string> lines = Lines();
  long query = -1, start = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (query < 0 && lines[i].rfind("ddi Escape 15206 ", 0) == 0) query = static_cast<long>(i);
    if (start < 0 && lines[i].rfind("ev STARTDOC", 0) == 0) start = static_cast<long>(i);
  }
  ASSERT_GE(query, 0);
  EXPECT_LT(query, start);
  EXPECT_NE(lines[static_cast<size_t>(query)].find("in=10 out=10"), std::string::npos) << lines[static_cast<size_t>(query)];
  EXPECT_TRUE(Has("ddi EscapeData 15206 08000300000000000000"));
}

// The side escapes of a played job: 15208 for the copy only when it changes (and the blank flag
// on the first side), 15203 turned on before an instruction page and off before the first normal
// side.
TEST_F(PageTablesTest, SideEscapesFollowTheCopyAndTheInstructionPages) {
  Script("drv.escapedata=1");
  velq::test::JJobFinish collate = velq::test::PlainJobFinish();
  collate.wJobFinishFlags = 0x01;
  ASSERT_EQ(Play(Write(Journal(collate, {2, {}, {}, false, 3}))), 0) << debug_;
  EXPECT_EQ(LinesOf("ddi EscapeData 15208 "),
            (std::vector<std::string>{"ddi EscapeData 15208 0000000001000000", "ddi EscapeData 15208 0100000000000000",
                                      "ddi EscapeData 15208 0000000002000000", "ddi EscapeData 15208 0000000003000000"}));
  EXPECT_TRUE(LinesOf("ddi Escape 15203").empty());

  ClearTrace();
  velq::test::JJobFinish instruction = velq::test::PlainJobFinish();
  instruction.bInstructionPages = 1;
  ASSERT_EQ(Play(Write(Journal(instruction, {3}))), 0) << debug_;
  std::vector<std::string> seen;
  for (const std::string& line : Lines())
    if (line.rfind("ddi EscapeData 15203 ", 0) == 0) seen.push_back(line);
    else if (line.rfind("ddi StartPage", 0) == 0) seen.push_back("ddi StartPage");
  EXPECT_EQ(seen, (std::vector<std::string>{"ddi EscapeData 15203 01000000", "ddi StartPage",
                                            "ddi EscapeData 15203 00000000", "ddi StartPage", "ddi StartPage"}));
}

}  // namespace
