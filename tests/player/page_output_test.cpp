// Page output through the recording driver: the DC reset of each side that needs another DEVMODE
// (always the first), the side escapes with their blocks, the page-mark block with its answer in
// the player's own output buffer, and the pages the player starts itself or leaves to the journal.
#include <gtest/gtest.h>

#include "platform/base/devmode.h"
#include "tests/player/geometry_fixture.h"
#include "tests/player/player_fixture.h"

namespace {

using velq::test::JournalBuilder;
using velq::test::GeometryTest;
using velq::test::PlayerTest;

struct Side {
  uint16_t paper;
};

struct ResetCase {
  const char* name;
  std::vector<Side> sides;
  size_t resets;
  std::vector<std::string> physPages;  // the 15204 blocks
};

TEST_F(PlayerTest, SidesResetTheDcOnlyWhenTheirDevmodeChangesAndTellTheDriverWhatTheyAre) {
  const ResetCase kCases[] = {
      // The first side always resets: the DC was made with the document's DEVMODE.
      {"one side", {{9}}, 1, {"0100000001000000"}},
      {"equal sides", {{9}, {9}, {9}}, 1, {"0100000001000000", "0100000002000000", "0100000003000000"}},
      {"another paper", {{9}, {1}, {1}}, 2, {"0100000001000000", "0100000002000000", "0100000003000000"}},
  };
  for (const ResetCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    Script("drv.escapedata=1");
    JournalBuilder b = Builder();
    for (const Side& s : c.sides) {
      b.BeginPage(s.paper);
      b.EndPage();
    }
    ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
    EXPECT_EQ(LinesOf("ddi ResetPDEV").size(), c.resets);
    // The first side's copy and blank flag; nothing more while they stay the same.
    EXPECT_EQ(LinesOf("ddi EscapeData 15208 "),
              (std::vector<std::string>{"ddi EscapeData 15208 0000000001000000", "ddi EscapeData 15208 0100000000000000"}));
    std::vector<std::string> phys;
    for (const std::string& s : c.physPages) phys.push_back("ddi EscapeData 15204 " + s);
    EXPECT_EQ(LinesOf("ddi EscapeData 15204 "), phys);
    // No instruction page: the mode never turns on.
    EXPECT_TRUE(LinesOf("ddi Escape 15203").empty());
    // Each side's escapes come after its reset and before its StartPage.
    const std::vector<std::string> lines = Lines();
    size_t reset = lines.size(), side = lines.size(), start = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (reset == lines.size() && lines[i].rfind("ddi ResetPDEV", 0) == 0) reset = i;
      if (side == lines.size() && lines[i].rfind("ddi Escape 15208", 0) == 0) side = i;
      if (start == lines.size() && lines[i].rfind("ddi StartPage", 0) == 0) start = i;
    }
    EXPECT_LT(reset, side);
    EXPECT_LT(side, start);
  }
}

TEST_F(PlayerTest, TheFirstMarkRequestAnsweredZeroIsTheLastAndCarriesNoAddress) {
  Script("drv.escapedata=1");
  JournalBuilder b = Builder();
  for (int i = 0; i < 3; ++i) {
    b.BeginPage();
    b.EndPage();
  }
  ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
  // The recording driver answers no mark: the side's start mark is the only request of the job.
  const std::vector<std::string> marks = LinesOf("ddi EscapeData 15212 ");
  ASSERT_EQ(marks.size(), 1u);
  // 65 bytes, request 21, offset 8 zero (no address travels in the block), code 272, a front side
  // at full scale.
  EXPECT_EQ(marks[0].substr(0, std::string("ddi EscapeData 15212 ").size() + 42),
            "ddi EscapeData 15212 41000000150000000000000010010000" "00e8030000");
  EXPECT_EQ(LinesOf("ddi Escape 15212").size(), 1u);
  EXPECT_TRUE(Has("ddi Escape 15212 pdev=4 in=65 out=65"));
}

TEST_F(PlayerTest, WithThePagesLeftToTheJournalMarksAndSideEscapesAreStillSent) {
  velq::test::JDocHead doc = Doc();
  doc.flags = 1;
  JournalBuilder b;
  b.DocHead(doc);
  b.JobFinish(velq::test::PlainJobFinish());
  b.BeginPage();
  b.EndPage();
  ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
  EXPECT_FALSE(Has("ddi StartPage"));
  EXPECT_FALSE(Has("ev ENDPAGE"));
  EXPECT_EQ(LinesOf("ddi Escape 15208").size(), 2u);
  EXPECT_EQ(LinesOf("ddi Escape 15204").size(), 1u);
  EXPECT_EQ(LinesOf("ddi Escape 15212").size(), 1u);
}

// Manual duplex prints each pass one-sided: the DEVMODE handed to the printer asks for simplex and
// names the field; without the flag, or in a buffer too short for the field, nothing changes.
TEST_F(GeometryTest, ManualDuplexAsksThePrinterForSimplex) {
  struct Case {
    uint16_t flags;
    size_t size;
    uint8_t duplex;
    uint32_t fields;
  };
  constexpr Case kCases[] = {
      {0x02, 220, DMDUP_SIMPLEX, 0x11 | DM_DUPLEX}, {0x242, 220, DMDUP_SIMPLEX, 0x11 | DM_DUPLEX},
      {0x00, 220, 2, 0x11},                         {0x02, 95, 2, 0x11},
  };
  for (const Case& c : kCases) {
    Set("wJobFinishFlags", c.flags);
    std::vector<uint8_t> dm(220, 0);
    dm[72] = 0x11;  // dmFields
    dm[94] = 2;     // dmDuplex: vertical
    velq::player::AskForSimplex(&g_, dm.data(), c.size);
    EXPECT_EQ(dm[94], c.duplex) << c.flags << " " << c.size;
    EXPECT_EQ(dm[72] | dm[73] << 8 | dm[74] << 16, c.fields) << c.flags << " " << c.size;
    EXPECT_EQ(dm[95], 0);
  }
}

}  // namespace
