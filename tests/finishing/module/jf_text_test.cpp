// Text records through slot 6: a call without glyphs byte for byte, the opaque rectangle only
// with a solid opaque brush, extra rectangles up to the first empty one, and calls that cannot be
// recorded refused with the sticky error.
#include <cstdint>
#include <vector>

#include "tests/finishing/module/jf_draw_expect.h"
#include "tests/support/font_builders.h"

namespace {

using velq::test::BrushBuilder;
using velq::test::ClipBuilder;
using velq::test::JournalBuilder;
using velq::test::XlateBuilder;
namespace jl = velq::journal;

// Calls the text slot straight from the PDEV's own function table, so that the strings, fonts and
// rectangles reach the recorder exactly as the test gives them.
class JfTextTest : public velq::test::JfDrawHarness {
 protected:
  using TextFn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
  // Any object pointer may be null. A non-null extra must point to an array that ends with an
  // empty rectangle, because no count is passed along. The origin is fixed at 0,0.
  BOOL Text(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
            BRUSHOBJ* back, MIX mix = 0x0D0D) {
    POINTL org{0, 0};
    return reinterpret_cast<TextFn>(TableSlot(p_, CORE_SLOT_TEXTOUT))(Surface(p_), pstro, pfo, pco, extra, opaque,
                                                                      fore, back, &org, mix);
  }
};

TEST_F(JfTextTest, AnEmptyStringGivesTheHeaderAndTheClip) {
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  const velq::test::JDocHead doc = DocOf(p_);
  ASSERT_TRUE(StartPage(p_));
  STROBJ empty{};
  empty.flAccel = SO_HORIZONTAL | 0x200;  // bits above the accelerator's nine are not recorded
  BrushBuilder blue = BrushBuilder::Solid(0xFF0000);
  ClipBuilder clip({RECTL{10, 20, 50, 60}});
  ASSERT_TRUE(Text(&empty, nullptr, clip.get(), nullptr, nullptr, blue.get(), nullptr)) << GetLastError();
  // With every object null the call still succeeds and leaves a record of its own, recognisable by
  // its different mix.
  ASSERT_TRUE(Text(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0B0D)) << GetLastError();
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_));

  JournalBuilder b;
  b.DocHead(doc);
  b.BeginPage(Paper(p_), Orientation(p_));
  velq::test::JText first;
  // The solid brush's color arrives unchanged as the foreground, and the clip's single rectangle
  // becomes a rectangle clip with the same four edges.
  first.foreground = 0xFF0000;
  first.opaque = 0;
  first.accel = SO_HORIZONTAL;
  first.clip.kind = jl::kClipRect;
  first.clip.rects = {velq::test::JRect{10, 20, 50, 60}};
  b.Text(first);
  velq::test::JText second;
  second.mix = 0x0B0D;
  second.opaque = 0;
  // Only the mix and the opaque color are set here. The other fields keep the builder's defaults,
  // which is what the null brush, clip and string must produce.
  b.Text(second);
  b.EndPage();
  b.JobFinish(FourUp(p_));
  const std::vector<BYTE> j = Journal();
  EXPECT_EQ(Lint(j), "");
  EXPECT_EQ(FirstDifference(j, b.Build()), "");
}

TEST_F(JfTextTest, OpaqueRectangleIncrementAndExtraRectangles) {
  XlateBuilder xlo = XlateBuilder::TableToRgb({0x112233, 0x445566});
  BrushBuilder hatch = BrushBuilder::Hatch(HS_CROSS, Target(), xlo.get());
  BrushBuilder white = BrushBuilder::Solid(0xFFFFFF);
  RECTL box{5, 6, 70, 30};
  // The third bar is empty and ends the list, so the fourth is never recorded and the count is 2.
  // In the array below the empty one comes first, which makes the count 0.
  RECTL bars[] = {{5, 20, 70, 22}, {5, 12, 70, 13}, {0, 0, 0, 0}, {1, 2, 3, 4}};
  RECTL none[] = {{0, 0, 0, 0}, {1, 2, 3, 4}};
  STROBJ fixed{};
  fixed.ulCharInc = 9;
  struct Case {
    const char* what;
    STROBJ* pstro;
    RECTL* extra;
    RECTL* opaque;
    BRUSHOBJ* back;
    // Bit 1 is set in every record here, 2 marks a fixed increment, 4 extra rectangles and 8 an
    // opaque rectangle. The box with the white brush therefore gives 1 | 8 = 9, and the same box
    // with a hatch gives just 1.
    uint8_t flags;
    uint32_t opaqueColor;
    size_t extraCount;
  } const cases[] = {
      {"an opaque rectangle with a solid brush", nullptr, nullptr, &box, white.get(), 1 | 8, 0xFFFFFF, 0},
      {"a hatch is no opaque brush", nullptr, nullptr, &box, hatch.get(), 1, 0, 0},
      {"no opaque brush", nullptr, nullptr, &box, nullptr, 1, 0, 0},
      {"a brush without a rectangle", nullptr, nullptr, nullptr, white.get(), 1, 0, 0},
      {"bars up to the empty one", nullptr, bars, nullptr, nullptr, 1 | 4, 0, 2},
      {"an empty first bar", nullptr, none, nullptr, nullptr, 1, 0, 0},
      {"a fixed increment", &fixed, nullptr, nullptr, nullptr, 1 | 2, 0, 0},
  };
  auto r = Job([&] {
    for (const Case& c : cases)
      EXPECT_TRUE(Text(c.pstro, nullptr, nullptr, c.extra, c.opaque, nullptr, c.back)) << c.what << GetLastError();
  });
  const auto texts = OfType(*r, jl::JR_EXTTEXTOUT);
  // Each call must leave exactly one record, even without glyphs. The loop below relies on this
  // when it pairs record i with case i.
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) {
    const Case& c = cases[i];
    const jl::Text& t = texts[i]->text;
    EXPECT_EQ(t.flags, c.flags) << c.what;
    EXPECT_EQ(t.fontId, 0u) << c.what;
    EXPECT_EQ(t.count, 0u) << c.what;
    EXPECT_EQ(t.opaque, c.opaqueColor) << c.what;
    EXPECT_EQ(t.extraCount, c.extraCount) << c.what;
    // A rectangle takes 16 bytes, four 32-bit edges, so the two bars give 32 bytes.
    EXPECT_EQ(t.extraRects.size(), c.extraCount * 16) << c.what;
    // The opaque rectangle and the increment are compared only where their flag says that they are
    // present.
    if ((c.flags & 8) != 0) {
      EXPECT_EQ(t.opaqueRect.left, box.left);
      EXPECT_EQ(t.opaqueRect.bottom, box.bottom);
    }
    if ((c.flags & 2) != 0) {
      EXPECT_EQ(t.increment, 9u) << c.what;
    }
    if (c.extraCount != 0) {
      // The bars are compared as raw bytes in the order given. The one at y 20 stays ahead of the
      // one at y 12, so sorting them would fail here.
      EXPECT_EQ(std::memcmp(t.extraRects.data(), bars, c.extraCount * 16), 0) << c.what;
    }
  }
  EXPECT_EQ(Lint(Journal()), "");
}

TEST_F(JfTextTest, UnrecordableCallsStopTheJournal) {
  using velq::test::FontObjectBuilder;
  using velq::test::StringObjectBuilder;
  // The glyph case needs a font that really loads, so that the refusal comes from the positions
  // and not from a missing font.
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"),
                                                           FontObjectBuilder::Upright(24));
  ASSERT_NE(font.get(), nullptr);
  velq::plat::StringDesc far;
  far.glyphs = {36, 37};
  // The distance is 2147483647 - (-2147483648) = 4294967295, which is beyond the signed 32-bit
  // maximum of 2147483647.
  far.positions = {POINTL{INT32_MIN, 0}, POINTL{INT32_MAX, 0}};
  StringObjectBuilder str(font.get(), far);
  // None of the 5000 rectangles is empty, so the search for the end has to give up at a limit of
  // its own before it leaves the vector.
  std::vector<RECTL> endless(5000, RECTL{1, 1, 2, 2});
  struct Case {
    const char* what;
    bool glyphs;
    RECTL* extra;
    DWORD error;
  } const cases[] = {{"glyphs farther apart than 32 bits", true, nullptr, ERROR_INVALID_PARAMETER},
                     {"extra rectangles without an end", false, endless.data(), ERROR_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own PDEV and document, because the error of a refused call sticks to the
    // recording and would spoil the next case.
    DHPDEV p = Enable(RecordingDevmode());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(BeginJob(p)) << GetLastError();
    ASSERT_TRUE(StartPage(p));
    SetLastError(0);
    POINTL org{0, 0};
    EXPECT_FALSE(reinterpret_cast<TextFn>(TableSlot(p, CORE_SLOT_TEXTOUT))(
        Surface(p), c.glyphs ? str.get() : nullptr, c.glyphs ? font.get() : nullptr, nullptr, c.extra, nullptr,
        nullptr, nullptr, &org, 0x0D0D));
    EXPECT_EQ(GetLastError(), c.error);
    // The refusal is final for the document: sending the page and ending the job fail too, and the
    // file left behind does not pass the lint.
    EXPECT_FALSE(SendPage(p));
    EXPECT_FALSE(EndJob(p));
    EXPECT_NE(Lint(JournalFile()), "");
    Disable(p);
  }
}

}  // namespace
