// The differential job's text (road_differential.h): each text call the test driver received,
// in a TrueType face and in device fonts, is a record 20 of the journal with the same characters,
// the same glyph positions (its first origin and its advances along the baseline), the same
// colour, and a record 11 of the same font: its face, whether it is a device font, and its
// transform.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tests/road/road_differential.h"

namespace {

using namespace velq::journal;
using velq::test::TraceField;

// A text call in common terms: the font, the characters, the first origin and each glyph's
// distance from it along the baseline, and the colour.
struct TextCall {
  std::string font;  // "TT <face>" or "DEV <face>"
  std::string chars;
  int32_t x = 0, y = 0;
  std::vector<int64_t> distances;
  std::string colour;
  std::vector<double> xform;  // m11, m12, m21, m22
  bool operator==(const TextCall& o) const {
    if (font != o.font || chars != o.chars || x != o.x || y != o.y || distances != o.distances || colour != o.colour ||
        xform.size() != o.xform.size())
      return false;
    for (size_t i = 0; i < xform.size(); ++i)
      if (std::fabs(xform[i] - o.xform[i]) > 1e-3 * std::max(1.0, std::fabs(xform[i]))) return false;
    return true;
  }
};
std::ostream& operator<<(std::ostream& os, const TextCall& c) {
  os << c.font << " \"" << c.chars << "\" at " << c.x << "," << c.y << " colour " << c.colour << " distances";
  for (int64_t d : c.distances) os << " " << d;
  os << " xform";
  for (double m : c.xform) os << " " << m;
  return os;
}

// The text calls of the trace: the glyph origins reduced to the rounded-up lengths of their
// vectors from the first one.
std::vector<TextCall> DriverCalls(const std::vector<std::string>& lines) {
  std::vector<TextCall> out;
  for (const std::string& line : lines) {
    if (line.rfind("ddi TextOut ", 0) != 0) continue;
    TextCall c;
    std::string face = TraceField(line, "face");
    for (char& ch : face)
      if (ch == '_') ch = ' ';
    c.font = TraceField(line, "font") + " " + face;
    const std::string text = TraceField(line, "text");
    c.chars = text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
    const std::string fore = TraceField(line, "fore");
    c.colour = fore.rfind("solid:", 0) == 0 ? fore.substr(6) : fore;
    std::vector<std::pair<long, long>> origins;
    std::string pos = TraceField(line, "pos");
    std::istringstream in(pos.size() >= 2 ? pos.substr(1, pos.size() - 2) : "");
    for (std::string item; in >> item;) {
      unsigned hg = 0;
      long x = 0, y = 0;
      if (std::sscanf(item.c_str(), "%u@%ld,%ld", &hg, &x, &y) == 3) origins.emplace_back(x, y);
    }
    if (origins.empty()) continue;
    c.x = static_cast<int32_t>(origins[0].first);
    c.y = static_cast<int32_t>(origins[0].second);
    for (const auto& [x, y] : origins)
      c.distances.push_back(static_cast<int64_t>(
          std::ceil(std::hypot(double(x - origins[0].first), double(y - origins[0].second)) - 1e-9)));
    c.xform.assign(4, 0);
    std::sscanf(TraceField(line, "xform").c_str(), "[%lf,%lf,%lf,%lf]", &c.xform[0], &c.xform[1], &c.xform[2],
                &c.xform[3]);
    out.push_back(c);
  }
  return out;
}

float FloatAt(Bytes b, size_t at) {
  float f = 0;
  if (at + 4 <= b.size()) std::memcpy(&f, b.data() + at, 4);
  return f;
}

// The records 20 of the journal with their records 11; the distances are the running sums of the
// advances (the last entry, 1 or -1, only marks the direction).
std::vector<TextCall> JournalCalls(const std::vector<Record>& records) {
  const auto at = velq::test::ByPosition(records);
  std::vector<TextCall> out;
  for (const Record& r : records) {
    if (r.type != JR_EXTTEXTOUT) continue;
    const Text& t = r.text;
    TextCall c;
    const auto font = at.find(t.fontId);
    if (font == at.end() || font->second->type != JR_FONT) {
      ADD_FAILURE() << "text at " << r.pos << " names no record 11: " << t.fontId;
      continue;
    }
    const Font& f = font->second->font;
    std::string face;
    for (size_t i = 0; i + 1 < f.face.size(); i += 2) face += static_cast<char>(f.face[i]);
    c.font = std::string(f.deviceFont ? "DEV " : "TT ") + face;
    for (size_t i = 0; i + 1 < t.chars.size(); i += 2) c.chars += static_cast<char>(t.chars[i]);
    c.x = t.x;
    c.y = t.y;
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", t.foreground);
    c.colour = colour;
    int64_t d = 0;
    for (uint32_t i = 0; i < t.count && 4 * (i + 1) <= t.advances.size(); ++i) {
      c.distances.push_back(d < 0 ? -d : d);
      d += static_cast<int32_t>(Le32(t.advances.data() + 4 * i));
    }
    const Bytes head = font->second->header;
    constexpr size_t kTransform = OffsetOf(layout::kFontHeader, "eM11");
    for (size_t i = 0; i < 4; ++i) c.xform.push_back(FloatAt(head, kTransform + 4 * i));
    out.push_back(c);
  }
  return out;
}

using velq::test::RoadDifferentialTest;

TEST_P(RoadDifferentialTest, TheJournalHoldsTheTextTheDriverReceived) {
  std::vector<std::string> twin;
  ASSERT_TRUE(RunJob(&twin));
  const std::vector<TextCall> driver = DriverCalls(twin);
  ASSERT_EQ(driver.size(), 5u);
  // The job's text reached the twin in a TrueType face and in its device fonts, the last call
  // along a turned baseline.
  EXPECT_EQ(driver[0].font, "TT DejaVu Sans");
  EXPECT_EQ(driver[2].font, "DEV Courier");
  EXPECT_EQ(driver[3].font, "DEV Helvetica");
  EXPECT_EQ(driver[4].font, "TT DejaVu Sans");
  EXPECT_NE(driver[4].xform[1], 0.0);
  const std::vector<TextCall> recorded = JournalCalls(velq::test::PageRecords(j_));
  ASSERT_EQ(recorded.size(), driver.size());
  for (size_t i = 0; i < driver.size(); ++i) EXPECT_EQ(recorded[i], driver[i]) << "call " << i;
}

}  // namespace
