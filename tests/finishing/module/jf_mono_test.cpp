// A recording PDEV over a core whose DEVINFO asks for 1-bpp dithering, beside the 24-bpp one the
// PostScript core reports: the surface format, and the colours of palette records, solid and
// hatch brushes, which a monochrome PDEV takes from the source palette or through its two-entry
// palette.
#include "tests/finishing/module/jf_draw_expect.h"

#include "platform/engine/engine.h"

namespace {

using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::PaletteBuilder;
using velq::test::PathBuilder;
using velq::test::XlateBuilder;
namespace jl = velq::journal;

// Runs the driver against a copy of the PostScript core's function table in which only EnablePDEV
// is replaced, so that a test picks the DEVINFO's dither format. Each test calls EnableWith once
// per format, draws or enables a surface, and compares what the PDEV reports or journals with
// expected values. The replacement is a plain function pointer and cannot reach the fixture, so
// the core's own entry and the chosen format pass through two globals. Both must be set before a
// PDEV is enabled.
PFN gCoreEnable = nullptr;
ULONG gDitherFormat = BMF_24BPP;

// The PostScript core's EnablePDEV with the DEVINFO's dither format replaced.
DHPDEV SyntheticEnable(_MCB* mcb, DEVMODEW* pdm, LPWSTR log, ULONG cPat, HSURF* phsurf, ULONG cjCaps, ULONG* caps,
                       ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR device, HANDLE driver) {
  DHPDEV p = reinterpret_cast<PFN_PDLENABLEPDEV>(gCoreEnable)(mcb, pdm, log, cPat, phsurf, cjCaps, caps, cjDevInfo,
                                                               pdi, hdev, device, driver);
  // The format is replaced only after the core has succeeded, and only when the caller's buffer
  // holds a whole DEVINFO; a shorter one is left as the core filled it.
  if (p != nullptr && pdi != nullptr && cjDevInfo >= sizeof(DEVINFO)) pdi->iDitherFormat = gDitherFormat;
  return p;
}

class JfMonoTest : public velq::test::JfDrawHarness {
 protected:
  void SetUp() override {
    // Steps over JfDrawHarness::SetUp: the PDEV has to be enabled by EnableWith, after the table
    // is replaced and with the format the test picks.
    JfJournalHarness::SetUp();
    mcb_ = velq::graphics::GetModelDataControlBlock(velq::test::kJfModel, nullptr, nullptr);
    ASSERT_NE(mcb_, nullptr);
    table_ = mcb_->lpPDLFuncTable;
    // Copied by value, so the core's own table stays as it is and the other slots still lead to
    // the core.
    core_ = *static_cast<const COREFUNCTABLE*>(table_);
    // Must be read before the next line overwrites the slot; otherwise SyntheticEnable would call
    // itself without end.
    gCoreEnable = core_.apfnSlots[CORE_SLOT_ENABLEPDEV];
    core_.apfnSlots[CORE_SLOT_ENABLEPDEV] = reinterpret_cast<PFN>(&SyntheticEnable);
    mcb_->lpPDLFuncTable = &core_;
  }
  void TearDown() override {
    // The base class finishes while the replaced table is still in place. The model's block
    // outlives the fixture, so its pointer to core_ must be put back before core_ is destroyed.
    JfDrawHarness::TearDown();
    if (mcb_ != nullptr) mcb_->lpPDLFuncTable = table_;
  }
  // A recording PDEV over a DEVINFO with this dither format, the one the drawing calls use.
  void EnableWith(ULONG ditherFormat) {
    // The brush device was built over p_, so it goes before that PDEV is disabled. On a test's
    // first call there is neither.
    if (brushDevice_ != nullptr) brushDevice_.reset();
    if (p_ != nullptr) Disable(p_);
    // SyntheticEnable reads this during Enable, so it cannot be set afterwards.
    gDitherFormat = ditherFormat;
    p_ = Enable(RecordingDevmode());
    ASSERT_NE(p_, nullptr);
    ASSERT_EQ(Header(p_)->iJobFinishType, JOBFINISH_RECORDED);
    // The device takes its realisation function from this PDEV's own table, which is why each PDEV
    // needs a new one.
    brushDevice_ = std::make_unique<velq::test::TestDevice>(
        std::vector<DRVFN>{{INDEX_DrvRealizeBrush, TableSlot(p_, CORE_SLOT_REALIZEBRUSH)}}, p_);
  }
  BOOL BitBlt(SURFOBJ* src, XLATEOBJ* xlo) {
    using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                              BRUSHOBJ*, POINTL*, ROP4);
    RECTL dst{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
    POINTL at{0, 0}, maskAt{0, 0};
    // 0xCCCC copies the source unchanged, so neither a mask nor a brush is needed.
    return reinterpret_cast<BitBltFn>(TableSlot(p_, CORE_SLOT_BITBLT))(Surface(p_), src, nullptr, nullptr, xlo, &dst,
                                                                       &at, &maskAt, nullptr, nullptr, 0xCCCC);
  }

  _MCB* mcb_ = nullptr;
  const void* table_ = nullptr;
  COREFUNCTABLE core_{};
};

// 0x00BBGGRR as its RGBQUAD bytes (blue, green, red, 0) read as a DWORD.
uint32_t Quad(ULONG c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
// A device colour through a monochrome PDEV's palette: index 0 black, 1 white.
uint32_t Mono(ULONG c) { return (c & 1u) != 0 ? 0xFFFFFFu : 0; }

// Reads four bytes per colour and drops an incomplete rest. An empty palette gives an empty
// vector, which is what a palette record without colours is compared with.
std::vector<uint32_t> ColoursOf(const jl::Palette& p) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 4 <= p.colours.size(); i += 4) out.push_back(jl::Le32(p.colours.data() + i));
  return out;
}

TEST_F(JfMonoTest, TheDitherFormatChoosesTheSurface) {
  struct Case {
    ULONG dither;
    ULONG surface;
    BOOL monochrome;
  } const cases[] = {{BMF_1BPP, BMF_1BPP, TRUE}, {BMF_24BPP, BMF_24BPP, FALSE}, {BMF_8BPP, BMF_24BPP, FALSE},
                     {BMF_4BPP, BMF_24BPP, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE("dither format " + std::to_string(c.dither));
    EnableWith(c.dither);
    EXPECT_EQ(State(p_)->fMonochrome, c.monochrome);
    HSURF hsurf = Fn<HSURF (*)(DHPDEV)>(INDEX_DrvEnableSurface)(p_);
    ASSERT_NE(hsurf, nullptr);
    EXPECT_EQ(velq::plat::EngineSurfaceObject(hsurf)->iBitmapFormat, c.surface);
    // Disabled before the next EnableWith disables the PDEV the surface belongs to.
    Fn<void (*)(DHPDEV)>(INDEX_DrvDisableSurface)(p_);
  }
}

TEST_F(JfMonoTest, PaletteRecordsOfMonochromeAndColourPdevs) {
  const std::vector<ULONG> four{0x102030, 0x405060, 0x708090, 0xA0B0C0};
  const std::vector<ULONG> blackWhite{0x000000, 0xFFFFFF};
  XlateBuilder toIndexed(PaletteBuilder::Indexed(four), PaletteBuilder::Indexed(blackWhite));  // a table
  XlateBuilder sameIndexed(PaletteBuilder::Indexed(four), PaletteBuilder::Indexed(four));      // trivial, indexed
  XlateBuilder sameRgb(PaletteBuilder::Rgb(), PaletteBuilder::Rgb());                          // trivial, not indexed
  // A table the engine did not make: it has no source palette to give. (Zeroed room follows it,
  // as the engine looks behind an object for its own mark.)
  ULONG vector[4] = {5, 2, 0xFFFFFF, 0};
  struct {
    XLATEOBJ obj;
    BYTE room[32];
  } made{};
  XLATEOBJ& bare = made.obj;
  bare.flXlate = XO_TABLE;
  bare.iSrcType = PAL_INDEXED;
  bare.cEntries = 4;
  bare.pulXlate = vector;
  BitmapSurface indexed(8, 2, BMF_8BPP), photo(8, 2, BMF_24BPP);
  std::vector<uint32_t> fourQuads, tableQuads, bareQuads, bareMono;
  for (ULONG c : four) fourQuads.push_back(Quad(c));
  // The table's entries are expected as they stand, put through Quad like colours, although the
  // destination is indexed.
  for (ULONG i = 0; i < 4; ++i) tableQuads.push_back(Quad(toIndexed.get()->pulXlate[i]));
  // Mono looks at bit 0 alone: 5 and 0xFFFFFF become white, 2 and 0 black. On the colour PDEV the
  // same 5 is written as Quad(5) = 0x050000.
  for (ULONG v : vector) {
    bareQuads.push_back(Quad(v));
    bareMono.push_back(Quad(Mono(v)));
  }
  struct Case {
    const char* what;
    SURFOBJ* source;
    XLATEOBJ* xlo;
    std::vector<uint32_t> mono, colour;  // the record's colours on each PDEV
  } const cases[] = {
      {"an indexed table: the source palette when monochrome", indexed.get(), toIndexed.get(), fourQuads, tableQuads},
      {"an indexed trivial translation: the source palette", indexed.get(), sameIndexed.get(), fourQuads, fourQuads},
      {"a trivial RGB translation: the two-entry palette when monochrome", photo.get(), sameRgb.get(),
       {Quad(0x000000), Quad(0xFFFFFF)}, {}},
      {"no source palette: the vector through the two-entry palette", indexed.get(), &bare, bareMono, bareQuads},
  };
  for (bool monochrome : {true, false}) {
    EnableWith(monochrome ? BMF_1BPP : BMF_24BPP);
    const auto r = Job([&] {
      for (const Case& c : cases) EXPECT_TRUE(BitBlt(c.source, c.xlo)) << c.what << ": " << GetLastError();
    });
    const auto palettes = OfType(*r, jl::JR_DIBPALETTE);
    const auto blits = OfType(*r, jl::JR_STRETCHDIB);
    // From here on blits[i] is taken as the record of cases[i], which holds only if each case
    // wrote exactly one blit, in order.
    ASSERT_EQ(blits.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(std::string(cases[i].what) + (monochrome ? ", monochrome" : ", colour"));
      const std::vector<uint32_t>& want = monochrome ? cases[i].mono : cases[i].colour;
      // A blit names its palette by the record's position in the journal. Searching by position,
      // not by index, allows several blits to name one record.
      const jl::Record* palette = nullptr;
      for (const jl::Record* p : palettes)
        if (p->pos == blits[i]->blit.source.paletteId) palette = p;
      ASSERT_NE(palette, nullptr) << "the blit names a palette record";
      // For the RGB translation on the colour PDEV this expects a palette record that is present
      // but has zero colours.
      EXPECT_EQ(palette->palette.count, want.size());
      EXPECT_EQ(palette->palette.bitfields, 0u);
      EXPECT_EQ(ColoursOf(palette->palette), want);
    }
    EXPECT_EQ(Lint(r->file), "");
  }
}

TEST_F(JfMonoTest, BrushColoursOfMonochromeAndColourPdevs) {
  XlateBuilder xlo = XlateBuilder::TableToRgb({0x112233, 0x445566});
  PathBuilder rect;
  rect.Rectangle(RECTL{10, 10, 20, 20});
  // Chosen so that bit 0 and brightness disagree: on the monochrome PDEV the nearly black 0x000001
  // becomes white and the nearly white 0xFFFFFE black.
  const ULONG solid[] = {0x000001, 0x123456, 0xFFFFFE};
  for (bool monochrome : {true, false}) {
    SCOPED_TRACE(monochrome ? "monochrome" : "colour");
    EnableWith(monochrome ? BMF_1BPP : BMF_24BPP);
    // Made inside the loop, because EnableWith has just replaced the PDEV and its brush device.
    BrushBuilder hatch = BrushBuilder::Hatch(HS_CROSS, Target(), xlo.get());
    std::vector<BrushBuilder> solids;
    for (ULONG c : solid) solids.push_back(BrushBuilder::Solid(c));
    const auto r = Job([&] {
      for (BrushBuilder& b : solids) EXPECT_TRUE(Fill(rect.get(), nullptr, b.get())) << GetLastError();
      EXPECT_TRUE(Fill(rect.get(), nullptr, hatch.get())) << GetLastError();
    });
    // A solid brush has no record of its own: its colour stands in the path record with the top
    // bit set. 0x123456 gives 0x80123456 in colour and 0x80000000 in monochrome.
    auto device = [&](ULONG c) { return monochrome ? Mono(c) : c & 0xFFFFFFu; };
    const auto paths = OfType(*r, jl::JR_STROKEANDFILL);
    ASSERT_EQ(paths.size(), std::size(solid) + 1);
    for (size_t i = 0; i < std::size(solid); ++i)
      EXPECT_EQ(paths[i]->path.brush, 0x80000000u | device(solid[i])) << "solid colour " << solid[i];
    const auto brushes = OfType(*r, jl::JR_CREATEBRUSH);
    // Only the hatch brush makes a record; the three solid ones add none.
    ASSERT_EQ(brushes.size(), 1u);
    // Table entry 1 is the foreground and entry 0 the background, without the byte swap of palette
    // records. In monochrome 0x445566 is even and gives black, 0x112233 is odd and gives white.
    EXPECT_EQ(brushes[0]->brush.foreground, device(0x445566));
    EXPECT_EQ(brushes[0]->brush.background, device(0x112233));
    EXPECT_EQ(Lint(r->file), "");
  }
}

}  // namespace
