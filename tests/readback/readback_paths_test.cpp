// Paths, clips, brushes and pens read back: each drawing printed on the twin, recorded with the
// character substitution alone (a job forced through the journal on an upright page of the same
// size), and played by the player's library; the driver calls of the play hold the points, clips,
// brushes and pens of the application's calls, call by call.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "finishing/journal/path.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/paths.h"
#include "platform/gdi/regions.h"
#include "tests/readback/readback_fixture.h"

namespace {

using namespace velq::test;
namespace journal = velq::journal;

const std::vector<velq::print::Assignment> kForced = {{"fEnableCharSubst", "1"}};

// A 4 x 4 pattern of sixteen colours, three bytes a pixel (blue, green, red).
std::vector<BYTE> ColourPattern() {
  std::vector<BYTE> bits(48);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 37 + (i % 3) * 90);
  return bits;
}

// The hash the trace gives a surface too large to list.
unsigned long long SurfaceHash(const std::vector<BYTE>& bytes) {
  unsigned long long h = 1469598103934665603ull;
  for (BYTE b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

std::string Hex64(unsigned long long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", v);
  return text;
}

// Pens, shapes and brushes: dashed and round geometric pens, hatch, solid and pattern fills,
// inside a clip of rectangles and inside a clip path.
void Shapes(HDC hdc) {
  ASSERT_GT(StartJob(hdc), 0) << GetLastError();
  ASSERT_GT(StartPage(hdc), 0);
  LOGBRUSH lb{BS_SOLID, 0x000000C8u, 0};
  HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 12, &lb, 0, nullptr);
  HPEN round = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 20, &lb, 0, nullptr);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, 0x00FF0000u);
  HBRUSH solid = CreateSolidBrush(0x0000A000u);
  const BYTE monoBits[16] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x3C, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, monoBits);
  HBRUSH pattern = CreatePatternBrush(mono);
  const std::vector<BYTE> colourBits = ColourPattern();
  HBITMAP colours = CreateBitmap(4, 4, 1, 24, colourBits.data());
  HBRUSH colourPattern = CreatePatternBrush(colours);
  ASSERT_TRUE(dashed && round && hatch && solid && pattern && colourPattern);
  HGDIOBJ oldPen = SelectObject(hdc, dashed);
  const POINT zig[] = {{100, 100}, {400, 300}, {700, 100}, {1000, 300}};
  EXPECT_TRUE(Polyline(hdc, zig, 4));
  SelectObject(hdc, round);
  EXPECT_TRUE(MoveToEx(hdc, 100, 500, nullptr));
  EXPECT_TRUE(LineTo(hdc, 1200, 700));
  HGDIOBJ oldBrush = SelectObject(hdc, hatch);
  EXPECT_TRUE(Rectangle(hdc, 200, 900, 900, 1500));
  SelectObject(hdc, pattern);
  EXPECT_TRUE(Ellipse(hdc, 1000, 900, 1400, 1300));
  SelectObject(hdc, colourPattern);
  EXPECT_TRUE(Rectangle(hdc, 1000, 1350, 1400, 1550));
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SelectObject(hdc, solid);
  const POINT star[] = {{1500, 900}, {1700, 1500}, {1200, 1100}, {1800, 1100}, {1300, 1500}};
  EXPECT_TRUE(Polygon(hdc, star, 5));
  // A clip of two overlapping rectangles less a third.
  HRGN a = CreateRectRgn(100, 1700, 900, 2300), b = CreateRectRgn(500, 1800, 1300, 2400);
  HRGN hole = CreateRectRgn(600, 1900, 800, 2100);
  ASSERT_NE(CombineRgn(a, a, b, RGN_OR), ERROR);
  ASSERT_NE(CombineRgn(a, a, hole, RGN_DIFF), ERROR);
  EXPECT_NE(SelectClipRgn(hdc, a), ERROR);
  SelectObject(hdc, hatch);
  EXPECT_TRUE(Ellipse(hdc, 50, 1650, 1400, 2450));
  // A clip of two rectangles apart.
  HRGN left = CreateRectRgn(2000, 200, 2400, 800), right = CreateRectRgn(2600, 300, 3000, 900);
  ASSERT_NE(CombineRgn(left, left, right, RGN_OR), ERROR);
  EXPECT_NE(SelectClipRgn(hdc, left), ERROR);
  SelectObject(hdc, solid);
  EXPECT_TRUE(Ellipse(hdc, 1900, 100, 3100, 1000));
  // A clip path: a small triangle (the trace lists its clip row by row).
  EXPECT_NE(SelectClipRgn(hdc, nullptr), ERROR);
  EXPECT_TRUE(BeginPath(hdc));
  const POINT tri[] = {{2000, 1700}, {2100, 1700}, {2050, 1760}};
  EXPECT_TRUE(Polygon(hdc, tri, 3));
  EXPECT_TRUE(EndPath(hdc));
  EXPECT_TRUE(SelectClipPath(hdc, RGN_AND));
  SelectObject(hdc, solid);
  EXPECT_TRUE(Rectangle(hdc, 1990, 1690, 2110, 1770));
  EXPECT_NE(SelectClipRgn(hdc, nullptr), ERROR);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(dashed), static_cast<HGDIOBJ>(round), static_cast<HGDIOBJ>(hatch),
                    static_cast<HGDIOBJ>(solid), static_cast<HGDIOBJ>(pattern), static_cast<HGDIOBJ>(mono),
                    static_cast<HGDIOBJ>(colourPattern), static_cast<HGDIOBJ>(colours),
                    static_cast<HGDIOBJ>(a), static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(hole), static_cast<HGDIOBJ>(left),
                    static_cast<HGDIOBJ>(right)})
    DeleteObject(o);
}

// A geometric pen of width 10 stroking an open figure under a world transform, on the current page.
void PenPage(HDC hdc, const XFORM& xf) {
  EXPECT_EQ(SetGraphicsMode(hdc, GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_TRUE(SetWorldTransform(hdc, &xf));
  LOGBRUSH lb{BS_SOLID, 0x00000080u, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 10, &lb, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  HGDIOBJ old = SelectObject(hdc, pen);
  const POINT vee[] = {{0, 0}, {200, 300}, {400, 0}};
  EXPECT_TRUE(Polyline(hdc, vee, 3));
  SelectObject(hdc, old);
  DeleteObject(pen);
}

Drawing PenUnder(XFORM xf) {
  return [xf](HDC hdc) {
    ASSERT_GT(StartJob(hdc), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    PenPage(hdc, xf);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  };
}

// A portrait page with a cosmetic line, then the pen on a landscape page: played 2-up, that page is
// scaled into its cell and turned.
Drawing PenOnATurnedPage(XFORM xf, std::vector<BYTE> landscape) {
  return OnATurnedPage(std::move(landscape), [xf](HDC hdc) { PenPage(hdc, xf); });
}

// The value of "key=" in a trace line up to the next blank ("" when absent).
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

// A stroke's pen in device units: the line attributes' width through the stroke's transform,
// with the rest of the line attributes; a cosmetic pen as it stands.
std::string DevicePen(const std::string& line) {
  const size_t la = line.find(" la={");
  if (la == std::string::npos) return "none";
  const std::string attrs = line.substr(la + 5, line.find('}', la) - la - 5);
  double m[6] = {1, 0, 0, 1, 0, 0};
  std::sscanf(Field(line, "xform").c_str(), "%lf,%lf,%lf,%lf,%lf,%lf", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
  if (attrs.rfind("geo", 0) != 0) return attrs;
  double w = 0;
  std::sscanf(attrs.c_str() + attrs.find(" w=") + 3, "%lf", &w);
  char text[64];
  std::snprintf(text, sizeof text, "width %.2f", w * std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])));
  std::string rest = attrs.substr(0, attrs.find(" w="));
  return rest + " " + text;
}

struct Rect {
  long l = 0, t = 0, r = 0, b = 0;
};
Rect Meet(Rect a, Rect c) { return {std::max(a.l, c.l), std::max(a.t, c.t), std::min(a.r, c.r), std::min(a.b, c.b)}; }
std::string RectText(Rect x) {
  return std::to_string(x.l) + "," + std::to_string(x.t) + "," + std::to_string(x.r) + "," + std::to_string(x.b);
}
// The clip's bounds ("clip=T(l,t,r,b)", "R(...)" or "C(...)...").
Rect ClipBounds(const std::string& line) {
  Rect x;
  const size_t at = line.find(" clip=");
  if (at != std::string::npos) std::sscanf(line.c_str() + at + 8, "%ld,%ld,%ld,%ld", &x.l, &x.t, &x.r, &x.b);
  return x;
}

// The clip of a trace line, its rectangles and path included.
std::string ClipText(const std::string& line) {
  const size_t at = line.find(" clip=");
  if (at == std::string::npos) return "";
  size_t end = line.size();
  for (const char* next : {" xlate=", " brush=", " xform=", " extra="}) end = std::min(end, line.find(next, at));
  return line.substr(at + 6, end - at - 6);
}

// A fill of an axis-parallel rectangle with a brush and no pen, as the page shows it: the
// rectangle inside the clip's bounds, the clip and the brush. A FillPath of a four-corner path and
// a PATCOPY blit without a source show alike. "" for any other call.
std::string RectangleFill(const std::string& line) {
  Rect area;
  if (line.rfind("ddi FillPath ", 0) == 0) {
    const std::string path = line.substr(line.find(" path={") + 7, line.find('}') - line.find(" path={") - 7);
    long x[4], y[4];
    char z = 0;
    if (std::sscanf(path.c_str(), "M %ld,%ld L %ld,%ld %ld,%ld %ld,%ld %c", &x[0], &y[0], &x[1], &y[1], &x[2], &y[2],
                    &x[3], &y[3], &z) != 9 || z != 'Z' || y[0] != y[1] || x[1] != x[2] || y[2] != y[3] || x[3] != x[0])
      return "";
    area = {std::min(x[0], x[1]), std::min(y[0], y[2]), std::max(x[0], x[1]), std::max(y[0], y[2])};
  } else if (line.rfind("ddi BitBlt ", 0) == 0 && Field(line, "src") == "NULL" && Field(line, "rop4") == "0xF0F0") {
    std::sscanf(Field(line, "trg").c_str(), "%ld,%ld,%ld,%ld", &area.l, &area.t, &area.r, &area.b);
  } else {
    return "";
  }
  return "fill rect=" + RectText(Meet(area, ClipBounds(line))) + " clip=" + ClipText(line) + " brush=" +
         Field(line, "brush");
}

// A pattern brush's realisation as the device's 24-bit pixels, hashed as the trace hashes a
// surface too large to list: a 1-bit pattern with its two-colour table becomes the colours its
// bits pick (the colour word's bytes from the lowest); the colour pattern, whose bits the
// application's brush carries as they are with the translation of a 24-bit source (which
// exchanges red and blue, as the blits' pixels show), becomes its bytes so exchanged.
std::string PatternPixels(const std::string& line) {
  const size_t at = line.find("brush=pattern:");
  if (at == std::string::npos) return line;
  const size_t end = line.find(" org=", at);
  const std::string brush = line.substr(at, end - at);
  const std::vector<BYTE> given = ColourPattern();
  std::vector<BYTE> device = given;
  for (size_t i = 0; i + 2 < device.size(); i += 3) std::swap(device[i], device[i + 2]);
  const std::string asGiven = "bits=fmt5:4x4:" + Hex64(SurfaceHash(given)) + " mask=NULL pal=flags:0x0";
  if (brush.find(asGiven) != std::string::npos) {
    return line.substr(0, at) + brush.substr(0, brush.find(" bits=") + 1) + "bits=fmt5:4x4:" +
           Hex64(SurfaceHash(device)) + " mask=NULL pal=trivial" + line.substr(end);
  }
  int w = 0, h = 0;
  const size_t fmt = brush.find("bits=fmt1:");
  if (fmt == std::string::npos || std::sscanf(brush.c_str() + fmt + 10, "%dx%d", &w, &h) != 2) return line;
  const size_t pal = brush.find("pal=[");
  unsigned c[2] = {0, 0};
  if (pal == std::string::npos || std::sscanf(brush.c_str() + pal + 5, "%x %x", &c[0], &c[1]) != 2) return line;
  const char* rows = brush.c_str() + brush.find(':', fmt + 10) + 1;
  unsigned long long hash = 1469598103934665603ull;
  for (int y = 0; y < h; ++y) {
    unsigned bits = 0;
    std::sscanf(rows + 3 * y, "%2x", &bits);
    for (int x = 0; x < w; ++x) {
      const unsigned colour = c[(bits >> (7 - x)) & 1];
      for (int k = 0; k < 3; ++k) hash = (hash ^ ((colour >> (8 * k)) & 0xFF)) * 1099511628211ull;
    }
  }
  char text[96];
  std::snprintf(text, sizeof text, "bits=fmt5:%dx%d:%016llx mask=NULL pal=trivial", w, h, hash);
  return line.substr(0, at) + brush.substr(0, brush.find(" bits=") + 1) + text + line.substr(end);
}

// The device width of a geometric stroke's pen; 0 for a call without one.
double DeviceWidth(const std::string& line) {
  const std::string pen = DevicePen(line);
  const size_t at = pen.find("width ");
  return at == std::string::npos ? 0 : std::stod(pen.substr(at + 6));
}

// The first and last points of a call's path.
std::pair<std::pair<double, double>, std::pair<double, double>> Ends(const std::string& line) {
  const size_t at = line.find(" path={");
  std::istringstream in(line.substr(at + 7, line.find('}', at) - at - 7));
  std::vector<std::pair<double, double>> points;
  for (std::string word; in >> word;) {
    const size_t comma = word.find(',');
    if (comma != std::string::npos) points.emplace_back(std::stod(word.substr(0, comma)), std::stod(word.substr(comma + 1)));
  }
  if (points.empty()) return {};
  return {points.front(), points.back()};
}

double Distance(const std::pair<std::pair<double, double>, std::pair<double, double>>& e) {
  return std::hypot(e.second.first - e.first.first, e.second.second - e.first.second);
}

// A drawing call with its pen put in device units and the world transform taken out: what the
// page shows of it.
std::string Shown(const std::string& line) {
  const std::string fill = RectangleFill(line);
  if (!fill.empty()) return fill;
  std::string out = PatternPixels(line);
  const size_t xf = out.find(" xform=");
  if (xf != std::string::npos) out.erase(xf, out.find(' ', xf + 1) - xf);
  const size_t la = out.find(" la={");
  if (la != std::string::npos) out.replace(la, out.find('}', la) + 1 - la, " pen={" + DevicePen(line) + "}");
  return out;
}

// The clip kinds of the journal's drawing records.
std::set<int> ClipKinds(const std::string& path) {
  std::set<int> kinds;
  const std::vector<uint8_t> file = ReadbackTest::JournalBytes(path);
  journal::Journal j;
  journal::ParseError err;
  EXPECT_TRUE(journal::OpenJournal(file, j, &err)) << err.rule;
  const journal::ParseContext ctx{j.bytes, &j.bitmapSizes};
  const uint64_t limit = j.trailer.bitmapListPos != 0 ? j.trailer.bitmapListPos : j.trailer.summaryPos;
  for (uint64_t pos = 0; pos < limit;) {
    journal::Record r;
    if (!journal::ParseRecord(ctx, pos, limit, r, &err)) break;
    if (r.type == journal::JR_STROKEANDFILL) kinds.insert(r.path.clip.kind);
    pos = r.end;
  }
  return kinds;
}

TEST_F(ReadbackTest, PlayedPathsHoldTheApplicationsPointsClipsBrushesAndPens) {
  const struct {
    const char* name;
    Drawing draw;
  } cases[] = {
      {"shapes, brushes and clips", Shapes},
      {"a pen under a scale", PenUnder({2.5f, 0, 0, 2.5f, 300, 200})},
      {"a pen under a flip", PenUnder({-1.5f, 0, 0, 1.5f, 2500, 400})},
      {"a pen turned by 90 degrees", PenUnder({0, 2, -2, 0, 2000, 300})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> twin = DrawingCalls(OnTwin(c.draw));
    ASSERT_FALSE(twin.empty());
    const std::string journal = Record(c.draw, kForced);
    ASSERT_FALSE(journal.empty());
    if (c.draw.target<void (*)(HDC)>() != nullptr) {
      const std::set<int> kinds = ClipKinds(journal);
      EXPECT_TRUE(kinds.count(journal::kClipRects) && kinds.count(journal::kClipPath)) << "clip kinds 3 and 5";
    }
    int32_t error = -1;
    const std::vector<std::string> played = DrawingCalls(PlayInProcess(journal, &error));
    EXPECT_EQ(error, 0) << playDebug_;
    ASSERT_EQ(played.size(), twin.size());
    for (size_t i = 0; i < twin.size(); ++i) EXPECT_EQ(Shown(played[i]), Shown(twin[i])) << "call " << i;
    std::filesystem::remove(journal);
  }
}

// On a page the player scales into a 2-up cell and turns, a pen keeps its width in the page's
// units: its device width is the application's, scaled as the page's points are.
TEST_F(ReadbackTest, PensKeepTheirWidthOnAScaledAndTurnedPage) {
  const std::vector<velq::print::Assignment> twoUp = {{"iMultiImage", "1"}};
  const std::vector<BYTE> landscape = OrientedDevmode(twoUp, "landscape");
  const struct {
    const char* name;
    XFORM xf;
  } cases[] = {
      {"under a scale", {2.5f, 0, 0, 2.5f, 300, 200}},
      {"under a flip", {-1.5f, 0, 0, 1.5f, 2500, 400}},
      {"turned by 90 degrees", {0, 2, -2, 0, 2000, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> twin = DrawingCalls(OnTwin(PenUnder(c.xf)));
    ASSERT_EQ(twin.size(), 1u);
    const std::string journal = Record(PenOnATurnedPage(c.xf, landscape), twoUp);
    ASSERT_FALSE(journal.empty());
    int32_t error = -1;
    const std::vector<std::string> played = DrawingCalls(PlayInProcess(journal, &error));
    EXPECT_EQ(error, 0) << playDebug_;
    ASSERT_EQ(played.size(), 2u) << "the line of page 1 and the pen's stroke";
    const auto want = Ends(twin[0]), got = Ends(played[1]);
    // Turned: the line between the figure's ends lies along the other axis.
    auto across = [](const auto& e) { return std::fabs(e.second.first - e.first.first) > std::fabs(e.second.second - e.first.second); };
    EXPECT_NE(across(got), across(want));
    const double scale = Distance(got) / Distance(want);
    EXPECT_GT(scale, 0.3);
    EXPECT_LT(scale, 0.9);
    EXPECT_NEAR(DeviceWidth(played[1]), DeviceWidth(twin[0]) * scale, 1.0) << played[1];
    std::filesystem::remove(journal);
  }
}

}  // namespace
