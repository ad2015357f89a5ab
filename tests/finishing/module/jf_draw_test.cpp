// Path records through the path slots: the filled rectangle of the hand-made fixture byte for
// byte, the clip kinds, hatch brushes written once per realisation and document, pens under
// scale, flip and rotation, and hostile inputs refused cleanly.
#include "tests/finishing/module/jf_draw_expect.h"

#include "platform/engine/engine.h"

namespace {

using velq::test::BrushBuilder;
using velq::test::ByteVec;
using velq::test::ClipBuilder;
using velq::test::JournalBuilder;
using velq::test::PathBuilder;
using velq::test::PtFx;
using velq::test::XformBuilder;
using velq::test::XlateBuilder;
namespace jl = velq::journal;

// Draws paths through the PDEV's path slots and checks the journal that comes out, record by
// record. A typical test builds its brushes, paths, clips and line attributes, draws them inside
// Job, which opens and closes one page and parses the file, and then picks records by type with
// OfType. Brush and pen ids are the file positions of their records, so the checks follow a path
// to its pen and brush by comparing positions. Tests that expect the journal to stop call BeginJob
// to EndJob themselves, because Job expects each of those calls to succeed.
class JfDrawTest : public velq::test::JfDrawHarness {};

TEST_F(JfDrawTest, AFilledRectangleGivesTheFixturePage) {
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  // Taken while the job is open, so that the builder below starts from the same document head as
  // the recorded file.
  const velq::test::JDocHead doc = DocOf(p_);
  ASSERT_TRUE(StartPage(p_));
  PathBuilder rect;
  rect.Rectangle(RECTL{100, 100, 200, 200});
  BrushBuilder red = BrushBuilder::Solid(0x0000FF);
  ASSERT_TRUE(Fill(rect.get(), nullptr, red.get())) << GetLastError();
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_));

  // The page of the fixture, but for the subpath's flags: the engine resets the style at the
  // figure's first subpath.
  const ByteVec page = {0x1e, 0x02, 0x0d, 0x0d, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x0b,
                        0x00, 0x00, 0x00, 0x11, 0x0f, 0x1a, 0x64, 0x64, 0x64, 0x00, 0x00, 0x64, 0x9c, 0x00, 0x05};
  const std::vector<BYTE> j = Journal();
  const auto read = velq::test::ReadPages(j);
  ASSERT_EQ(read->error, "");
  ASSERT_EQ(read->pages.size(), 1u);
  const size_t at = read->pages[0].entry.pos;
  // The range compared next must lie inside the file; a short journal would otherwise be read past
  // its end.
  ASSERT_GE(j.size(), at + page.size());
  EXPECT_EQ(ByteVec(j.begin() + at, j.begin() + at + page.size()), page);

  JournalBuilder b;
  b.DocHead(doc);
  b.BeginPage(Paper(p_), Orientation(p_));
  velq::test::JPathRecord rec;
  // A solid colour sits in the brush field itself with the top bit set: 0x0000FF becomes
  // 0x800000FF. For a hatch the same field holds the position of a brush record.
  rec.brush = 0x800000FF;
  // Cuts the encoded points out of the expected page: 31 bytes less the 19 in front and the one
  // behind leave 11.
  rec.path.encoded = ByteVec(page.begin() + 19, page.end() - 1);
  b.Path(rec);
  b.EndPage();
  b.JobFinish(FourUp(p_));
  EXPECT_EQ(Lint(j), "");
  // Compares the complete files, so what stands before and after the page counts as well.
  EXPECT_EQ(FirstDifference(j, b.Build()), "");
}

TEST_F(JfDrawTest, ClipKinds) {
  const SIZEL page = Header(p_)->szlPageDevice;
  // The small rectangles below reach no further than 90, so a page larger than 100 both ways holds
  // them and none of them can pass for the whole page.
  ASSERT_GT(page.cx, 100);
  ASSERT_GT(page.cy, 100);
  const RECTL whole{0, 0, page.cx, page.cy};
  std::vector<RECTL> six;
  // Gives {10, 10, 15, 14}, {20, 15, 25, 19} and so on up to {60, 35, 65, 39}: two rectangles more
  // than the longest list this test expects as kClipRects.
  for (LONG i = 0; i < 6; ++i) six.push_back(RECTL{10 + 10 * i, 10 + 5 * i, 15 + 10 * i, 14 + 5 * i});
  std::vector<ClipBuilder> clips;
  clips.push_back(ClipBuilder::Trivial(RECTL{0, 0, 50, 50}));
  clips.push_back(ClipBuilder({whole}));
  clips.push_back(ClipBuilder({RECTL{10, 20, 50, 60}}));
  clips.push_back(ClipBuilder({RECTL{10, 10, 50, 60}, RECTL{70, 10, 90, 30}}));
  clips.push_back(
      ClipBuilder({RECTL{60, 60, 70, 70}, RECTL{10, 10, 20, 20}, RECTL{40, 10, 50, 20}, RECTL{10, 40, 20, 50}}));
  clips.push_back(ClipBuilder(six));
  clips.push_back(ClipBuilder({RECTL{10, 10, 50, 20}, RECTL{10, 20, 20, 60}}));
  clips.back().get()->iMode = TC_PATHOBJ;  // a region the engine hands on as an outline
  struct Want {
    uint8_t kind;
    const char* what;
  } const want[] = {{jl::kClipNone, "no clip"},          {jl::kClipNone, "DC_TRIVIAL"},
                    {jl::kClipNone, "the page"},         {jl::kClipRect, "one rectangle"},
                    {jl::kClipRects, "two rectangles"},  {jl::kClipRects, "four rectangles"},
                    {jl::kClipPath, "six rectangles"},   {jl::kClipPath, "a region as its outline"}};
  PathBuilder square;
  square.Rectangle(RECTL{1, 1, 9, 9});
  BrushBuilder black = BrushBuilder::Solid(0);
  auto r = Job([&] {
    // The fill without a clip comes first and shifts the rest by one: path i belongs to clips[i -
    // 1], and seven clips give eight records.
    EXPECT_TRUE(Fill(square.get(), nullptr, black.get()));
    for (ClipBuilder& c : clips) EXPECT_TRUE(Fill(square.get(), c.get(), black.get())) << GetLastError();
  });
  const auto paths = OfType(*r, jl::JR_STROKEANDFILL);
  ASSERT_EQ(paths.size(), std::size(want));
  for (size_t i = 0; i < paths.size(); ++i) {
    const jl::Clip& got = paths[i]->path.clip;
    ASSERT_EQ(got.kind, want[i].kind) << want[i].what;
    CLIPOBJ* pco = i == 0 ? nullptr : clips[i - 1].get();
    // With one rectangle the bounds of the clip are that rectangle, so rclBounds is enough to
    // compare with.
    if (got.kind == jl::kClipRect) {
      EXPECT_EQ(got.rect.left, pco->rclBounds.left);
      EXPECT_EQ(got.rect.top, pco->rclBounds.top);
      EXPECT_EQ(got.rect.right, pco->rclBounds.right);
      EXPECT_EQ(got.rect.bottom, pco->rclBounds.bottom);
    }
    if (got.kind == jl::kClipRects) {
      // The record must keep the order of a right-down enumeration, whatever order the clip was
      // built in. Each rectangle is four 32-bit coordinates, so two of them take 32 bytes and can
      // be compared as raw memory.
      const std::vector<RECTL> order = velq::test::EnumerateClip(pco, TRUE, CD_RIGHTDOWN);
      ASSERT_EQ(got.count, order.size()) << want[i].what;
      ASSERT_EQ(got.rects.size(), order.size() * 16);
      EXPECT_EQ(std::memcmp(got.rects.data(), order.data(), got.rects.size()), 0) << want[i].what;
    }
    if (got.kind == jl::kClipPath) {
      // The outline is a new path that the caller has to delete. Its points are copied into expect
      // first, so the comparison below no longer needs it.
      PATHOBJ* outline = CLIPOBJ_ppoGetPath(pco);
      const std::vector<velq::test::PathRecord> expect = velq::test::EnumeratePath(outline);
      EngDeletePath(outline);
      const auto decoded = velq::test::Decode(got.path);
      ASSERT_EQ(decoded.size(), expect.size()) << want[i].what;
      for (size_t k = 0; k < expect.size(); ++k) {
        ASSERT_EQ(decoded[k].points.size(), expect[k].points.size());
        for (size_t n = 0; n < expect[k].points.size(); ++n) {
          EXPECT_EQ(decoded[k].points[n].x, expect[k].points[n].x);
          EXPECT_EQ(decoded[k].points[n].y, expect[k].points[n].y);
        }
      }
    }
  }
}

// Shows what is shared between calls: the hatch stroked twice gets one brush record, while each
// stroke gets a pen record of its own.
TEST_F(JfDrawTest, OneHatchBrushTwoStrokes) {
  XlateBuilder xlo = XlateBuilder::TableToRgb({0x112233, 0x445566});
  // Target's device realises brushes through the PDEV's own slot, so the brush arrives at the path
  // slots with the driver's realisation behind it.
  BrushBuilder hatch = BrushBuilder::Hatch(HS_CROSS, Target(), xlo.get());
  BrushBuilder plain = BrushBuilder::Hatch(HS_BDIAGONAL, Target());
  PathBuilder line;
  line.MoveTo(PtFx(10, 10)).LineTo(PtFx(90, 40));
  LINEATTRS la = Geometric(2.0f);
  XformBuilder identity = XformBuilder::Identity();
  auto r = Job([&] {
    EXPECT_TRUE(Stroke(line.get(), nullptr, identity.get(), hatch.get(), &la)) << GetLastError();
    EXPECT_TRUE(Stroke(line.get(), nullptr, identity.get(), hatch.get(), &la)) << GetLastError();
    EXPECT_TRUE(Fill(line.get(), nullptr, plain.get(), 0x0D0D, FP_WINDINGMODE)) << GetLastError();
  });
  std::vector<uint8_t> types;
  for (const jl::Record& rec : r->records) types.push_back(rec.type);
  // Brush, pen and path for the first stroke, pen and path for the second, brush and path for the
  // fill, then the end of the page. Each brush or pen stands before the record that refers to it.
  EXPECT_EQ(types, (std::vector<uint8_t>{15, 17, 30, 17, 30, 15, 30, 5}));
  const auto brushes = OfType(*r, jl::JR_CREATEBRUSH);
  const auto pens = OfType(*r, jl::JR_GEOMETRICPEN);
  const auto paths = OfType(*r, jl::JR_STROKEANDFILL);
  ASSERT_EQ(brushes.size(), 2u);
  ASSERT_EQ(pens.size(), 2u);
  ASSERT_EQ(paths.size(), 3u);
  const jl::Brush& b = brushes[0]->brush;
  // A brush is identified by where its own record starts in the file.
  EXPECT_EQ(b.id, brushes[0]->pos);
  EXPECT_EQ(b.style, 2);
  EXPECT_EQ(b.foreground, 0x445566u) << "pattern value 1";
  EXPECT_EQ(b.background, 0x112233u) << "pattern value 0";
  EXPECT_EQ(b.hatchStyle, HS_CROSS);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pens[i]->pen.id, pens[i]->pos);
    EXPECT_EQ(pens[i]->pen.brush, brushes[0]->pos);
    // A stroke alone has flag 1 and reaches its brush through the pen, so the path's own brush and
    // fill mode stay 0.
    EXPECT_EQ(paths[i]->path.flags, 1);
    EXPECT_EQ(paths[i]->path.penId, pens[i]->pos);
    EXPECT_EQ(paths[i]->path.brush, 0u);
    EXPECT_EQ(paths[i]->path.fillMode, 0);
  }
  // Without a translation: 0 for pattern value 1, white for value 0.
  EXPECT_EQ(brushes[1]->brush.foreground, 0u);
  EXPECT_EQ(brushes[1]->brush.background, 0xFFFFFFu);
  EXPECT_EQ(brushes[1]->brush.hatchStyle, HS_BDIAGONAL);
  // A fill alone has flag 2 and names its brush directly, without a pen; FP_WINDINGMODE is
  // recorded as fill mode 2.
  EXPECT_EQ(paths[2]->path.flags, 2);
  EXPECT_EQ(paths[2]->path.brush, brushes[1]->pos);
  EXPECT_EQ(paths[2]->path.fillMode, 2);
}

// 0x0B0B is R2_NOP in both halves of the mix, which leaves the destination as it is. The paths are
// still recorded, but brushes and pens that would paint nothing are not.
TEST_F(JfDrawTest, NopMixWritesNoBrushOrPen) {
  BrushBuilder hatch = BrushBuilder::Hatch(HS_CROSS, Target());
  PathBuilder rect;
  rect.Rectangle(RECTL{10, 10, 20, 20});
  LINEATTRS la = Geometric(3.0f);
  auto r = Job([&] {
    EXPECT_TRUE(Fill(rect.get(), nullptr, hatch.get(), 0x0B0B));
    EXPECT_TRUE(Stroke(rect.get(), nullptr, nullptr, hatch.get(), &la, 0x0B0B));
    EXPECT_TRUE(StrokeFill(rect.get(), nullptr, hatch.get(), &la, hatch.get(), 0x0B0B, 0));
  });
  EXPECT_TRUE(OfType(*r, jl::JR_CREATEBRUSH).empty());
  EXPECT_TRUE(OfType(*r, jl::JR_GEOMETRICPEN).empty());
  const auto paths = OfType(*r, jl::JR_STROKEANDFILL);
  ASSERT_EQ(paths.size(), 3u);
  // In the order of the calls: fill is 2, stroke is 1, and both together are 1 + 2 = 3.
  const uint8_t flags[] = {2, 1, 3};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(paths[i]->path.flags, flags[i]);
    EXPECT_EQ(paths[i]->path.mix, 0x0B0B);
    EXPECT_EQ(paths[i]->path.penId, 0u);
    EXPECT_EQ(paths[i]->path.brush, 0u);
  }
}

TEST_F(JfDrawTest, PensUnderScaleFlipAndRotation) {
  // Geometric lines take widths and dashes from the float member of FLOAT_LONG, cosmetic lines
  // from the integer member. Filling the wrong one would hand over a bit pattern instead of a
  // length.
  const FLOAT_LONG dashes[] = {{5.9f}, {2.2f}};
  struct Case {
    const char* what;
    XFORML xform;
    LINEATTRS la;
    uint32_t style;
    int32_t width;
  };
  // The fractions show that values are cut off and not rounded: width 4.7 is recorded as 4, mitre
  // limit 10.7 as 10, and dashes 5.9 and 2.2 as 5 and 2.
  LINEATTRS styled = Geometric(4.7f, JOIN_MITER, ENDCAP_BUTT);
  styled.pstyle = const_cast<PFLOAT_LONG>(dashes);
  styled.cstyle = 2;
  styled.eMiterLimit = 10.7f;
  // The expected width is the line's width times the scale: 3 becomes 6 under {2, 0, 0, 2} and
  // also under the rotation {0, 2, -2, 0}, while a flip or an offset changes nothing. The style
  // adds the geometric bit, join and cap: 0x10000 + 0x2000 for mitre + 0x200 for butt is 0x12200.
  const Case cases[] = {
      {"identity, round", {1, 0, 0, 1, 0, 0}, Geometric(3.0f), 0x10000, 3},
      {"scale 2, bevel and square", {2, 0, 0, 2, 0, 0}, Geometric(3.0f, JOIN_BEVEL, ENDCAP_SQUARE), 0x11100, 6},
      {"flip, mitre and butt, dashes", {1, 0, 0, -1, 0, 0}, styled, 0x12200, 4},
      {"90 degrees scaled by 2", {0, 2, -2, 0, 0, 0}, Geometric(3.0f), 0x10000, 6},
      {"offset only", {1, 0, 0, 1, 40, 70}, Geometric(5.0f), 0x10000, 5},
  };
  std::vector<XformBuilder> xforms;
  for (const Case& c : cases) xforms.emplace_back(c.xform);
  // With fl left at 0 the line is cosmetic, so its width and steps are set as integers.
  LINEATTRS cosmetic{};
  cosmetic.elWidth.l = 1;
  const FLOAT_LONG steps[] = {{.l = 3}, {.l = 1}};
  cosmetic.pstyle = const_cast<PFLOAT_LONG>(steps);
  cosmetic.cstyle = 2;
  // Keeps x and doubles y, so no single factor could turn a geometric width into a pen width.
  XformBuilder uneven = XformBuilder::Scale(1, 2);
  BrushBuilder black = BrushBuilder::Solid(0);
  PathBuilder line;
  line.MoveTo(PtFx(0, 0)).LineTo(PtFx(50, 50));
  auto r = Job([&] {
    for (size_t i = 0; i < std::size(cases); ++i) {
      LINEATTRS la = cases[i].la;
      EXPECT_TRUE(Stroke(line.get(), nullptr, xforms[i].get(), black.get(), &la)) << cases[i].what;
    }
    // Cosmetic lines are not measured through the transform.
    EXPECT_TRUE(Stroke(line.get(), nullptr, uneven.get(), black.get(), &cosmetic));
    // A geometric line under a transform that does not scale both axes alike is GDI's to draw.
    const DWORD before = State(p_)->dwJournalPos;
    LINEATTRS la = Geometric(3.0f);
    // FALSE with dwError still 0 hands the call back to GDI. The position must not move either, or
    // a part of a record would be left in a page that goes on.
    EXPECT_FALSE(Stroke(line.get(), nullptr, uneven.get(), black.get(), &la));
    EXPECT_EQ(State(p_)->dwError, 0u);
    EXPECT_EQ(State(p_)->dwJournalPos, before);
  });
  const auto pens = OfType(*r, jl::JR_GEOMETRICPEN);
  // One pen for each case and one for the cosmetic line; the stroke handed back to GDI adds none.
  ASSERT_EQ(pens.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(pens[i]->pen.brush, 0x80000000u) << cases[i].what;
    EXPECT_EQ(pens[i]->pen.style, cases[i].style) << cases[i].what;
    EXPECT_EQ(pens[i]->pen.width, cases[i].width) << cases[i].what;
  }
  EXPECT_EQ(pens[2]->pen.mitre, 10);
  ASSERT_EQ(pens[2]->pen.count, 2u);
  // The entries are raw little-endian 32-bit values, so the first dash is at offset 0 and the
  // second at offset 4.
  EXPECT_EQ(velq::test::GetLe32At(ByteVec(pens[2]->pen.entries.begin(), pens[2]->pen.entries.end()), 0), 5u);
  EXPECT_EQ(velq::test::GetLe32At(ByteVec(pens[2]->pen.entries.begin(), pens[2]->pen.entries.end()), 4), 2u);
  const jl::Pen& c = pens.back()->pen;
  EXPECT_EQ(c.style, 0u);
  EXPECT_EQ(c.width, 1);
  ASSERT_EQ(c.count, 2u);
  EXPECT_EQ(velq::test::GetLe32At(ByteVec(c.entries.begin(), c.entries.end()), 0), 3u);
}

// The brush object and its realisation outlive the first journal. A position remembered from that
// file would point somewhere else in the second, so the new document needs a brush record of its
// own.
TEST_F(JfDrawTest, AHatchKeptIntoASecondDocumentIsWrittenAgain) {
  BrushBuilder hatch = BrushBuilder::Hatch(HS_VERTICAL, Target());
  PathBuilder rect;
  rect.Rectangle(RECTL{10, 10, 20, 20});
  // The returned object owns its file bytes, so the first job's records can still be read after
  // the second job.
  auto first = Job([&] { EXPECT_TRUE(Fill(rect.get(), nullptr, hatch.get())); });
  ASSERT_EQ(OfType(*first, jl::JR_CREATEBRUSH).size(), 1u);
  // A second job on the same PDEV with a longer document name moves every position.
  ASSERT_TRUE(BeginJob(p_, u"A longer document name")) << GetLastError();
  ASSERT_TRUE(StartPage(p_));
  EXPECT_TRUE(Fill(rect.get(), nullptr, hatch.get()));
  EXPECT_TRUE(Fill(rect.get(), nullptr, hatch.get()));
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_));
  auto second = velq::test::ReadPages(Journal());
  ASSERT_EQ(second->error, "");
  const auto brushes = OfType(*second, jl::JR_CREATEBRUSH);
  const auto paths = OfType(*second, jl::JR_STROKEANDFILL);
  ASSERT_EQ(brushes.size(), 1u) << "written again, and once";
  ASSERT_EQ(paths.size(), 2u);
  // If both records stood at the same position, the check after this one could not tell a stale id
  // from a new one.
  EXPECT_NE(brushes[0]->pos, OfType(*first, jl::JR_CREATEBRUSH)[0]->pos);
  for (const jl::Record* p : paths) EXPECT_EQ(p->path.brush, brushes[0]->pos);
}

// Hostile calls: each fails with the sticky error (no trailer) or gives a correct record.
TEST_F(JfDrawTest, AStyleCountNear2To30IsRefused) {
  // The array holds a single entry, so a count must be refused before the entries are read.
  const FLOAT_LONG one[] = {{1.0f}};
  BrushBuilder black = BrushBuilder::Solid(0);
  PathBuilder line;
  line.MoveTo(PtFx(0, 0)).LineTo(PtFx(5, 5));
  // At four bytes an entry these counts lie at the edge of 32 bits: 0x3FFFFFFA gives 0xFFFFFFE8,
  // 0x40000000 wraps to 0 and 0xFFFFFFFF wraps to 0xFFFFFFFC.
  for (ULONG count : {0x3FFFFFFAu, 0x40000000u, 0xFFFFFFFFu}) {
    LINEATTRS la = Geometric(1.0f);
    la.pstyle = const_cast<PFLOAT_LONG>(one);
    la.cstyle = count;
    // A journal stopped by its sticky error takes its PDEV with it: a fresh one for each count.
    p_ = Enable(RecordingDevmode());
    ASSERT_NE(p_, nullptr);
    ASSERT_TRUE(BeginJob(p_));
    ASSERT_TRUE(StartPage(p_));
    EXPECT_FALSE(Stroke(line.get(), nullptr, nullptr, black.get(), &la)) << count;
    EXPECT_NE(State(p_)->dwError, 0u) << count;
    // The results of closing the page and the job are not checked; what counts is that the file
    // ends without a trailer.
    SendPage(p_);
    EndJob(p_);
    EXPECT_FALSE(HasTrailer(Journal())) << count;
  }
}

TEST_F(JfDrawTest, AnUnknownClipComplexityStopsTheJournal) {
  ClipBuilder clip({RECTL{10, 10, 50, 60}});
  // DC_TRIVIAL is 0, DC_RECT 1 and DC_COMPLEX 3, so 2 matches no defined complexity.
  clip.get()->iDComplexity = 2;
  PathBuilder rect;
  rect.Rectangle(RECTL{10, 10, 20, 20});
  BrushBuilder black = BrushBuilder::Solid(0);
  ASSERT_TRUE(BeginJob(p_));
  ASSERT_TRUE(StartPage(p_));
  EXPECT_FALSE(Fill(rect.get(), clip.get(), black.get()));
  // Unlike a stroke handed back to GDI, which also returns FALSE, this refusal sets the sticky
  // error.
  EXPECT_EQ(State(p_)->dwError, static_cast<DWORD>(ERROR_BAD_COMMAND));
  SendPage(p_);
  EndJob(p_);
  EXPECT_FALSE(HasTrailer(Journal()));
}

TEST_F(JfDrawTest, AMillionPointsAndAHundredThousandClipRectangles) {
  PathBuilder big;
  big.MoveTo(PtFx(0, 0));
  std::vector<POINTFIX> pts;
  for (LONG i = 1; i <= 1000000; ++i) {
    // Point 1 is (38, 91). The products stay within 32 bits, the largest being 91 times a million.
    const POINTFIX p{(i * 37) % 5000 + (i % 3), (i * 91) % 7000};
    pts.push_back(p);
    big.LineTo(p);
  }
  std::vector<RECTL> grid;
  for (LONG i = 0; i < 100000; ++i) {
    // Lays out 250 rows of 400 squares, one unit wide and three apart, so that no two touch or
    // could merge.
    const LONG x = (i % 400) * 3, y = (i / 400) * 3;
    grid.push_back(RECTL{x, y, x + 1, y + 1});
  }
  ClipBuilder many(grid);
  // A clip that claims four rectangles at most and enumerates a hundred thousand.
  ClipBuilder claims(grid);
  claims.get()->iFComplexity = FC_RECT4;
  BrushBuilder black = BrushBuilder::Solid(0);
  auto r = Job([&] {
    EXPECT_TRUE(Fill(big.get(), nullptr, black.get())) << GetLastError();
    EXPECT_TRUE(Fill(big.get(), many.get(), black.get())) << GetLastError();
    EXPECT_TRUE(Fill(big.get(), claims.get(), black.get())) << GetLastError();
  });
  const auto paths = OfType(*r, jl::JR_STROKEANDFILL);
  ASSERT_EQ(paths.size(), 3u);
  const auto decoded = velq::test::Decode(paths[0]->path.path);
  size_t total = 0;
  for (const auto& sp : decoded) total += sp.points.size();
  // One more than pts, because the starting point of MoveTo is decoded too; the loop below skips
  // it and compares point k with pts[k - 1].
  ASSERT_EQ(total, pts.size() + 1);
  size_t k = 0;
  for (const auto& sp : decoded)
    for (const auto& pt : sp.points) {
      if (k > 0) {
        ASSERT_EQ(pt.x, pts[k - 1].x) << k;
        ASSERT_EQ(pt.y, pts[k - 1].y) << k;
      }
      ++k;
    }
  // The same grid gives two kinds of clip: as built it is recorded as an outline, but with
  // FC_RECT4 claimed it becomes a list, which must still hold all the rectangles enumerated and
  // not stop at four.
  EXPECT_EQ(paths[1]->path.clip.kind, jl::kClipPath);
  EXPECT_EQ(paths[2]->path.clip.kind, jl::kClipRects);
  EXPECT_EQ(paths[2]->path.clip.count, 100000u);
}

}  // namespace

namespace {

// Two different colours show which brush goes where: the stroke's blue ends up in the pen, the
// fill's green in the path record.
TEST_F(JfDrawTest, StrokeAndFillRecordsPenBrushAndFillMode) {
  BrushBuilder blue = BrushBuilder::Solid(0xFF0000);
  BrushBuilder green = BrushBuilder::Solid(0x00FF00);
  PathBuilder rect;
  rect.Rectangle(RECTL{10, 10, 20, 20});
  LINEATTRS la = Geometric(2.0f, JOIN_BEVEL);
  auto r = Job([&] {
    EXPECT_TRUE(StrokeFill(rect.get(), nullptr, blue.get(), &la, green.get(), 0x0D0D, FP_WINDINGMODE));
  });
  const auto pens = OfType(*r, jl::JR_GEOMETRICPEN);
  const auto paths = OfType(*r, jl::JR_STROKEANDFILL);
  ASSERT_EQ(pens.size(), 1u);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(pens[0]->pen.brush, 0x80FF0000u);
  // The geometric bit 0x10000 plus 0x1000 for the bevel join; the round cap adds nothing.
  EXPECT_EQ(pens[0]->pen.style, 0x11000u);
  EXPECT_EQ(paths[0]->path.flags, 3);
  EXPECT_EQ(paths[0]->path.penId, pens[0]->pos);
  EXPECT_EQ(paths[0]->path.brush, 0x8000FF00u);
  EXPECT_EQ(paths[0]->path.fillMode, 2);
}

}  // namespace
