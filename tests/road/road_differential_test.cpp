// The differential job (road_differential.h): the paths and clips of the journal's records 30,
// decoded with the format library, equal those of the path calls the test driver received, call
// by call.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "finishing/journal/path.h"
#include "tests/road/road_differential.h"

namespace {

using namespace velq::journal;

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

// The path calls the test driver received, and the journal's records 30.
struct PathCalls {
  // The path calls the test driver received.
  static std::vector<PathCall> Driver(const std::vector<std::string>& lines) {
    std::vector<PathCall> out;
    for (const std::string& line : lines) {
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
  static std::vector<PathCall> Journal(const std::vector<Record>& records) {
    std::vector<PathCall> out;
    for (const Record& r : records) {
      if (r.type != JR_STROKEANDFILL) continue;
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
    return out;
  }
};

using velq::test::RoadDifferentialTest;

TEST_P(RoadDifferentialTest, TheJournalHoldsThePathsTheDriverReceived) {
  std::vector<std::string> twin;
  ASSERT_TRUE(RunJob(&twin));
  const std::vector<PathCall> driver = PathCalls::Driver(twin);
  ASSERT_GE(driver.size(), 10u);
  const std::vector<PathCall> recorded = PathCalls::Journal(velq::test::PageRecords(j_));
  ASSERT_EQ(recorded.size(), driver.size());
  for (size_t i = 0; i < driver.size(); ++i) EXPECT_EQ(recorded[i], driver[i]) << "call " << i;
}

INSTANTIATE_TEST_SUITE_P(Ui, RoadDifferentialTest, ::testing::Bool(), velq::test::UiName);

}  // namespace
