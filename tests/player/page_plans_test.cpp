// Properties of every plan, over random settings, and the bounds of hostile job-finishing records
// and model answers.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/player/page_tables_fixture.h"

namespace {

using velq::test::JJobFinish;
using velq::test::JobShape;
using velq::test::PageTablesTest;
namespace player = velq::player;

// Draws 150 jobs at random, plans each one and checks the finished chain without an expected text:
// the counts must follow from the settings alone. A change to the planner that loses, doubles or
// misplaces a side shows up here even where no table row covers that mix of settings.
TEST_F(PageTablesTest, EveryPlanKeepsEachPageAndPairsItsSheets) {
  std::mt19937 rng(20261219);
  // Gives 0 to n - 1 and needs n above 0. The seed is fixed, so a failing round comes back with
  // the same number on the next run of the same build.
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 150; ++round) {
    JJobFinish jf = velq::test::PlainJobFinish();
    JobShape shape;
    shape.pages = 1 + pick(12);
    shape.duplex = pick(2) == 1;
    shape.copies = static_cast<uint16_t>(1 + pick(3));
    for (int i = 0; i < shape.pages; ++i) {
      // A page whose paper or orientation differs from the page before makes Journal() write a
      // record 2, so about a quarter of odd pages gives plans with DEVMODE changes in the middle.
      shape.papers.push_back(pick(4) == 0 ? 8 : 9);
      shape.orientations.push_back(pick(4) == 0 ? 2 : 1);
    }
    switch (pick(4)) {
      case 1:
        jf.wBooklet = 1;
        // Gives 0, 1, 4, 5, 8 or 9. The sizes 1, 5 and 9 are no multiples of 4 and exercise the
        // rounding up to whole sheets.
        jf.wSignaturePages = static_cast<uint16_t>(pick(3) * 4 + pick(2));
        jf.wJobFinishFlags |= pick(2) == 1 ? 0x1000 : 0;
        break;
      case 2: {
        const uint16_t grids[][2] = {{1, 2}, {2, 2}, {3, 2}};
        const auto* grid = grids[pick(3)];
        jf.wLayoutType = 3;
        jf.wNupColumns = grid[0];
        jf.wNupRows = grid[1];
        jf.wJobFinishFlags |= 0x40;
        // Here 0x002 starts a new side at a paper change and 0x400 at an orientation change. The
        // same value 0x400 in wJobFinishFlags means the repeat count, so the two fields must not
        // be mixed up.
        jf.wPageChangeMode = static_cast<uint16_t>(pick(2) * 0x002 | pick(2) * 0x400);
        break;
      }
      case 3:
        jf.wLayoutType = 6;
        jf.wScalePercent = static_cast<uint16_t>(100 + pick(250));
        jf.wPosterOverlap = static_cast<uint16_t>(pick(3) * 300);
        break;
      default:
        break;
    }
    if (pick(2) == 1) jf.wJobFinishFlags |= 0x01;  // collation
    if (pick(3) == 0) {
      jf.wJobFinishFlags |= 0x400;
      // Counts 0 and 1 are drawn on purpose although the flag is set: both print the job once, as
      // the expected repeats below allow for.
      jf.repeat = static_cast<uint32_t>(pick(4));
    }
    if (pick(4) == 0) jf.wJobFinishFlags |= pick(2) == 1 ? 0x02 : 0x06;  // manual duplex
    // Orders 1 to 3 keep every page. Order 4, the user order, may drop or double sides, so the
    // counts below would not hold for it.
    jf.wPageOrder = static_cast<uint16_t>(1 + pick(3));
    // Added with |= because the N-up case may already have set its own bits in this field.
    if (pick(3) == 0) jf.wPageChangeMode |= 0x004;
    // The draw stays below the smaller of the page count and 3, so at least one page of the job
    // remains: a job of 1 page gets 0, a job of 5 pages at most 2.
    jf.bInstructionPages = static_cast<uint8_t>(pick(3) == 0 ? pick(std::min(shape.pages, 3)) : 0);
    SCOPED_TRACE("round " + std::to_string(round));

    player::PlayerGlobals g;
    ASSERT_EQ(Plan(Journal(jf, shape), g), 0) << g.errorRule;
    const velq::journal::JobFinishRec r = player::JobFinishOf(&g);
    const bool collated = (r.wJobFinishFlags & 0x01) != 0;
    // Copies multiply the sides only when collated; otherwise they stay a number on the side, as
    // in "1x3 2x3". Three collated copies repeated twice put each page on 3 x 2 = 6 sides.
    const int64_t copies = collated ? shape.copies : 1;
    const int64_t repeats = (r.wJobFinishFlags & 0x400) != 0 && jf.repeat > 1 ? jf.repeat : 1;
    // Every recorded page, and every tile of it, on exactly copies x repeats sides.
    std::map<std::pair<int, int>, int64_t> seen;
    std::map<int, int> tiles;
    int64_t sides = 0, instructionSides = 0;
    for (const player::PhysicalPage* p = g.lpPhysPages; p != nullptr; p = p->next) {
      ++sides;
      if ((p->dwFlags & player::kPhysInstruction) != 0) {
        ++instructionSides;
        continue;
      }
      for (const player::LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next) {
        // Blank places of a booklet or an N-up side stand for no recorded page and would spoil the
        // counts.
        if ((lp->dwFlags & player::kLogBlank) != 0) continue;
        ++seen[{lp->iPageNumber, lp->iPosterTile}];
        // Keeps the highest tile index plus one, so tiles 0 to 3 give 4. A gap is found later,
        // when the missing tile is looked up and counts 0.
        tiles[lp->iPageNumber] = std::max(tiles[lp->iPageNumber], lp->iPosterTile + 1);
      }
    }
    const int jobPages = shape.pages - jf.bInstructionPages;
    // As many different numbers as job pages, all of them within 1 to jobPages, means that no page
    // is missing.
    EXPECT_EQ(static_cast<int>(tiles.size()), jobPages);
    for (const auto& [page, count] : tiles) {
      EXPECT_GE(page, 1);
      EXPECT_LE(page, jobPages);
      for (int t = 0; t < count; ++t) EXPECT_EQ((seen[{page, t}]), copies * repeats) << "page " << page << " tile " << t;
    }
    // Not an equality: in duplex a single instruction page takes a whole sheet, "(I1,b)", and its
    // blank back may be counted too.
    EXPECT_GE(instructionSides, jf.bInstructionPages);
    // Totals: every side, and one copy of the job.
    EXPECT_EQ(g.iTotalPhysPages, sides);
    // iTotalJobPages counts the sides of one copy without the instruction sides. Ten pages with 2
    // of them instructions give 8 x 1 x 1 + 2 = 10.
    EXPECT_EQ(int64_t{g.iTotalJobPages} * copies * repeats + instructionSides, sides);
    // Sheets of at most two sides; in duplex fronts and backs alternate along the job's sides.
    for (const player::Sheet* s = g.lpSheets; s != nullptr; s = s->next) {
      int n = s->lpFront != nullptr ? 1 : 0;
      for (const player::BackSideLink* l = s->lpBackLinks; l != nullptr; l = l->next) ++n;
      EXPECT_LE(n, 2);
    }
    // Manual duplex is left out because it prints the fronts in one pass and the backs in another,
    // "1 3 5 | 2 4 b", so neighbours in the chain do not alternate.
    if ((g.dwPlayFlags & 1u) != 0 && (r.wJobFinishFlags & 0x02) == 0) {
      bool back = false;
      for (const player::PhysicalPage* p = g.lpPhysPages; p != nullptr; p = p->next) {
        // Instruction sides lie in front of the job's sides; the alternation is counted from the
        // first side of the job, which must be a front.
        if ((p->dwFlags & player::kPhysInstruction) != 0) continue;
        EXPECT_EQ((p->dwFlags & player::kPhysBack) != 0, back);
        back = !back;
      }
    }
    player::CleanUp(&g);
  }
}

// Plans each record directly and then plays the refused ones as a whole, so that both the rule
// kept in the globals and the visible result of a play are checked. The accepted rows pin the
// other side of the bounds.
TEST_F(PageTablesTest, HostileJobFinishingRecordsFailFastWithTheField) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas of the table may not capture anything.
    void (*set)(JJobFinish&, JobShape&);
    const char* rule;  // "" for a job that stays inside the bounds
  };
  auto nup = [](JJobFinish& jf, uint16_t c, uint16_t r) {
    jf.wLayoutType = 3;
    jf.wNupColumns = c;
    jf.wNupRows = r;
    jf.wJobFinishFlags = 0x40;
  };
  // Static storage lets those lambdas use the helper without a capture.
  static auto sNup = nup;
  const Case cases[] = {
      {"N-up of 0 columns", [](JJobFinish& jf, JobShape&) { sNup(jf, 0, 2); }, "jobfinish.wNupColumns"},
      {"N-up of 0 rows", [](JJobFinish& jf, JobShape&) { sNup(jf, 2, 0); }, "jobfinish.wNupColumns"},
      {"N-up of 17 columns", [](JJobFinish& jf, JobShape&) { sNup(jf, 17, 1); }, "jobfinish.wNupColumns"},
      {"N-up of 65535 rows", [](JJobFinish& jf, JobShape&) { sNup(jf, 1, 65535); }, "jobfinish.wNupColumns"},
      {"N-up of 16 x 16", [](JJobFinish& jf, JobShape&) { sNup(jf, 16, 16); }, ""},
      {"more instruction pages than pages", [](JJobFinish& jf, JobShape&) { jf.bInstructionPages = 255; },
       "jobfinish.bInstructionPages"},
      {"every page an instruction page", [](JJobFinish& jf, JobShape&) { jf.bInstructionPages = 3; }, ""},
      {"a repeat count beyond 31 bits",
       [](JJobFinish& jf, JobShape&) {
         jf.wJobFinishFlags = 0x400;
         jf.repeat = 0xFFFFFFFFu;
       },
       "jobfinish.repeat"},
      {"a repeat count beyond the sides",
       [](JJobFinish& jf, JobShape&) {
         // The count itself fits 31 bits, but 3 pages times 2147483647 are 6442450941 sides, so
         // the bound on the sides has to catch it.
         jf.wJobFinishFlags = 0x400;
         jf.repeat = 0x7FFFFFFF;
       },
       "jobfinish.sides"},
      {"collated copies beyond the sides",
       [](JJobFinish& jf, JobShape& s) {
         // Collation makes the copies real sides: 65535 x 20 = 1310700.
         jf.wJobFinishFlags = 0x01;
         s.copies = 65535;
         s.pages = 20;
       },
       "jobfinish.sides"},
      {"a poster of 65535 %", [](JJobFinish& jf, JobShape&) {
         jf.wLayoutType = 6;
         jf.wScalePercent = 65535;
       }, "jobfinish.wScalePercent"},
      {"a poster overlap of 65535", [](JJobFinish& jf, JobShape&) {
         jf.wLayoutType = 6;
         jf.wScalePercent = 200;
         jf.wPosterOverlap = 65535;
       }, "jobfinish.wPosterOverlap"},
      {"a signature of 65535 pages", [](JJobFinish& jf, JobShape&) {
         // Rounded up to a multiple of 4 this would be 65536, which no longer fits 16 bits. The
         // next row's 65532 is the largest multiple that does.
         jf.wBooklet = 1;
         jf.wSignaturePages = 65535;
       }, "jobfinish.wSignaturePages"},
      {"a padded signature of 65532 pages", [](JJobFinish& jf, JobShape&) {
         jf.wBooklet = 1;
         jf.wSignaturePages = 65532;
         jf.wJobFinishFlags = 0x1000;
       }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JJobFinish jf = velq::test::PlainJobFinish();
    JobShape shape;
    // Set before the row's own changes, so that a row can ask for another number of pages.
    shape.pages = 3;
    c.set(jf, shape);
    player::PlayerGlobals g;
    const velq::test::ByteVec journal = Journal(jf, shape);
    const int32_t e = Plan(journal, g);
    // The rule is read after this call, so CleanUp must leave errorRule as it is.
    player::CleanUp(&g);
    if (*c.rule == 0) {
      EXPECT_EQ(e, 0) << g.errorRule;
      continue;
    }
    EXPECT_EQ(e, 1);
    EXPECT_EQ(g.errorRule.rfind(c.rule, 0), 0u) << g.errorRule;
    // Played, the job prints nothing and names the field on the debug output.
    ClearTrace();
    // Accepted rows are not played, so the output file looked for below cannot be left over from
    // one of them.
    EXPECT_EQ(Play(Write(journal)), 1);
    EXPECT_NE(debug_.find(c.rule), std::string::npos) << debug_;
    EXPECT_FALSE(Has("ev STARTDOC"));
    EXPECT_NE(access(output_.c_str(), F_OK), 0);
  }
}

// The first page and record 1 are sound and the second page's record 2 is spoiled in one place, so
// the error can only come from the check of the later DEVMODE.
TEST_F(PageTablesTest, RecordTwoDevmodesPassTheChecksOfRecordOne) {
  struct Case {
    const char* name;
    void (*spoil)(velq::test::ByteVec&);
    const char* rule;
  };
  const Case cases[] = {
      {"without the player's mark", [](velq::test::ByteVec& dm) { dm[180] = 0; }, "devmode.marker"},
      {"dmDriverExtra beyond its bytes", [](velq::test::ByteVec& dm) { dm[70] = 4; }, "devmode.size"},
      {"219 bytes", [](velq::test::ByteVec& dm) {
         dm.pop_back();
         // The size field is lowered along with the bytes, so the two agree and the shortness
         // alone is refused.
         dm[68] = 219;
       }, "devmode.size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velq::test::ByteVec reset = Devmode(8, 1, false, 1);
    c.spoil(reset);
    velq::test::JournalBuilder b = Builder();
    b.BeginPage();
    b.EndPage();
    b.BeginPage(8, 1, reset);
    b.EndPage();
    player::PlayerGlobals g;
    EXPECT_EQ(Plan(b.Build(), g), 1);
    EXPECT_EQ(g.errorRule.rfind(c.rule, 0), 0u) << g.errorRule;
    // The refusal comes before any side is built.
    EXPECT_EQ(g.lpPhysPages, nullptr);
    player::CleanUp(&g);
  }
}

TEST_F(PageTablesTest, AbsurdUserOrderFromTheModelFailsBeforeItsBlock) {
  JJobFinish jf = velq::test::PlainJobFinish();
  jf.wPageOrder = 4;
  // The block takes 10 bytes and 4 for each entry. With 0x40000000 entries the product is 2^32,
  // which would wrap to 0 in 32 bits; 1048577 is 2^20 + 1.
  for (uint64_t claimed : {uint64_t{0xFFFFFFFFu}, uint64_t{0x40000000u}, uint64_t{1048577u}}) {
    SCOPED_TRACE(claimed);
    // A fresh table in each round also sets the call counter back to 0.
    userOrder_ = {true, 0, {1}, claimed};
    player::PlayerGlobals g;
    JobShape shape;
    shape.pages = 2;
    EXPECT_EQ(Plan(Journal(jf, shape), g), 1);
    EXPECT_EQ(g.errorRule.rfind("userorder.entries", 0), 0u) << g.errorRule;
    // The first call asks for the number of entries and a second would fetch them. One call shows
    // that the claimed number was refused before a block of that size was filled.
    EXPECT_EQ(userOrder_.calls, 1);
    player::CleanUp(&g);
  }
}

}  // namespace
