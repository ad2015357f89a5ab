// Text jobs through the real core module on the small paper (1 x 1 inch at 600 dpi): TrueType and
// device font objects made by the engine, strings placed along the engine's advances, the core's
// text slot called on each page, and the ink judged against the engine's own FreeType bitmaps of
// the same glyphs at the same device size.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/font_engine.h"
#include "tests/pscore/fixtures/document_jobs_fixture.h"
#include "tests/pscore/text/ink_match.h"
#include "tests/support/ddi_builders.h"
#include "tests/support/font_builders.h"
#include "tests/support/ghostscript.h"
#include "tests/support/small_paper.h"

namespace velq::pscore::test {

using TextOutFn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
constexpr MIX kMixCopy = 0x0D0D;

// The glyph bitmaps of the string placed at their positions: FreeType's rendering as the engine
// hands it to drivers.
inline Ink ReferenceInk(STROBJ* pstro, int width, int height) {
  Ink ink{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height)};
  for (const GLYPHPOS& gp : velq::test::EnumerateString(pstro)) {
    const GLYPHBITS* gb = gp.pgdf != nullptr ? gp.pgdf->pgb : nullptr;
    if (gb == nullptr) continue;
    const LONG stride = (gb->sizlBitmap.cx + 7) / 8;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
        if ((gb->aj[y * stride + x / 8] & (0x80 >> (x % 8))) == 0) continue;
        const LONG px = gp.ptl.x + gb->ptlOrigin.x + x, py = gp.ptl.y + gb->ptlOrigin.y + y;
        if (px >= 0 && py >= 0 && px < width && py < height) ink.on[py * width + px] = 1;
      }
  }
  return ink;
}

// A string of a font laid out from an origin along the engine's advance vectors (which follow the
// escapement), with explicit positions unless defaultPlacement.
inline velq::test::StringObjectBuilder LaidOut(const velq::test::FontObjectBuilder& font, const std::u16string& text,
                                               POINTL origin, bool defaultPlacement = false) {
  velq::plat::StringDesc desc;
  desc.text = text;
  desc.flAccel = defaultPlacement ? SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL : 0;
  LONGLONG x = LONGLONG(origin.x) * 16, y = LONGLONG(origin.y) * 16;
  for (char16_t c : text) {
    HGLYPH hg = velq::plat::TrueTypeFaceGlyphOf(font.face(), c);
    desc.glyphs.push_back(hg);
    desc.positions.push_back(POINTL{LONG((x + 8) >> 4), LONG((y + 8) >> 4)});
    PVOID pv = nullptr;
    if (FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, &pv) == 1) {
      x += static_cast<GLYPHDATA*>(pv)->ptqD.x.HighPart;
      y += static_cast<GLYPHDATA*>(pv)->ptqD.y.HighPart;
    }
  }
  return velq::test::StringObjectBuilder(font.get(), desc);
}

inline velq::plat::FontRealisation Turned(double em, LONG escapement) {
  velq::plat::FontRealisation how;
  how.emHeight = em;
  how.escapement = escapement;
  return how;
}

inline std::string FontFile(const char* name) { return velq::test::DebianFontPath(name); }
constexpr char kDejaVuSans[] = "dejavu/DejaVuSans.ttf";
constexpr char kDejaVuMono[] = "dejavu/DejaVuSansMono.ttf";
constexpr char kDroid[] = "droid/DroidSansFallbackFull.ttf";

// Pixels of an em at 600 dpi.
constexpr double EmAt600(double points) { return points * 600.0 / 72.0; }

using PageText = std::function<void(int page, SURFOBJ* so, TextOutFn textOut)>;

class TextJobTest : public DocumentJobTest {
 public:
  void TearDown() override {
    DocumentJobTest::TearDown();
    if (library != nullptr) EngFreeModule(library);
    library = nullptr;
  }
  // The model names the test font library (Helvetica, Helvetica-Bold, Courier, Times-Roman).
  void UseFontLibrary() {
    const std::string path = VELQ_TEST_MODULE_DIR "/VelqFontLib.DLL";
    std::u16string wide(path.begin(), path.end());
    if (library == nullptr) library = EngLoadModule(wide.data());
    ASSERT_NE(library, nullptr);
    Block(0, velq::test::SmallPaperModel())->hFontRes = static_cast<HMODULE>(library);
  }
  // A device font object of font iFace of the job's PDEV, its notional units scaled to the device.
  FONTOBJ* DeviceFont(PDEVHEADER* header, ULONG iFace, FLOATL scale) {
    using QueryFontFn = IFIMETRICS* (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
    using QueryTreeFn = PVOID (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
    const DHPDEV d = reinterpret_cast<DHPDEV>(header);
    ULONG_PTR id = 0;
    IFIMETRICS* ifi = reinterpret_cast<QueryFontFn>(Modules().table->apfnSlots[CORE_SLOT_QUERYFONT])(d, 0, iFace, &id);
    auto* set = static_cast<FD_GLYPHSET*>(
        reinterpret_cast<QueryTreeFn>(Modules().table->apfnSlots[CORE_SLOT_QUERYFONTTREE])(d, 0, iFace, 3, &id));
    if (ifi == nullptr || set == nullptr) {
      ADD_FAILURE() << "no device font " << iFace;
      return nullptr;
    }
    FONTOBJ* pfo = velq::plat::CreateDeviceFontObject(iFace, ifi, set, XFORML{scale, 0, 0, scale, 0, 0});
    deviceFonts.emplace_back(pfo, &velq::plat::DeleteFontObject);
    return pfo;
  }
  TextOutFn TextOut() const { return reinterpret_cast<TextOutFn>(Modules().table->apfnSlots[CORE_SLOT_TEXTOUT]); }
  JobResult Job(const PageText& text, int pages = 1, Edit more = {}) {
    JobSpec spec;
    spec.modelData = velq::test::SmallPaperModel();
    spec.pages = pages;
    spec.settings = [more](_CDEVMODE* dm) {
      velq::test::SetSmallPaper(dm);
      SetField(dm, "fBitmapSmoothing", 0);
      if (more) more(dm);
    };
    spec.draw = [this, &text](int page, PDEVHEADER* header) {
      SURFOBJ so{};
      so.dhpdev = reinterpret_cast<DHPDEV>(header);
      text(page, &so, TextOut());
    };
    return Run(spec);
  }
  std::vector<velq::test::Raster> Render(const std::string& stream) {
    velq::test::RenderResult r = velq::test::RenderPostScript(stream, velq::test::kSmallPaperDpi, false, GsArgs());
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
    EXPECT_EQ(r.run.out.find("Error"), std::string::npos) << r.run.Transcript();
    return r.pages;
  }
  // Draws the string in black.
  static BOOL Draw(SURFOBJ* so, TextOutFn textOut, STROBJ* pstro, FONTOBJ* pfo, RECTL* extra = nullptr) {
    velq::test::BrushBuilder black = velq::test::BrushBuilder::Solid(0);
    return textOut(so, pstro, pfo, nullptr, extra, nullptr, black.get(), nullptr, nullptr, kMixCopy);
  }

  HANDLE library = nullptr;
  std::vector<std::unique_ptr<FONTOBJ, void (*)(FONTOBJ*)>> deviceFonts;
};

}  // namespace velq::pscore::test
