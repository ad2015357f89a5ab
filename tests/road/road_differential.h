// The differential job: one drawing printed once to a twin printer whose graphics DLL is the
// recording test driver, declaring the hooks and capabilities of a recording PDEV, and once
// recorded on the road's printer. The job holds lines with dashes, joins and caps, shapes with
// hatch, pattern and solid brushes, a complex clip region, text in a TrueType face and in device
// fonts, images at 1, 4, 8, 24 and 32 bits a pixel, and drawing under world transforms; the tests compare the journal's records, decoded
// with the format library, with the calls the test driver received.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "finishing/journal/records.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text.h"
#include "tests/road/road_fixture.h"

namespace velq::test {

inline constexpr char16_t kDiffTwin[] = u"Trace Twin";

inline constexpr int kDibW = 8, kDibH = 4;

// A DIB of 8 x 4 pixels at bpp, top-down, with a palette of distinct colours for 8 bits or
// fewer.
struct RoadDib {
  std::vector<uint8_t> info, bits;
  explicit RoadDib(int bpp) {
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    info.assign(sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(colours), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kDibW;
    h->biHeight = -kDibH;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bpp);
    for (int i = 0; i < colours; ++i) {
      uint8_t* q = info.data() + sizeof(BITMAPINFOHEADER) + 4 * i;
      q[0] = static_cast<uint8_t>(i * 37), q[1] = static_cast<uint8_t>(255 - i * 11), q[2] = static_cast<uint8_t>(i * 5 + 3);
    }
    const size_t stride = ((static_cast<size_t>(bpp) * kDibW + 31) / 32) * 4;
    bits.assign(stride * kDibH, 0);
    for (int y = 0; y < kDibH; ++y)
      for (int x = 0; x < kDibW; ++x) {
        uint8_t* row = bits.data() + stride * y;
        const unsigned v = static_cast<unsigned>(x * 3 + y * 5 + 1);
        if (bpp <= 8) {
          const unsigned idx = v % static_cast<unsigned>(colours);
          const int bit = x * bpp;
          row[bit / 8] |= static_cast<uint8_t>(idx << (8 - bpp - bit % 8));
        } else {
          const int n = bpp / 8;
          row[x * n] = static_cast<uint8_t>(v * 29), row[x * n + 1] = static_cast<uint8_t>(v * 7),
          row[x * n + 2] = static_cast<uint8_t>(v * 13);
        }
      }
  }
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// A font of a face at a height, deleted with the scope.
struct RoadFont {
  HFONT font;
  RoadFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = ANSI_CHARSET;
    for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
    font = CreateFontIndirectW(&lf);
  }
  ~RoadFont() {
    if (font) DeleteObject(font);
  }
};

// Text in a TrueType face (default placement and with the application's spacing) and in two
// device fonts, in colours.
inline void DrawText(HDC hdc) {
  RoadFont sans(u"DejaVu Sans", -120), courier(u"Courier", -100), helvetica(u"Helvetica", -150, FW_NORMAL);
  ASSERT_TRUE(sans.font && courier.font && helvetica.font);
  HGDIOBJ old = SelectObject(hdc, sans.font);
  SetTextColor(hdc, 0x00203040u);
  SetBkMode(hdc, TRANSPARENT);
  const std::u16string quick = u"Quick brown fox";
  EXPECT_TRUE(TextOutW(hdc, 2600, 300, quick.c_str(), static_cast<int>(quick.size())));
  const INT dx[] = {90, 80, 70, 60, 50, 40};
  EXPECT_TRUE(ExtTextOutW(hdc, 2600, 500, 0, nullptr, u"Spaced", 6, dx));
  SelectObject(hdc, courier.font);
  SetTextColor(hdc, 0x000000FFu);
  const std::u16string code = u"Courier: 0123 {x}";
  EXPECT_TRUE(TextOutW(hdc, 2600, 800, code.c_str(), static_cast<int>(code.size())));
  SelectObject(hdc, helvetica.font);
  SetTextColor(hdc, 0x00008000u);
  const std::u16string wave = u"AVATAR Wave";
  EXPECT_TRUE(TextOutW(hdc, 2600, 1100, wave.c_str(), static_cast<int>(wave.size())));
  SelectObject(hdc, old);
}

// An 8 x 8 pattern of four colours, a bitmap compatible with the DC made from 4-bit rows.
inline HBITMAP PatternBitmap(HDC hdc) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[16];
  } info{};
  info.h.biSize = sizeof info.h;
  info.h.biWidth = 8;
  info.h.biHeight = -8;
  info.h.biPlanes = 1;
  info.h.biBitCount = 4;
  info.colours[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  info.colours[1] = RGBQUAD{0x20, 0x40, 0xC0, 0};
  info.colours[2] = RGBQUAD{0x10, 0xA0, 0x10, 0};
  info.colours[3] = RGBQUAD{0xB0, 0x30, 0x30, 0};
  BYTE bits[8 * 4];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; x += 2) {
      const int a = (x + y) % 4, b = (x + 1 + 2 * y) % 4;
      bits[y * 4 + x / 2] = static_cast<BYTE>(a << 4 | b);
    }
  return CreateDIBitmap(hdc, &info.h, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

// The job: lines with dashes, joins and caps (a built-in dash, round, user-styled with a bevel
// join and square caps, cosmetic, a hatched pen), shapes with hatch, pattern and solid brushes,
// inside a complex clip region, text, images at 1 to 32 bits a pixel, then drawing under a
// uniform scale and under a rotation
// (text along the turned baseline too).
inline void DrawDifferentialJob(HDC hdc) {
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Road";
  ASSERT_GT(StartDocW(hdc, &di), 0) << GetLastError();
  ASSERT_GT(StartPage(hdc), 0);
  LOGBRUSH lb{BS_SOLID, 0x000000C8u, 0};
  LOGBRUSH hatched{BS_HATCHED, 0x00806000u, HS_CROSS};
  const DWORD user[] = {30, 10, 5, 10};
  HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 12, &lb, 0, nullptr);
  HPEN round = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 20, &lb, 0, nullptr);
  HPEN styled = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 9, &lb, 4, user);
  HPEN cosmetic = CreatePen(PS_DOT, 1, 0x00FF00FFu);
  HPEN hatchPen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 30, &hatched, 0, nullptr);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, 0x00FF0000u);
  HBRUSH solid = CreateSolidBrush(0x0000A000u);
  HBITMAP patternBits = PatternBitmap(hdc);
  HBRUSH pattern = patternBits ? CreatePatternBrush(patternBits) : nullptr;
  ASSERT_TRUE(dashed && round && styled && cosmetic && hatchPen && hatch && solid && pattern);
  HGDIOBJ oldPen = SelectObject(hdc, dashed);
  const POINT zig[] = {{100, 100}, {400, 300}, {700, 100}, {1000, 300}};
  EXPECT_TRUE(Polyline(hdc, zig, 4));
  SelectObject(hdc, round);
  EXPECT_TRUE(MoveToEx(hdc, 100, 500, nullptr));
  EXPECT_TRUE(LineTo(hdc, 1200, 700));
  SelectObject(hdc, styled);
  const POINT vee[] = {{1300, 100}, {1500, 600}, {1700, 100}};
  EXPECT_TRUE(Polyline(hdc, vee, 3));
  SelectObject(hdc, cosmetic);
  EXPECT_TRUE(MoveToEx(hdc, 1800, 100, nullptr));
  EXPECT_TRUE(LineTo(hdc, 2400, 700));
  SelectObject(hdc, hatchPen);
  EXPECT_TRUE(MoveToEx(hdc, 1800, 800, nullptr));
  EXPECT_TRUE(LineTo(hdc, 2400, 800));
  SelectObject(hdc, round);
  HGDIOBJ oldBrush = SelectObject(hdc, hatch);
  EXPECT_TRUE(Rectangle(hdc, 200, 900, 900, 1500));
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SelectObject(hdc, solid);
  const POINT star[] = {{1500, 900}, {1700, 1500}, {1200, 1100}, {1800, 1100}, {1300, 1500}};
  EXPECT_TRUE(Polygon(hdc, star, 5));
  SelectObject(hdc, pattern);
  EXPECT_TRUE(Rectangle(hdc, 1900, 1000, 2300, 1400));
  EXPECT_TRUE(Ellipse(hdc, 1900, 1450, 2300, 1650));
  // A clip of two overlapping rectangles less a third.
  HRGN a = CreateRectRgn(100, 1700, 900, 2300), b = CreateRectRgn(500, 1800, 1300, 2400);
  HRGN hole = CreateRectRgn(600, 1900, 800, 2100);
  ASSERT_NE(CombineRgn(a, a, b, RGN_OR), ERROR);
  ASSERT_NE(CombineRgn(a, a, hole, RGN_DIFF), ERROR);
  EXPECT_NE(SelectClipRgn(hdc, a), ERROR);
  SelectObject(hdc, hatch);
  EXPECT_TRUE(Ellipse(hdc, 50, 1650, 1400, 2450));
  EXPECT_NE(SelectClipRgn(hdc, nullptr), ERROR);
  DrawText(hdc);
  int x = 100;
  for (int bpp : {1, 4, 8, 24, 32}) {
    const RoadDib d(bpp);
    EXPECT_EQ(StretchDIBits(hdc, x, 2600, kDibW, kDibH, 0, 0, kDibW, kDibH, d.bits.data(), d.bmi(), DIB_RGB_COLORS,
                            SRCCOPY),
              kDibH)
        << bpp;
    x += 100;
  }
  // A uniform scale: the geometric pen's width is scaled with it.
  EXPECT_EQ(SetGraphicsMode(hdc, GM_ADVANCED), GM_COMPATIBLE);
  const XFORM twice{2.0f, 0.0f, 0.0f, 2.0f, 100.0f, 1300.0f};
  EXPECT_TRUE(SetWorldTransform(hdc, &twice));
  SelectObject(hdc, styled);
  const POINT hook[] = {{1300, 0}, {1500, 100}, {1400, 300}};
  EXPECT_TRUE(Polyline(hdc, hook, 3));
  // A rotation and scale.
  const XFORM xf{0.8f, 0.6f, -0.6f, 0.8f, 2000.0f, 2600.0f};
  EXPECT_TRUE(SetWorldTransform(hdc, &xf));
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SelectObject(hdc, solid);
  EXPECT_TRUE(Rectangle(hdc, 0, 0, 500, 300));
  {  // text along the turned baseline
    RoadFont sans(u"DejaVu Sans", -100);
    ASSERT_NE(sans.font, nullptr);
    HGDIOBJ old = SelectObject(hdc, sans.font);
    EXPECT_TRUE(TextOutW(hdc, 0, 400, u"Turned", 6));
    SelectObject(hdc, old);
  }
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(dashed), static_cast<HGDIOBJ>(round), static_cast<HGDIOBJ>(styled),
                    static_cast<HGDIOBJ>(cosmetic), static_cast<HGDIOBJ>(hatchPen), static_cast<HGDIOBJ>(hatch),
                    static_cast<HGDIOBJ>(solid), static_cast<HGDIOBJ>(pattern), static_cast<HGDIOBJ>(patternBits),
                    static_cast<HGDIOBJ>(a), static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(hole)})
    DeleteObject(o);
}

// Every record of a journal's pages in order, with the position of each.
inline std::vector<journal::Record> PageRecords(const journal::Journal& j) {
  std::vector<journal::Record> out;
  const journal::ParseContext ctx{j.bytes, &j.bitmapSizes};
  // The page records end where the bitmap-size list begins.
  const uint64_t limit = j.trailer.bitmapListPos != 0 ? j.trailer.bitmapListPos : j.trailer.summaryPos;
  for (uint64_t pos = 0; pos < limit;) {
    journal::Record r;
    journal::ParseError err;
    if (!journal::ParseRecord(ctx, pos, limit, r, &err)) {
      ADD_FAILURE() << "record at " << pos << ": " << err.rule;
      break;
    }
    pos = r.end;
    out.push_back(std::move(r));
  }
  return out;
}

// The same records by their positions, which object references name.
inline std::map<uint64_t, const journal::Record*> ByPosition(const std::vector<journal::Record>& records) {
  std::map<uint64_t, const journal::Record*> out;
  for (const journal::Record& r : records) out[r.pos] = &r;
  return out;
}

// The value of a trace field "name=value" up to the next blank at brace depth 0 ("" when none).
inline std::string TraceField(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 2;
  int depth = 0;
  size_t i = from;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '{' || c == '[' || c == '(') ++depth;
    if (c == '}' || c == ']' || c == ')') --depth;
    if (c == ' ' && depth <= 0) break;
  }
  return line.substr(from, i - from);
}

// The differential fixture: the twin installed, the job printed to it and recorded, through the
// test hand-off module and through the real printer interface DLL.
class RoadDifferentialTest : public WithEitherUi<RoadTest> {
 protected:
  void SetUp() override {
    WithEitherUi<RoadTest>::SetUp();
    if (HasFatalFailure()) return;
    InstallTraceTwin(kDiffTwin);
    setenv("VELQ_GDI_SCRIPT", "drv.pixels=1", 1);  // the blits' source pixels in the trace
  }
  // Prints the job to the twin (its trace lines into *twin), records it, and decodes the
  // journal into j_ (false, with a failure, when there is none).
  bool RunJob(std::vector<std::string>* twin) {
    std::string path;
    file_ = PrintTwinThenRecord(kDiffTwin, DrawDifferentialJob, [&] { *twin = Lines(); }, &path);
    if (!path.empty()) std::remove(path.c_str());
    if (file_.empty()) return false;
    journal::ParseError err;
    if (!journal::OpenJournal(file_, j_, &err)) {
      ADD_FAILURE() << err.rule << " " << err.detail;
      return false;
    }
    return true;
  }
  std::vector<uint8_t> file_;
  journal::Journal j_;
};

}  // namespace velq::test
