// The differential job's pens and brushes (road_differential.h): each path call the test driver
// received has, in the journal's record 30, the same mix, a record 17 with the line's joins, caps,
// dashes, mitre limit and its width in device units, and brush references (solid colours, or
// records 15 with the hatch's style and colours or the pattern's pixels) equal to the brushes the
// driver realised; each realisation is written once.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "finishing/journal/bitmap.h"
#include "tests/road/road_differential.h"

namespace {

using namespace velq::journal;
using velq::test::TraceField;

std::string Hex(uint32_t v, int digits = 6) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

// The trace's text of a small surface's bits: rows of hex bytes from the top when they are 32
// bytes or fewer, else the 64-bit FNV-1a hash of the rows.
std::string BitsText(const std::vector<uint8_t>& rowsTopDown, size_t rowBytes, size_t rows) {
  if (rowBytes * rows <= 32) {
    std::string out;
    for (size_t y = 0; y < rows; ++y) {
      if (y) out += "/";
      for (size_t i = 0; i < rowBytes; ++i) out += Hex(rowsTopDown[y * rowBytes + i], 2);
    }
    return out;
  }
  unsigned long long h = 1469598103934665603ull;
  for (uint8_t b : rowsTopDown) h = (h ^ b) * 1099511628211ull;
  char b[20];
  std::snprintf(b, sizeof b, "%016llx", h);
  return b;
}

unsigned BppOfFormat(int format) {
  static const unsigned kBpp[] = {0, 1, 4, 8, 16, 24, 32};
  return format >= 1 && format <= 6 ? kBpp[format] : 0;
}

// A brush of the trace in common terms: "solid:RRGGBB", "hatch:<style> 0=<colour> 1=<colour>"
// (the colours of pattern values 0 and 1) or "pattern <w>x<h> <bpp>bpp <bits>".
std::string TraceBrush(const std::string& field, const std::string& line, const std::string& name) {
  if (field.rfind("solid:", 0) == 0) return field;
  // A realisation's text runs on: "hatch:4 bits=... mask=... pal=[...]".
  const size_t at = line.find(" " + name + "=");
  const std::string rest = line.substr(at + name.size() + 2);
  const std::string bits = TraceField(" " + rest, "bits"), pal = TraceField(" " + rest, "pal");
  if (field.rfind("hatch:", 0) == 0) {
    std::istringstream in(pal.size() >= 2 ? pal.substr(1, pal.size() - 2) : "");
    std::string c0, c1;
    in >> c0 >> c1;
    return field + " 0=" + c0 + " 1=" + c1;
  }
  if (field.rfind("pattern:", 0) == 0) {
    int format = 0, w = 0, h = 0;
    char data[80] = {};
    std::sscanf(bits.c_str(), "fmt%d:%dx%d:%79s", &format, &w, &h, data);
    return "pattern " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(BppOfFormat(format)) +
           "bpp " + data + (pal == "trivial" ? "" : " pal=" + pal);
  }
  return field;
}

// The line attributes of the trace, with the width in device units: the world width truncated,
// its vertical vector through the stroke's transform, rounded.
std::string TracePen(const std::string& la, const std::string& xform, const std::string& brush) {
  const std::string body = la.size() >= 2 ? la.substr(1, la.size() - 2) : la;
  const std::string fields = " " + body;
  std::string style = TraceField(fields, "style");
  if (body.rfind("cos", 0) == 0) return "cos w=" + TraceField(fields, "w") + " style=" + style + " brush=" + brush;
  double m[6] = {1, 0, 0, 1, 0, 0};
  if (xform != "NULL") std::sscanf(xform.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
  const double w = std::trunc(std::stod(TraceField(fields, "w")));
  const long device = std::lround(std::hypot(m[2] * w, m[3] * w));
  // Dash entries truncated toward zero.
  std::istringstream in(style.size() >= 2 ? style.substr(1, style.size() - 2) : "");
  std::string dashes;
  for (double e; in >> e;) dashes += (dashes.empty() ? "" : " ") + std::to_string(static_cast<long>(std::trunc(e)));
  return "geo join=" + TraceField(fields, "join") + " cap=" + TraceField(fields, "cap") + " w=" +
         std::to_string(device) + " miter=" + std::to_string(static_cast<long>(std::trunc(std::stod(TraceField(fields, "miter"))))) +
         " style=[" + dashes + "] brush=" + brush;
}

// One path call: "stroke <pen> | fill <brush> | mix <mix>".
std::vector<std::string> DriverCalls(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const bool stroke = line.rfind("ddi StrokePath ", 0) == 0, fill = line.rfind("ddi FillPath ", 0) == 0,
               both = line.rfind("ddi StrokeAndFillPath ", 0) == 0;
    if (!stroke && !fill && !both) continue;
    std::string call;
    if (stroke || both) {
      const char* name = both ? "stroke" : "brush";
      call += "stroke " + TracePen(TraceField(line, "la"), TraceField(line, "xform"),
                                   TraceBrush(TraceField(line, name), line, name));
    }
    call += " | ";
    if (fill || both) call += "fill " + TraceBrush(TraceField(line, "brush"), line, "brush");
    const std::string mix = TraceField(line, "mix");
    call += " | mix " + (mix.size() > 2 ? mix.substr(2) : mix);
    out.push_back(call);
  }
  return out;
}

class JournalObjects {
 public:
  explicit JournalObjects(const std::vector<Record>& records) : at_(velq::test::ByPosition(records)) {}

  std::string Brush(uint32_t ref) const {
    if (ref & kSolidBrush) return "solid:" + Hex(ref & 0xFFFFFFu);
    const Record* r = Find(ref, JR_CREATEBRUSH);
    if (r == nullptr) return "no record 15 at " + std::to_string(ref);
    const velq::journal::Brush& b = r->brush;
    if (b.style == layout::kBrushHatch)
      return "hatch:" + std::to_string(b.hatchStyle) + " 0=" + Hex(b.background) + " 1=" + Hex(b.foreground);
    if (b.style != layout::kBrushPattern) return "brush style " + std::to_string(b.style);
    const Bitmap& bm = b.bitmap;
    const uint32_t rows = static_cast<uint32_t>(bm.height < 0 ? -bm.height : bm.height);
    std::vector<uint8_t> image;
    TileWalkResult res;
    if (!DecodeTiledImage(BitmapShape{static_cast<uint32_t>(bm.width), rows, bm.bpp}, bm.data, image, &res, 1 << 20))
      return "pattern that does not decode";
    const size_t stride = RowBytes(bm.bpp, static_cast<uint64_t>(bm.width));
    std::vector<uint8_t> topDown;
    for (uint32_t y = 0; y < rows; ++y) {
      const uint32_t stored = bm.height < 0 ? y : rows - 1 - y;
      topDown.insert(topDown.end(), image.begin() + static_cast<ptrdiff_t>(stride * stored),
                     image.begin() + static_cast<ptrdiff_t>(stride * (stored + 1)));
    }
    const Record* pal = Find(bm.paletteId, JR_DIBPALETTE);
    if (pal == nullptr) return "pattern without its record 29";
    // Direct pixels are blue first; the twin's 24-bit device surface holds its colours as RGB
    // values, red first.
    if (pal->palette.count == 0 && (bm.bpp == 24 || bm.bpp == 32))
      for (size_t at = 0; at + 2 < topDown.size(); at += bm.bpp / 8) std::swap(topDown[at], topDown[at + 2]);
    std::string out = "pattern " + std::to_string(bm.width) + "x" + std::to_string(rows) + " " +
                      std::to_string(bm.bpp) + "bpp " + BitsText(topDown, stride, rows);
    if (pal->palette.count != 0) {
      out += " pal=[";
      for (size_t i = 0; i + 3 < pal->palette.colours.size(); i += 4)
        out += (i ? " " : "") + Hex(pal->palette.colours[i] | pal->palette.colours[i + 1] << 8 |
                                    pal->palette.colours[i + 2] << 16);
      out += "]";
    }
    return out;
  }

  std::string Pen(uint32_t id) const {
    const Record* r = Find(id, JR_GEOMETRICPEN);
    if (r == nullptr) return "no record 17 at " + std::to_string(id);
    const velq::journal::Pen& p = r->pen;
    std::string entries;
    for (uint32_t i = 0; i < p.count; ++i)
      entries += (i ? " " : "") + std::to_string(static_cast<int32_t>(Le32(p.entries.data() + 4 * i)));
    if ((p.style & 0x10000) == 0)
      return "cos w=" + std::to_string(p.width) + " style=[" + entries + "] brush=" + Brush(p.brush);
    const char* join = (p.style & 0x1000) ? "bevel" : (p.style & 0x2000) ? "miter" : "round";
    const char* cap = (p.style & 0x100) ? "square" : (p.style & 0x200) ? "flat" : "round";
    return std::string("geo join=") + join + " cap=" + cap + " w=" + std::to_string(p.width) +
           " miter=" + std::to_string(p.mitre) + " style=[" + entries + "] brush=" + Brush(p.brush);
  }

 private:
  const Record* Find(uint64_t pos, uint8_t type) const {
    const auto it = at_.find(pos);
    return it != at_.end() && it->second->type == type ? it->second : nullptr;
  }
  std::map<uint64_t, const Record*> at_;
};

std::vector<std::string> JournalCalls(const std::vector<Record>& records) {
  const JournalObjects objects(records);
  std::vector<std::string> out;
  for (const Record& r : records) {
    if (r.type != JR_STROKEANDFILL) continue;
    const PathRecord& p = r.path;
    std::string call;
    if (p.flags & layout::kPathStroke) call += "stroke " + objects.Pen(p.penId);
    call += " | ";
    if (p.flags & layout::kPathFill) call += "fill " + objects.Brush(p.brush);
    call += " | mix " + Hex(p.mix, 4);
    out.push_back(call);
  }
  return out;
}

using velq::test::RoadDifferentialTest;

TEST_P(RoadDifferentialTest, TheJournalHoldsThePensAndBrushesTheDriverReceived) {
  std::vector<std::string> twin;
  ASSERT_TRUE(RunJob(&twin));
  const std::vector<std::string> driver = DriverCalls(twin);
  ASSERT_GE(driver.size(), 10u);
  const std::vector<Record> records = velq::test::PageRecords(j_);
  const std::vector<std::string> recorded = JournalCalls(records);
  ASSERT_EQ(recorded.size(), driver.size());
  for (size_t i = 0; i < driver.size(); ++i) EXPECT_EQ(recorded[i], driver[i]) << "call " << i;
  // Each realisation the driver was asked for is one record 15, however often it is used.
  size_t realised = 0, brushes = 0;
  for (const std::string& line : twin) realised += line.rfind("ddi RealizeBrush ", 0) == 0;
  for (const Record& r : records) brushes += r.type == JR_CREATEBRUSH;
  EXPECT_EQ(brushes, realised);
}

}  // namespace
