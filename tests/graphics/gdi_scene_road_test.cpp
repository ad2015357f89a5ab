// One scene of the GDI client's drawing calls on a memory DC and on the real printer (the family-A
// graphics DLL and PostScript core at 600 dpi), the page rendered by Ghostscript at the same
// resolution: away from edges (PostScript paints every pixel a shape touches) the page has the
// memory DC's colours, the hatches run the same ways and the fill through the clip of two rectangles
// leaves the paper white outside them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/spooler/spooler.h"
#include "tests/platform/gdi_scene.h"
#include "tests/support/ghostscript.h"
#include "tests/support/family_a_root.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::Raster;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;
using velq::test::TestDib;
using namespace velq::test::scene;

constexpr int kScale = 4;                             // logical units to device pixels
constexpr int kCropW = 1500, kCropH = 1200;           // the rendered corner: 2.5 x 2 inches
constexpr LONG kSceneW = kW * kScale, kSceneH = kH * kScale;

class SceneRoadTest : public velq::test::FamilyARootTest {
 protected:
  SceneRoadTest() : FamilyARootTest("sceneroad") {}
};

// The scene scaled by kScale from a device origin.
void Place(HDC hdc, LONG x, LONG y) {
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExtEx(hdc, 1, 1, nullptr);
  SetViewportExtEx(hdc, kScale, kScale, nullptr);
  SetViewportOrgEx(hdc, x, y, nullptr);
}

struct Rgb3 {
  int r, g, b;
};

// Which ways the line pixels of a hatch run: for each of horizontal, vertical, falling and rising
// diagonals, the share of line pixels whose neighbour three pixels along that way is a line pixel.
template <typename IsLine>
std::array<double, 4> Ways(LONG x0, LONG y0, LONG x1, LONG y1, IsLine line) {
  const int dx[4] = {3, 0, 3, 3}, dy[4] = {0, 3, 3, -3};
  std::array<double, 4> out{};
  long n = 0;
  std::array<long, 4> hits{};
  for (LONG y = y0 + 3; y < y1 - 3; ++y)
    for (LONG x = x0 + 3; x < x1 - 3; ++x) {
      if (!line(x, y)) continue;
      ++n;
      for (int k = 0; k < 4; ++k) hits[static_cast<size_t>(k)] += line(x + dx[k], y + dy[k]);
    }
  for (int k = 0; k < 4; ++k) out[static_cast<size_t>(k)] = n ? static_cast<double>(hits[static_cast<size_t>(k)]) / n : 0;
  return out;
}

std::vector<bool> StrongWays(const std::array<double, 4>& w) {
  std::vector<bool> out;
  for (double v : w) out.push_back(v > 0.6);
  return out;
}

TEST_F(SceneRoadTest, TheSceneOnTheRealPrinterMatchesTheMemoryDc) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  const std::u16string model = u"TOVAR QN-410 PS";
  ASSERT_TRUE(VelqInstallPrinter(model.c_str(), model.c_str(), FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL",
                                 nullptr, nullptr, nullptr, nullptr));
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(model.c_str(), nullptr, nullptr);
  ASSERT_NE(mcb, nullptr);
  std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                          reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
  velq::print::JobSettings s;
  s.paper = "Letter";
  s.document.push_back({"fBitmapSmoothing", "0"});
  s.document.push_back({"iColourModel", "1"});
  velq::print::SettingsReport report;
  std::string why;
  std::vector<BYTE> dm;
  ASSERT_TRUE(velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &dm, &report, &why))
      << why;
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  pub->dmColor = DMCOLOR_COLOR;
  pub->dmFields |= DM_COLOR;

  HDC hdc = CreateDCW(u"winspool", model.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
  ASSERT_NE(hdc, nullptr) << GetLastError();
  ASSERT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 600);
  const LONG offX = GetDeviceCaps(hdc, PHYSICALOFFSETX), offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
  const LONG physH = GetDeviceCaps(hdc, PHYSICALHEIGHT), vert = GetDeviceCaps(hdc, VERTRES);
  // The scene near the bottom left of the printable area, inside the rendered corner.
  const LONG x0 = 40, y0 = vert - kSceneH - 40;
  ASSERT_LE(offX + x0 + kSceneW, kCropW);
  ASSERT_LE(physH - (offY + y0), kCropH);
  const TestDib dib = SceneDib();
  HBITMAP pattern = ScenePattern(hdc);

  // The memory DC.
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP canvas = CreateCompatibleBitmap(hdc, kSceneW, kSceneH);
  HGDIOBJ oldBm = SelectObject(mem, canvas);
  PatBlt(mem, 0, 0, kSceneW, kSceneH, WHITENESS);
  Place(mem, 0, 0);
  DrawScene(mem, pattern, dib);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biHeight = -kSceneH;
  std::vector<ULONG> raw(static_cast<size_t>(kSceneW) * static_cast<size_t>(kSceneH));
  ASSERT_EQ(GetDIBits(mem, canvas, 0, kSceneH, raw.data(), &bi, DIB_RGB_COLORS), kSceneH);
  SelectObject(mem, oldBm);
  DeleteObject(canvas);
  DeleteDC(mem);
  auto memAt = [&](LONG x, LONG y) {
    const ULONG v = raw[static_cast<size_t>(y) * static_cast<size_t>(kSceneW) + static_cast<size_t>(x)];
    return Rgb3{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
  };

  // The printer.
  const std::string out = *scratch_ / "scene.ps";
  const std::u16string wOut = FromUtf8(out);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Scene";
  di.lpszOutput = wOut.c_str();
  ASSERT_GT(StartDocW(hdc, &di), 0) << GetLastError();
  ASSERT_GT(StartPage(hdc), 0);
  Place(hdc, x0, y0);
  DrawScene(hdc, pattern, dib);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  DeleteDC(hdc);
  DeleteObject(pattern);

  velq::test::GsOptions gs;
  gs.args = {"-dFIXEDMEDIA", "-dDEVICEWIDTHPOINTS=" + std::to_string(kCropW * 72 / 600),
             "-dDEVICEHEIGHTPOINTS=" + std::to_string(kCropH * 72 / 600)};
  const velq::test::RenderResult r = velq::test::RenderPostScript(ReadFileBytes(out), 600, true, gs);
  ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
  EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 1u);
  const Raster& page = r.pages[0];
  ASSERT_EQ(page.width, kCropW);
  ASSERT_EQ(page.height, kCropH);
  // Device pixel (x, y) of the scene on the rendered corner (the bottom left of the page), as
  // the device's offsets place it; the polygon's top left corner is found within a pixel of it.
  const LONG wantX0 = offX + x0, wantY0 = offY + y0 - (physH - kCropH);
  LONG px0 = wantX0, py0 = wantY0;
  auto blue = [&](LONG x, LONG y) {
    return page.Channel(x, y, 2) > 150 && page.Channel(x, y, 0) < 100 && page.Channel(x, y, 1) < 100;
  };
  bool found = false;
  for (LONG y = py0 + 40 - 16; y < py0 + 40 + 16 && !found; ++y)
    for (LONG x = px0 + 40 - 16; x < px0 + 40 + 16 && !found; ++x)
      if (blue(x, y) && blue(x + 4, y + 4)) {
        px0 = x - 40;
        py0 = y - 40;
        found = true;
      }
  ASSERT_TRUE(found) << "no polygon near " << px0 + 40 << "," << py0 + 40;
  EXPECT_NEAR(px0, wantX0, 1);
  EXPECT_NEAR(py0, wantY0, 1);
  auto pageAt = [&](LONG x, LONG y) {
    return Rgb3{page.Channel(px0 + x, py0 + y, 0), page.Channel(px0 + x, py0 + y, 1), page.Channel(px0 + x, py0 + y, 2)};
  };

  // Colours away from edges, outside the hatches (the core hatches at its own spacing) and the
  // pattern brushes (whose phase on the page is the core's; their mix of colours is compared
  // below). The
  // SRCINVERT blit is one the core approximates: its rop table draws 0x6666 with a colour source
  // as the source itself, so there the page shows the DIB copied where the memory DC XORed it
  // onto white.
  const LONG hatchTop = 10 * kScale, hatchBottom = 40 * kScale, hatchLeft = 70 * kScale, hatchRight = 214 * kScale;
  const LONG patTop = 50 * kScale, patBottom = (50 + 24) * kScale, patLeft = 100 * kScale, patRight = (140 + 32) * kScale;
  const LONG invL = kDibX * kScale, invT = kDibY[2] * kScale, invR = invL + dib.w * kScale, invB = invT + dib.h * kScale;
  long compared = 0, comparedInDibs = 0, differ = 0;
  for (LONG y = 2; y < kSceneH - 2; ++y)
    for (LONG x = 2; x < kSceneW - 2; ++x) {
      if (y >= hatchTop - 2 && y < hatchBottom + 2 && x >= hatchLeft - 2 && x < hatchRight + 2) continue;
      if (y >= patTop - 2 && y < patBottom + 2 && x >= patLeft - 2 && x < patRight + 2) continue;
      const Rgb3 c = memAt(x, y);
      // Two pixels all round, one inside the DIBs (whose pixels are 4 x 4 blocks).
      const int reach = x >= kDibX * kScale ? 1 : 2;
      bool uniform = true;
      for (int dy = -reach; dy <= reach && uniform; ++dy)
        for (int dx = -reach; dx <= reach && uniform; ++dx) {
          const Rgb3 n = memAt(x + dx, y + dy);
          uniform = n.r == c.r && n.g == c.g && n.b == c.b;
        }
      if (!uniform) continue;
      Rgb3 want = c;
      const bool inverted = x >= invL && x < invR && y >= invT && y < invB;
      if (inverted) want = Rgb3{255 - c.r, 255 - c.g, 255 - c.b};
      if (x >= kDibX * kScale) ++comparedInDibs;
      ++compared;
      const Rgb3 p = pageAt(x, y);
      if (std::abs(p.r - want.r) > 12 || std::abs(p.g - want.g) > 12 || std::abs(p.b - want.b) > 12) {
        if (++differ <= 10)
          ADD_FAILURE() << "at " << x << "," << y << ": expected " << want.r << "," << want.g << "," << want.b
                        << " page " << p.r << "," << p.g << "," << p.b;
      }
    }
  EXPECT_GT(compared, 100000);
  EXPECT_GT(comparedInDibs, 1000);
  EXPECT_EQ(differ, 0);

  // The fill through the clip of two rectangles: red inside them, the paper white around them and
  // in the gap between them (two device pixels from each edge).
  {
    long red = 0, white = 0, wrong = 0;
    auto near = [](LONG v, LONG edge) { return std::abs(v - edge) < 3; };
    for (LONG y = kClipFill.top * kScale; y < kClipFill.bottom * kScale; ++y)
      for (LONG x = kClipFill.left * kScale; x < kClipFill.right * kScale; ++x) {
        bool in = false, edge = false;
        for (const RECT& c : kClipRects) {
          const LONG l = c.left * kScale, t = c.top * kScale, rr = c.right * kScale, b = c.bottom * kScale;
          in |= x >= l && x < rr && y >= t && y < b;
          edge |= ((near(x, l) || near(x, rr)) && y > t - 3 && y < b + 3) ||
                  ((near(y, t) || near(y, b)) && x > l - 3 && x < rr + 3);
        }
        if (edge) continue;
        const Rgb3 p = pageAt(x, y);
        const bool isRed = p.r > 200 && p.g < 60 && p.b < 60, isWhite = p.r > 240 && p.g > 240 && p.b > 240;
        (in ? red : white) += 1;
        if (in ? !isRed : !isWhite) {
          if (++wrong <= 5) ADD_FAILURE() << "clip fill at " << x << "," << y << ": " << p.r << "," << p.g << "," << p.b;
        }
      }
    EXPECT_GT(red, 20000);
    EXPECT_GT(white, 20000);
    EXPECT_EQ(wrong, 0);
  }

  // The pattern brushes: the same colours in the same shares.
  for (LONG left : {100 * kScale, 140 * kScale}) {
    SCOPED_TRACE("pattern at " + std::to_string(left));
    double memMean[3] = {0, 0, 0}, pageMean[3] = {0, 0, 0};
    long n = 0;
    for (LONG y = patTop + 2; y < patBottom - 2; ++y)
      for (LONG x = left + 2; x < left + 32 * kScale - 2; ++x, ++n) {
        const Rgb3 m = memAt(x, y), p = pageAt(x, y);
        memMean[0] += m.r, memMean[1] += m.g, memMean[2] += m.b;
        pageMean[0] += p.r, pageMean[1] += p.g, pageMean[2] += p.b;
      }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pageMean[k] / n, memMean[k] / n, 24) << "channel " << k;
  }

  // The hatches run the same ways.
  for (int style = HS_HORIZONTAL; style <= static_cast<int>(HS_DIAGCROSS); ++style) {
    SCOPED_TRACE("hatch " + std::to_string(style));
    const LONG l = (70 + 24 * style) * kScale + 4, t = 10 * kScale + 4;
    const LONG rr = (70 + 24 * style + 20) * kScale - 4, b = 40 * kScale - 4;
    auto green = [](const Rgb3& c) { return c.g > 120 && c.r < 100 && c.b < 100; };
    const auto memWays = Ways(l, t, rr, b, [&](LONG x, LONG y) { return green(memAt(x, y)); });
    const auto pageWays = Ways(l, t, rr, b, [&](LONG x, LONG y) { return green(pageAt(x, y)); });
    EXPECT_EQ(StrongWays(memWays), StrongWays(pageWays))
        << memWays[0] << " " << memWays[1] << " " << memWays[2] << " " << memWays[3] << " / " << pageWays[0] << " "
        << pageWays[1] << " " << pageWays[2] << " " << pageWays[3];
  }
}

}  // namespace
