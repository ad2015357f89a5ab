// The plan of a job as tables: booklet imposition, the ordering steps, poster tiles, page
// changes, record 2 DEVMODEs, the paper cache and the user order, each row one line of the
// chain printer.
#include <gtest/gtest.h>

#include "tests/player/page_tables_fixture.h"

namespace {

using velq::test::JJobFinish;
using velq::test::JobShape;
using velq::test::PageTablesTest;
namespace player = velq::player;

JJobFinish Plain() { return velq::test::PlainJobFinish(); }

// A signature of 0 makes one signature of the whole job, rounded up to a multiple of 4: 5 pages
// become 8.
JJobFinish Booklet(uint16_t signature = 0, uint16_t flags = 0) {
  JJobFinish jf = Plain();
  jf.wBooklet = 1;
  jf.wSignaturePages = signature;
  jf.wJobFinishFlags = flags;
  return jf;
}

// Columns come before rows, so Nup(1, 2) puts two pages on a side, one above the other. The change
// mode decides whether a new paper (0x002) or orientation (0x400) closes a side early; with 0 the
// pages just go on filling it.
JJobFinish Nup(uint16_t columns, uint16_t rows, uint16_t changeMode = 0) {
  JJobFinish jf = Plain();
  jf.wLayoutType = 3;
  jf.wNupColumns = columns;
  jf.wNupRows = rows;
  jf.wJobFinishFlags = 0x40;
  jf.wPageChangeMode = changeMode;
  return jf;
}

// The two pages of a side add up to the signature size plus 1. For 8 pages the sides are 8+1, 2+7,
// 6+3 and 4+5; with 5 pages the numbers 6 to 8 become blanks, which gives "b,1,2,b,b,3,4,5". Later
// signatures count on from the end of the one before.
TEST_F(PageTablesTest, BookletImposition) {
  struct Case {
    int pages;
    // Flag 0x20 swaps the two pages of each side and prints the last signature first. Flag 0x1000
    // keeps the last signature at full size: pages 9 to 12 are then spread over 8 places with 4
    // blanks, instead of shrinking to a signature of 4.
    uint16_t signature, flags;
    const char* order;
    // The size as the player's own record holds it after planning: 0 is replaced by the size
    // worked out, and 6 by 8.
    uint16_t signatureAfter;
  };
  const Case cases[] = {
      {5, 0, 0, "b,1,2,b,b,3,4,5", 8},
      {8, 0, 0x20, "1,8,7,2,3,6,5,4", 8},
      {12, 8, 0x1000, "8,1,2,7,6,3,4,5,b,9,10,b,b,11,12,b", 8},
      {12, 8, 0, "8,1,2,7,6,3,4,5,12,9,10,11", 8},
      {12, 8, 0x20, "9,12,11,10,1,8,7,2,3,6,5,4", 8},
      {10, 4, 0, "4,1,2,3,8,5,6,7,b,9,10,b", 4},
      {1, 0, 0, "b,1,b,b", 4},
      {16, 0, 0, "16,1,2,15,14,3,4,13,12,5,6,11,10,7,8,9", 16},
      // Sizes that are no multiple of 4 are rounded up.
      {12, 2, 0, "4,1,2,3,8,5,6,7,12,9,10,11", 4},
      {12, 6, 0, "8,1,2,7,6,3,4,5,12,9,10,11", 8},
      {12, 10, 0, "12,1,2,11,10,3,4,9,8,5,6,7", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, signature " + std::to_string(c.signature));
    player::PlayerGlobals g;
    JobShape shape;
    shape.pages = c.pages;
    // Without duplex the sides would not pair up into the sheets that the imposition counts on.
    shape.duplex = true;
    ASSERT_EQ(Plan(Journal(Booklet(c.signature, c.flags), shape), g), 0) << g.errorRule;
    EXPECT_EQ(Order(g), c.order);
    EXPECT_EQ(player::JobFinishOf(&g).wSignaturePages, c.signatureAfter);
    // Two pages a side, two sides a sheet, on landscape sheets (the pages are portrait).
    for (const player::PhysicalPage* p = g.lpPhysPages; p != nullptr; p = p->next) {
      EXPECT_EQ(p->wOrientation, 2);
      EXPECT_NE(p->dwFlags & player::kPhysBookletLandscape, 0u);
    }
    player::CleanUp(&g);
  }
}

// Each row sets one or a few steps and compares the whole chain, so an unwanted side effect on
// another step fails as well.
TEST_F(PageTablesTest, OrderingSteps) {
  struct Case {
    const char* name;
    JJobFinish jf;
    // The values stand for pages, papers, orientations, duplex and copies. An empty list means A4
    // or portrait throughout.
    JobShape shape;
    // Parentheses hold a sheet, a comma parts its sides and + the pages of one side. b is a blank,
    // r1 the first repeat, x3 a side printed three times, c2: the start of the second copy, | the
    // change of pass and I1 an instruction page.
    const char* chain;
  };
  // Order 2 turns the sheets round and keeps front and back, "(5,6)(3,4)(1,2)"; order 3 turns the
  // sides round, "(6,5)(4,3)(2,1)". With an odd number of sides the filling blank is turned round
  // too, so it leads the chain: "(b,3)(2,1)".
  auto order = [](uint16_t o) {
    JJobFinish jf = Plain();
    jf.wPageOrder = o;
    return jf;
  };
  // Replaces all the flags: 0x01 collates, 0x02 prints duplex by hand, 0x04 together with 0x02
  // reverses the backs and 0x400 turns the repeat count on.
  auto flags = [](uint16_t f) {
    JJobFinish jf = Plain();
    jf.wJobFinishFlags = f;
    return jf;
  };
  JJobFinish repeat = flags(0x400);
  // The count includes the first printing: 3 gives the side and two repeats. In duplex the whole
  // sheet is repeated, since repeating single sides would put page 1 on its own back.
  repeat.repeat = 3;
  JJobFinish instructions = Plain();
  instructions.bInstructionPages = 2;
  JJobFinish oneInstruction = Plain();
  oneInstruction.bInstructionPages = 1;
  JJobFinish throwAtChange = Plain();
  // A page with another paper than the one before may not go on its back. With papers 9, 8, 8 page
  // 1 gets a blank back and pages 2 and 3 share a sheet.
  throwAtChange.wPageChangeMode = 0x004;
  const Case cases[] = {
      {"3 sides in duplex", Plain(), {3, {}, {}, true}, "(1,2)(3,b)"},
      {"1 side in duplex", Plain(), {1, {}, {}, true}, "(1)"},
      {"reverse by sheets", order(2), {6, {}, {}, true}, "(5,6)(3,4)(1,2)"},
      {"reverse by sides", order(3), {6, {}, {}, true}, "(6,5)(4,3)(2,1)"},
      {"reverse by sheets, simplex", order(2), {3}, "3 2 1"},
      {"3 sides in duplex reversed by sheets", order(2), {3, {}, {}, true}, "(3,b)(1,2)"},
      {"3 sides in duplex reversed by sides", order(3), {3, {}, {}, true}, "(b,3)(2,1)"},
      {"repeat 3", repeat, {2}, "1 1r1 1r2 2 2r1 2r2"},
      {"repeat 3 in duplex", repeat, {2, {}, {}, true}, "(1,2)(1r1,2r1)(1r2,2r2)"},
      {"collation of 3 copies", flags(0x01), {2, {}, {}, false, 3}, "1 2 c2:1 2 c3:1 2"},
      {"collation in duplex", flags(0x01), {3, {}, {}, true, 2}, "(1,2)(3,b) c2:(1,2)(3,b)"},
      {"copies without collation", Plain(), {2, {}, {}, false, 3}, "1x3 2x3"},
      {"manual duplex, bit 0 clear", flags(0x02), {5}, "1 3 5 | 2 4"},
      {"manual duplex, bit 0 clear, backs reversed", flags(0x06), {5}, "1 3 5 | 4 2"},
      {"manual duplex, bit 0 set", flags(0x02), {5, {}, {}, true}, "1 3 5 | 2 4 b"},
      {"manual duplex, bit 0 set, backs reversed", flags(0x06), {5, {}, {}, true}, "1 3 5 | b 4 2"},
      {"2 instruction pages of 10", instructions, {10}, "I1 I2 1 2 3 4 5 6 7 8"},
      {"1 instruction page in duplex", oneInstruction, {3, {}, {}, true}, "(I1,b)(1,2)"},
      {"1 instruction page in manual duplex", [] {
         // In the passes of manual duplex the instruction page needs no blank back: it goes in
         // front of the fronts, where automatic duplex gives "(I1,b)".
         JJobFinish jf = Plain();
         jf.bInstructionPages = 1;
         jf.wJobFinishFlags = 0x02;
         return jf;
       }(), {3, {}, {}, true}, "I1 1 | 2"},
      {"4-up with a paper change", Nup(2, 2, 0x002), {4, {9, 9, 9, 8}}, "1+2+3+b 4+b+b+b"},
      {"4-up with an orientation change", Nup(2, 2, 0x400), {3, {}, {1, 2, 2}}, "1+b+b+b 2+3+b+b"},
      {"4-up, changes not asked for", Nup(2, 2), {4, {9, 9, 9, 8}}, "1+2+3+4"},
      {"5 pages 2-up", Nup(1, 2), {5}, "1+2 3+4 5"},
      {"5 pages 2-up in duplex", Nup(1, 2), {5, {}, {}, true}, "(1+2,3+4)(5,b)"},
      {"duplex throw at paper changes", throwAtChange, {3, {9, 8, 8}, {}, true}, "(1,b)(2,3)"},
      {"duplex throw, no change", throwAtChange, {4, {}, {}, true}, "(1,2)(3,4)"},
      {"duplex throw at every page", throwAtChange, {3, {9, 8, 9}, {}, true}, "(1,b)(2,b)(3,b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chain() returns a failed plan as an error text, so such a row fails by comparison and the
    // rows after it still run.
    EXPECT_EQ(Chain(c.jf, c.shape), c.chain);
  }
}

// The entries name sides of the plan, counted from 1. An entry of 0 or above the answered count
// becomes a blank, a side that is named again becomes a copy marked ', and a side that is not
// named is dropped: {2, 0, 2} gives "2 b 2'" without side 1.
TEST_F(PageTablesTest, UserOrderThroughTheSeam) {
  JJobFinish jf = Plain();
  jf.wPageOrder = 4;
  struct Case {
    const char* name;
    velq::test::UserOrderTable table;
    JobShape shape;
    const char* chain;
    // Two calls when there are entries, the first for their number and the second to fetch them;
    // one when the answer is no or empty. A row that leaves this out has 0 and is not checked.
    int calls;
  };
  const Case cases[] = {
      {"2, 0, 2 on two sides", {true, 0, {2, 0, 2}}, {2}, "2 b 2'", 2},
      {"the same in duplex", {true, 0, {2, 0, 2}}, {2, {}, {}, true}, "(2,b)(2',b)"},
      {"a number above the sides is a blank", {true, 0, {3, 1}}, {2}, "b 1", 2},
      {"sides beyond the model's count are not named", {true, 1, {1, 2}}, {2}, "1 b", 2},
      {"no answer keeps the order", {false}, {3}, "1 2 3", 1},
      {"no entries keep the order", {true, 0, {}}, {3}, "1 2 3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copying the row's table also starts its call counter at 0.
    userOrder_ = c.table;
    EXPECT_EQ(Chain(jf, c.shape), c.chain);
    if (c.calls != 0) {
      EXPECT_EQ(userOrder_.calls, c.calls);
    }
  }
}

// At 200 % a page is 2 x 4739 = 9478 units wide. Two tiles that overlap by 474 cover 9004 of them,
// so a third column is needed. An overlap as wide as the printable area, 4739, would never get any
// further and is refused.
TEST_F(PageTablesTest, PosterTiles) {
  // A4 portrait at 600 dpi: 4739 x 6795 device units printable.
  struct Case {
    uint16_t scale, overlap;
    int columns;  // 0: refused
  };
  const Case cases[] = {
      {200, 0, 2}, {200, 474, 3}, {150, 0, 2}, {300, 474, 4}, {400, 1185, 5}, {200, 4739, 0}, {200, 9000, 0},
      {1700, 0, 0},  // 17 tiles in a direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + "% overlap " + std::to_string(c.overlap));
    JJobFinish jf = Plain();
    jf.wLayoutType = 6;
    jf.wScalePercent = c.scale;
    jf.wPosterOverlap = c.overlap;
    player::PlayerGlobals g;
    JobShape shape;
    shape.pages = 2;
    const int32_t e = Plan(Journal(jf, shape), g);
    if (c.columns == 0) {
      EXPECT_EQ(e, 1);
      // Either field may be to blame: the overlap when it leaves no room, the scale when it takes
      // too many tiles.
      EXPECT_TRUE(g.errorRule.rfind("jobfinish.wPosterOverlap", 0) == 0 ||
                  g.errorRule.rfind("jobfinish.wScalePercent", 0) == 0)
          << g.errorRule;
      EXPECT_EQ(g.lpPhysPages, nullptr);
      player::CleanUp(&g);
      continue;
    }
    ASSERT_EQ(e, 0) << g.errorRule;
    const player::LogicalPage* first = g.lpPhysPages->lpLogPages;
    // The extra columns are those the overlap adds to the scale rounded up to whole pages. For 150
    // % that is (150 + 99) / 100 = 2 and no extra; for 200 % with 474 it is 3 - 2 = 1.
    EXPECT_EQ(first->iPosterExtraX, c.columns - (c.scale + 99) / 100);
    int32_t columns = 0, rows = 0;
    ASSERT_TRUE(player::GetPosterPageCount(&g, g.lpPhysPages->lpLogPages, &columns, &rows));
    EXPECT_EQ(columns, c.columns);
    // Each page is followed by its tiles; every tile is a side of its own.
    EXPECT_EQ(player::CountSides(&g), 2u * static_cast<uint64_t>(columns * rows));
    // Two pages on 2 x 2 tiles make 8 sides.
    EXPECT_EQ(g.iTotalPhysPages, 2 * columns * rows);
    const player::PhysicalPage* p = g.lpPhysPages;
    for (int page = 1; page <= 2; ++page)
      for (int tile = 0; tile < columns * rows; ++tile, p = p->next) {
        EXPECT_EQ(p->lpLogPages->iPageNumber, page);
        EXPECT_EQ(p->lpLogPages->iPosterTile, tile);
      }
    player::CleanUp(&g);
  }
}

// Journal() writes a record 2 before pages 2 and 4, where paper or orientation changes. Page 3 has
// none of its own and must go on with that of page 2.
TEST_F(PageTablesTest, RecordTwoAppliesToTheLaterPages) {
  player::PlayerGlobals g;
  JobShape shape;
  shape.pages = 4;
  shape.papers = {9, 8, 8, 8};
  shape.orientations = {1, 1, 1, 2};
  ASSERT_EQ(Plan(Journal(Plain(), shape), g), 0) << g.errorRule;
  std::vector<const player::PhysicalPage*> sides;
  for (const player::PhysicalPage* p = g.lpPhysPages; p != nullptr; p = p->next) sides.push_back(p);
  ASSERT_EQ(sides.size(), 4u);
  const player::LogicalPage* l[4];
  for (int i = 0; i < 4; ++i) l[i] = sides[i]->lpLogPages;
  EXPECT_NE(l[0]->wDevmodeSize, 0u);  // record 1's
  EXPECT_EQ(l[1]->wDevmodeSize, 0u);  // a record 2's, its size WORD first
  // The same offset shows that page 3 refers to the DEVMODE already in force and not to one of its
  // own.
  EXPECT_EQ(l[2]->dwDevmodeOffset, l[1]->dwDevmodeOffset);
  EXPECT_NE(l[3]->dwDevmodeOffset, l[1]->dwDevmodeOffset);
  const int expectedPaper[4] = {9, 8, 8, 8}, expectedOrientation[4] = {1, 1, 1, 2};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l[i]->wPaperSize, expectedPaper[i]);
    EXPECT_EQ(sides[i]->wPaperSize, expectedPaper[i]);
    EXPECT_EQ(sides[i]->wOrientation, expectedOrientation[i]);
    const std::vector<uint8_t> dm = player::GetDevmodeForPage(&g, FALSE, l[i]);
    // Checked before the cast, which reads the bytes as a whole structure.
    ASSERT_GE(dm.size(), 220u);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(dm.data())->dmPaperSize, expectedPaper[i]);
  }
  // Measured for its own DEVMODE: A3 is larger than A4.
  EXPECT_GT(sides[1]->iPrintableX, sides[0]->iPrintableX);
  // Page 4 is landscape, so its printable area must be wider than it is high; metrics kept from
  // the portrait A3 pages would fail here.
  EXPECT_GT(l[3]->iPrintableX, l[3]->iPrintableY);
  player::CleanUp(&g);
}

// A measurer that answers every DEVMODE alike and counts its calls.
int gMeasured = 0;
// The printable area comes first, then the paper, the left and top margins and the resolution. The
// right and bottom margins are not answered but worked out from these by GetPaperSizes.
BOOL CountingMeasure(player::PlayerGlobals*, const DEVMODEW*, player::PaperMetrics* out, void*) {
  ++gMeasured;
  *out = {4800, 6600, 5100, 7000, 150, 200, 600, 600};
  return TRUE;
}

// An entry is found again by the flag passed last and the front part of the DEVMODE. Bytes behind
// that part do not count, so two DEVMODEs that differ there share one measurement.
TEST_F(PageTablesTest, PaperCacheSharesEntriesAndGrowsByFifteen) {
  player::PlayerGlobals g;
  g.seams.measure = &CountingMeasure;
  gMeasured = 0;
  velq::test::ByteVec a = Devmode(9, 1, false, 1), b = a;
  b[200] = 0x77;  // behind dmFormName
  const auto* da = reinterpret_cast<const DEVMODEW*>(a.data());
  const auto* db = reinterpret_cast<const DEVMODEW*>(b.data());
  POINT res{}, printable{}, paper{};
  RECT margins{};
  ASSERT_TRUE(player::GetPaperSizes(&g, da, &res, &printable, &paper, &margins, 0));
  ASSERT_TRUE(player::GetPaperSizes(&g, db, &res, &printable, &paper, &margins, 0));
  // Two requests and one measurement: the second was answered from the cache.
  EXPECT_EQ(gMeasured, 1);
  EXPECT_EQ(g.lpPaperCache->dwCount, 1u);
  EXPECT_EQ(margins.left, 150);
  EXPECT_EQ(margins.top, 200);
  EXPECT_EQ(margins.right, 5100 - 4800 - 150);
  EXPECT_EQ(margins.bottom, 7000 - 6600 - 200);
  // The other key flag, and a change inside the compared part, are entries of their own.
  ASSERT_TRUE(player::GetPaperSizes(&g, da, &res, &printable, &paper, &margins, 1));
  // a has the same size, so b keeps its buffer and db goes on pointing at the bytes changed next.
  b = a;
  b[101] = 1;  // dmCollate
  ASSERT_TRUE(player::GetPaperSizes(&g, db, &res, &printable, &paper, &margins, 0));
  EXPECT_EQ(g.lpPaperCache->dwCount, 3u);
  EXPECT_EQ(g.lpPaperCache->dwCapacity, 15u);
  // After round i the cache holds i + 1 entries. Round 14 fills the 15 places and round 15 adds
  // the sixteenth, which raises the capacity to 30.
  for (int i = 3; i < 16; ++i) {
    b = a;
    b[78] = static_cast<uint8_t>(100 + i);  // dmPaperSize
    ASSERT_TRUE(player::GetPaperSizes(&g, db, &res, &printable, &paper, &margins, 0));
    EXPECT_EQ(g.lpPaperCache->dwCapacity, i < 15 ? 15u : 30u) << i;
  }
  EXPECT_EQ(g.lpPaperCache->dwCount, 16u);
  // One measurement for each entry also shows that growing kept the earlier entries and measured
  // none of them again.
  EXPECT_EQ(gMeasured, 16);
  player::CleanUp(&g);
  EXPECT_EQ(g.lpPaperCache, nullptr);
}

// Takes the steps of Plan() one by one to look at the chain between InitialiseJournalPlayer and
// CompletePageLayout. The first lays out sides and sheets, the second fills the open sheet, so
// code that runs in between must cope with a sheet without a back.
TEST_F(PageTablesTest, FivePagesTwoUpWithDuplexLeaveTheSecondSheetOpenUntilTheBlank) {
  player::PlayerGlobals g;
  JobShape shape;
  shape.pages = 5;
  shape.duplex = true;
  const std::string path = Write(Journal(Nup(1, 2), shape), "plan.jnl");
  g.seams = {&velq::test::TableMeasure, nullptr, nullptr};
  g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
  ASSERT_EQ(player::CheckJournalTrailer(&g), 0);
  ASSERT_EQ(player::LoadJournal(&g), 0);
  ASSERT_EQ(player::InitialiseJournalPlayer(&g), 0);
  // Before the pipeline: two sheets, the second with a front only.
  ASSERT_NE(g.lpSheets, nullptr);
  ASSERT_NE(g.lpSheets->next, nullptr);
  EXPECT_EQ(g.lpSheets->next->next, nullptr);
  ASSERT_NE(g.lpSheets->lpBackLinks, nullptr);
  EXPECT_EQ(g.lpSheets->next->lpBackLinks, nullptr);
  // Five pages at two a side: 1+2, 3+4 and 5.
  EXPECT_EQ(player::CountSides(&g), 3u);
  ASSERT_EQ(player::CompletePageLayout(&g), 0);
  ASSERT_NE(g.lpSheets->next->lpBackLinks, nullptr);
  EXPECT_NE(g.lpSheets->next->lpBackLinks->lpPage->dwFlags & player::kPhysBlank, 0u);
  EXPECT_EQ(g.iTotalPhysPages, 4);
  player::CleanUp(&g);
}

// InitialiseJournalPlayer takes the first pages off into a list of their own and numbers the rest
// from 1, so the ordering steps never see them. CompletePageLayout puts them back in front at the
// end.
TEST_F(PageTablesTest, InstructionPagesAreSetApartAndComeBackInFront) {
  JJobFinish jf = Plain();
  jf.bInstructionPages = 2;
  player::PlayerGlobals g;
  JobShape shape;
  shape.pages = 10;
  const std::string path = Write(Journal(jf, shape), "plan.jnl");
  g.seams = {&velq::test::TableMeasure, nullptr, nullptr};
  g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
  ASSERT_EQ(player::CheckJournalTrailer(&g), 0);
  ASSERT_EQ(player::LoadJournal(&g), 0);
  ASSERT_EQ(player::InitialiseJournalPlayer(&g), 0);
  EXPECT_EQ(Order(g), "1,2,3,4,5,6,7,8");
  int instruction = 0;
  for (const player::LogicalPage* lp = g.lpInstructionPages; lp != nullptr; lp = lp->next, ++instruction)
    EXPECT_EQ(lp->iPageNumber, player::kPageInstruction);
  EXPECT_EQ(instruction, 2);
  EXPECT_EQ(g.iTotalPhysPages, 8);
  ASSERT_EQ(player::CompletePageLayout(&g), 0);
  // The list is handed over to the chain, which now holds these pages; leaving them in both would
  // give them two owners.
  EXPECT_EQ(g.lpInstructionPages, nullptr);
  EXPECT_EQ(velq::test::ChainText(g), "I1 I2 1 2 3 4 5 6 7 8");
  EXPECT_EQ(g.iTotalPhysPages, 10);
  EXPECT_EQ(g.iTotalJobPages, 8);
  // Instruction sides carry the number 0, so the third side of the chain is number 1 of the job.
  EXPECT_EQ(g.lpPhysPages->iPhysPageNumber, 0);
  EXPECT_EQ(g.lpPhysPages->next->next->iPhysPageNumber, 1);
  player::CleanUp(&g);
}

}  // namespace
