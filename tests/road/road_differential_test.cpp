// The differential job: the same drawing printed once to a printer whose graphics DLL is the
// recording test driver, declaring the hooks and capabilities of a recording PDEV, and once
// recorded on the road's printer. The paths and clips of the journal's records 30, decoded with
// the format library, equal those of the path calls the test driver received, call by call.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "finishing/journal/path.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/regions.h"
#include "tests/road/road_fixture.h"

namespace {

using velq::test::RoadDc;
using namespace velq::journal;

constexpr char16_t kTwin[] = u"Trace Twin";

// One path call: stroke (1), fill (2) or both (3), and its points in sixteenths.
// The clip as "none", "rect l,t,r,b" or, for a complex clip, "path" with the outline's points.
struct PathCall {
  int kind = 0;
  std::vector<std::pair<int64_t, int64_t>> points;
  std::string clip;
  bool operator==(const PathCall&) const = default;
};
std::ostream& operator<<(std::ostream& os, const PathCall& c) {
  os << "kind " << c.kind << " clip " << c.clip << ":";
  for (const auto& [x, y] : c.points) os << " " << x / 16.0 << "," << y / 16.0;
  return os;
}

// The points of a trace path text "{M x,y L x,y ... Z}".
std::vector<std::pair<int64_t, int64_t>> TracePoints(const std::string& text) {
  std::vector<std::pair<int64_t, int64_t>> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    const size_t comma = word.find(',');
    if (comma == std::string::npos) continue;
    const double x = std::stod(word.substr(0, comma)), y = std::stod(word.substr(comma + 1));
    out.emplace_back(std::llround(x * 16), std::llround(y * 16));
  }
  return out;
}

std::string PointText(const std::vector<std::pair<int64_t, int64_t>>& points) {
  std::string out;
  for (const auto& [x, y] : points) out += " " + std::to_string(x) + "," + std::to_string(y);
  return out;
}

// The clip of a trace line: "clip=T(...)", "clip=R(l,t,r,b)" or "clip=C(bounds)[rects]{path}".
std::string TraceClip(const std::string& line) {
  const size_t at = line.find(" clip=");
  if (at == std::string::npos) return "?";
  const char kind = line[at + 6];
  if (kind == 'T') return "none";
  const size_t open = line.find('(', at), close = line.find(')', at);
  if (kind == 'R') return "rect " + line.substr(open + 1, close - open - 1);
  const size_t lb = line.find("]{", close), rb = line.find('}', lb);
  return "path" + PointText(TracePoints(line.substr(lb + 2, rb - lb - 2)));
}

std::string JournalClip(const Clip& c) {
  auto rect = [](int32_t l, int32_t t, int32_t r, int32_t b) {
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
  };
  switch (c.kind) {
    case kClipNone: return "none";
    case kClipRect: return "rect " + rect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    case kClipPath: {
      std::vector<Subpath> subpaths;
      PathError perr;
      EXPECT_TRUE(DecodePath(c.path.data, subpaths, &perr)) << perr.what;
      std::vector<std::pair<int64_t, int64_t>> points;
      for (const Subpath& s : subpaths)
        for (const PathPoint& p : s.points) points.emplace_back(p.x, p.y);
      return "path" + PointText(points);
    }
    default: return "kind " + std::to_string(c.kind);
  }
}

class RoadDifferentialTest : public velq::test::RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    InstallTraceTwin(kTwin);
  }

  // The job: lines with dashes, joins and caps, shapes with hatch and solid brushes, inside a
  // complex clip region, then under a world transform.
  static void Draw(HDC hdc) {
    ASSERT_GT(StartDoc(hdc), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    LOGBRUSH lb{BS_SOLID, 0x000000C8u, 0};
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 12, &lb, 0, nullptr);
    HPEN round = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 20, &lb, 0, nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, 0x00FF0000u);
    HBRUSH solid = CreateSolidBrush(0x0000A000u);
    ASSERT_TRUE(dashed && round && hatch && solid);
    HGDIOBJ oldPen = SelectObject(hdc, dashed);
    const POINT zig[] = {{100, 100}, {400, 300}, {700, 100}, {1000, 300}};
    EXPECT_TRUE(Polyline(hdc, zig, 4));
    SelectObject(hdc, round);
    EXPECT_TRUE(MoveToEx(hdc, 100, 500, nullptr));
    EXPECT_TRUE(LineTo(hdc, 1200, 700));
    HGDIOBJ oldBrush = SelectObject(hdc, hatch);
    EXPECT_TRUE(Rectangle(hdc, 200, 900, 900, 1500));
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
    EXPECT_NE(SelectClipRgn(hdc, nullptr), ERROR);
    // A world transform: rotated and scaled.
    EXPECT_EQ(SetGraphicsMode(hdc, GM_ADVANCED), GM_COMPATIBLE);
    const XFORM xf{0.8f, 0.6f, -0.6f, 0.8f, 2000.0f, 2600.0f};
    EXPECT_TRUE(SetWorldTransform(hdc, &xf));
    SelectObject(hdc, solid);
    EXPECT_TRUE(Rectangle(hdc, 0, 0, 500, 300));
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(dashed), static_cast<HGDIOBJ>(round), static_cast<HGDIOBJ>(hatch),
                      static_cast<HGDIOBJ>(solid), static_cast<HGDIOBJ>(a), static_cast<HGDIOBJ>(b),
                      static_cast<HGDIOBJ>(hole)})
      DeleteObject(o);
  }

  // The path calls the test driver received.
  std::vector<PathCall> DriverCalls() const {
    std::vector<PathCall> out;
    for (const std::string& line : Lines()) {
      PathCall c;
      if (line.rfind("ddi StrokePath ", 0) == 0) c.kind = 1;
      else if (line.rfind("ddi FillPath ", 0) == 0) c.kind = 2;
      else if (line.rfind("ddi StrokeAndFillPath ", 0) == 0) c.kind = 3;
      else continue;
      const size_t at = line.find(" path={"), end = line.find('}', at);
      if (at == std::string::npos || end == std::string::npos) continue;
      c.points = TracePoints(line.substr(at + 7, end - at - 7));
      c.clip = TraceClip(line);
      out.push_back(c);
    }
    return out;
  }

  // The journal's records 30 before the page summary.
  static std::vector<PathCall> JournalCalls(const Journal& j) {
    std::vector<PathCall> out;
    const ParseContext ctx{j.bytes, &j.bitmapSizes};
    // The page records end where the bitmap-size list begins.
    const uint64_t limit = j.trailer.bitmapListPos != 0 ? j.trailer.bitmapListPos : j.trailer.summaryPos;
    for (uint64_t pos = 0; pos < limit;) {
      Record r;
      ParseError err;
      if (!ParseRecord(ctx, pos, limit, r, &err)) {
        ADD_FAILURE() << "record at " << pos << ": " << err.rule;
        break;
      }
      if (r.type == JR_STROKEANDFILL) {
        PathCall c;
        c.kind = r.path.flags & (layout::kPathStroke | layout::kPathFill);
        c.clip = JournalClip(r.path.clip);
        std::vector<Subpath> subpaths;
        PathError perr;
        EXPECT_TRUE(DecodePath(r.path.path.data, subpaths, &perr)) << perr.what;
        for (const Subpath& s : subpaths)
          for (const PathPoint& p : s.points) c.points.emplace_back(p.x, p.y);
        out.push_back(c);
      }
      pos = r.end;
    }
    return out;
  }
};

TEST_F(RoadDifferentialTest, TheJournalHoldsThePathsTheDriverReceived) {
  std::vector<PathCall> driver;
  std::string path;
  const std::vector<uint8_t> file = PrintTwinThenRecord(kTwin, Draw, [&] { driver = DriverCalls(); }, &path);
  ASSERT_GE(driver.size(), 6u);
  ASSERT_FALSE(file.empty());
  Journal j;
  ParseError err;
  ASSERT_TRUE(OpenJournal(file, j, &err)) << err.rule;
  const std::vector<PathCall> recorded = JournalCalls(j);
  ASSERT_EQ(recorded.size(), driver.size());
  for (size_t i = 0; i < driver.size(); ++i) EXPECT_EQ(recorded[i], driver[i]) << "call " << i;
  std::filesystem::remove(path);
}

}  // namespace
