// Vector pages through the player program and the real family-A driver, judged by Ghostscript.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/gdi/gdi.h"
#include "tests/finishing/journal_fixtures.h"
#include "tests/player/real_driver_fixture.h"
#include "tests/support/ghostscript.h"
#include "tests/support/test_pages.h"

namespace {

using namespace velq::test;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";

class VectorPagesTest : public PlayerRealDriverTest {
 protected:
  void SetUp() override {
    PlayerRealDriverTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
    devmode_ = MarkedJobDevmode(kModel, "A4", true);
    ASSERT_FALSE(devmode_.empty());
    HDC ic = CreateICW(u"winspool", kModel, nullptr, reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    ASSERT_NE(ic, nullptr);
    dpi_ = GetDeviceCaps(ic, LOGPIXELSX);
    offsetX_ = GetDeviceCaps(ic, PHYSICALOFFSETX);
    offsetY_ = GetDeviceCaps(ic, PHYSICALOFFSETY);
    printableX_ = GetDeviceCaps(ic, HORZRES);
    printableY_ = GetDeviceCaps(ic, VERTRES);
    physicalY_ = GetDeviceCaps(ic, PHYSICALHEIGHT);
    DeleteDC(ic);
    ASSERT_GT(dpi_, 0);
  }
  JournalBuilder Builder(const std::string& out, const ByteVec* devmode = nullptr) const {
    JDocHead doc;
    doc.printer = kModel;
    doc.output = FromUtf8(out);
    doc.document = u"Vector pages";
    doc.devmode = devmode != nullptr ? *devmode : devmode_;
    JournalBuilder b;
    b.DocHead(doc);
    return b;
  }
  // Plays the journal through the program; the output's pages rendered in colour at dpi.
  std::vector<Raster> PlayAndRender(const ByteVec& bytes, const std::string& out, int dpi) {
    const std::string journal = *scratch_ / "job.jnl";
    EXPECT_TRUE(WriteFileBytes(journal, std::string(bytes.begin(), bytes.end())));
    EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
    const RenderResult r = RenderPostScript(ReadFileBytes(out), dpi, true);
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    return r.pages;
  }

  ByteVec devmode_;
  int dpi_ = 0, offsetX_ = 0, offsetY_ = 0, printableX_ = 0, printableY_ = 0, physicalY_ = 0;
};

JJobFinish Plain() { return PlainJobFinish(); }

bool Blue(const Raster& r, int x, int y) {
  return r.Channel(x, y, 2) > 200 && r.Channel(x, y, 0) < 60 && r.Channel(x, y, 1) < 60;
}

bool Red(const Raster& r, int x, int y) {
  return r.Channel(x, y, 0) > 200 && r.Channel(x, y, 1) < 60 && r.Channel(x, y, 2) < 60;
}

TEST_F(VectorPagesTest, FixtureF2FillsItsDeviceRectangleInRed) {
  const std::string out = *scratch_ / "f2.ps";
  JournalBuilder b = Builder(out);
  b.JobFinish(Plain());
  b.BeginPage();
  // Fixture F2's record 30: fill, R2_COPYPEN, no pen, solid red, alternate, no clip, the closed
  // rectangle 100..200 in whole device units.
  JPathRecord p;
  p.flags = 2;
  p.mix = 0x0D0D;
  p.brush = 0x800000FF;
  p.fillMode = 1;
  p.path.encoded = HexBytes("11 0b 1a 64 64 64 00 00 64 9c 00");
  b.Path(p);
  // A blue mark at the printable area's origin, device (0, 0) to (4, 4), to find it on the media.
  JPathRecord mark = p;
  mark.brush = 0x80FF0000;
  mark.path.encoded.reset();
  mark.path.subpaths = {{0x0B, {{0, 0}, {64, 0}, {64, 64}, {0, 64}}}};
  b.Path(mark);
  b.EndPage();
  const std::vector<Raster> pages = PlayAndRender(b.Build(), out, dpi_);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& page = pages[0];
  // The printable area's origin on the media: the device's offset, moved down by less than a pixel
  // when the media's height in whole points exceeds the paper's.
  int ox = -1, oy = -1;
  for (int y = 0; y < page.height && ox < 0; ++y)
    for (int x = 0; x < page.width && ox < 0; ++x)
      if (Blue(page, x, y)) ox = x, oy = y;
  EXPECT_EQ(ox, offsetX_);
  EXPECT_GE(oy, offsetY_);
  EXPECT_LE(oy, offsetY_ + (page.height - physicalY_ - 1));
  const int x0 = ox + 100, y0 = oy + 100;
  // Red inside, along each edge; not red one pixel outside.
  for (int i = 0; i < 100; i += 11) {
    EXPECT_TRUE(Red(page, x0 + i, y0)) << i;
    EXPECT_TRUE(Red(page, x0 + i, y0 + 99)) << i;
    EXPECT_TRUE(Red(page, x0, y0 + i)) << i;
    EXPECT_TRUE(Red(page, x0 + 99, y0 + i)) << i;
    EXPECT_FALSE(Red(page, x0 + i, y0 - 1)) << i;
    EXPECT_FALSE(Red(page, x0 + i, y0 + 100)) << i;
    EXPECT_FALSE(Red(page, x0 - 1, y0 + i)) << i;
    EXPECT_FALSE(Red(page, x0 + 100, y0 + i)) << i;
  }
  long red = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) red += Red(page, x, y) ? 1 : 0;
  EXPECT_EQ(red, 100 * 100);
}

// How the pages of a sheet follow each other, in the frame in which the pages stand upright.
enum class Order { Rows, RowsRightToLeft, Columns, ColumnsFromBottom };

struct Layout {
  std::string name;
  JJobFinish jf;
  int pages;
  std::vector<std::vector<int>> sheets;  // the pages of each side, in reading order
  Order order = Order::Rows;
  bool landscape = false;  // the sheet turns for its cells
};

JJobFinish NUp(uint16_t columns, uint16_t rows, uint16_t kind, bool rightToLeft) {
  JJobFinish jf;
  jf.wNupColumns = columns;
  jf.wNupRows = rows;
  jf.wPageLayoutKind = kind;
  jf.wJobFinishFlags = static_cast<uint16_t>(0x240 | (rightToLeft ? 0x20 : 0));
  return jf;
}

// The pages of one sheet in reading order: sorted by rows (or columns) of the pages' own frame.
std::vector<int> ReadingOrder(std::vector<FoundPage> found, Order order) {
  if (found.empty()) return {};
  const FoundPage& f = found.front();
  auto along = [&](const FoundPage& p) { return p.cx() * f.rightX + p.cy() * f.rightY; };
  auto across = [&](const FoundPage& p) { return p.cx() * f.downX + p.cy() * f.downY; };
  const double rowTol = std::abs(f.width() * f.downX + f.height() * f.downY) / 2.0;
  const double colTol = std::abs(f.width() * f.rightX + f.height() * f.rightY) / 2.0;
  std::sort(found.begin(), found.end(), [&](const FoundPage& a, const FoundPage& b) {
    switch (order) {
      case Order::Rows:
      case Order::RowsRightToLeft: {
        if (std::abs(across(a) - across(b)) > rowTol) return across(a) < across(b);
        return order == Order::Rows ? along(a) < along(b) : along(a) > along(b);
      }
      case Order::Columns:
      case Order::ColumnsFromBottom:
      default:
        if (std::abs(along(a) - along(b)) > colTol) return along(a) < along(b);
        return order == Order::Columns ? across(a) < across(b) : across(a) > across(b);
    }
  });
  std::vector<int> out;
  for (const FoundPage& p : found) out.push_back(p.page);
  return out;
}

std::vector<Layout> NUpLayouts() {
  std::vector<Layout> out;
  // The sheet turns when a cell of the portrait paper is wider than high: on A4 (595 x 842 points)
  // one column of two rows gives cells of 595 x 421, two columns of three rows 297 x 280 and of four
  // rows 297 x 210. Those three are the family-A driver's 2-, 6- and 8-up; the others stay upright.
  const struct {
    uint16_t columns, rows;
    bool landscape;
  } grids[] = {{2, 1, false}, {2, 2, false}, {3, 2, false}, {4, 2, false}, {3, 3, false},
               {4, 4, false}, {1, 2, true},  {2, 3, true},  {2, 4, true}};
  for (const auto& g : grids) {
    const int n = g.columns * g.rows;
    std::vector<int> sheet;
    for (int i = 1; i <= n; ++i) sheet.push_back(i);
    const struct {
      uint16_t kind;
      bool rtl;
      Order order;
      const char* name;
    } kinds[] = {{1, false, Order::Rows, "rows"},
                 {2, false, Order::Columns, "columns"},
                 {3, false, Order::ColumnsFromBottom, "columns from the bottom"},
                 {1, true, Order::RowsRightToLeft, "rows right to left"}};
    for (const auto& k : kinds)
      out.push_back({std::to_string(g.columns) + " x " + std::to_string(g.rows) + " up, " + k.name,
                     NUp(g.columns, g.rows, k.kind, k.rtl), n, {sheet}, k.order, g.landscape});
  }
  return out;
}

TEST_F(VectorPagesTest, TestPagesLandWhereEachNUpLayoutPutsThem) {
  constexpr int kDpi = 72;
  for (const Layout& layout : NUpLayouts()) {
    SCOPED_TRACE(layout.name);
    const std::string out = *scratch_ / "layout.ps";
    JournalBuilder b = Builder(out);
    b.JobFinish(layout.jf);
    for (int page = 1; page <= layout.pages; ++page) AddTestPage(b, page, printableX_, printableY_);
    const std::vector<Raster> sheets = PlayAndRender(b.Build(), out, kDpi);
    ASSERT_EQ(sheets.size(), layout.sheets.size());
    for (size_t s = 0; s < sheets.size(); ++s) {
      SCOPED_TRACE("side " + std::to_string(s + 1));
      const std::vector<FoundPage> found = FindTestPages(sheets[s]);
      ASSERT_EQ(found.size(), layout.sheets[s].size());
      // Ghostscript shows a landscape sheet turned on its portrait media: the pages' right then
      // points up or down the raster.
      EXPECT_EQ(found[0].rightX == 0, layout.landscape);
      for (const FoundPage& p : found) {
        EXPECT_TRUE(p.markers) << "page " << p.page;
        // Every cell of the side is as large as the others and faces the same way.
        EXPECT_NEAR(p.width(), found[0].width(), 3) << "page " << p.page;
        EXPECT_NEAR(p.height(), found[0].height(), 3) << "page " << p.page;
        EXPECT_EQ(std::make_pair(p.rightX, p.rightY), std::make_pair(found[0].rightX, found[0].rightY));
      }
      // The cells share the side: n of them cover most of it and none overlaps another.
      long area = 0;
      for (const FoundPage& p : found) area += static_cast<long>(p.width()) * p.height();
      EXPECT_GT(area, static_cast<long>(sheets[s].width) * sheets[s].height / 3);
      for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = i + 1; j < found.size(); ++j)
          EXPECT_TRUE(found[i].right <= found[j].left || found[j].right <= found[i].left ||
                      found[i].bottom <= found[j].top || found[j].bottom <= found[i].top)
              << found[i].page << " and " << found[j].page;
      EXPECT_EQ(ReadingOrder(found, layout.order), layout.sheets[s]);
    }
  }
}

JJobFinish Scaled(uint16_t type, uint16_t percent, uint16_t position) {
  JJobFinish jf = Plain();
  jf.wLayoutType = type;
  jf.wScalePercent = percent;
  jf.wPosition = position;
  jf.wJobFinishFlags = 0x200;
  return jf;
}

// One page a side: where the plain page lands, and a layout's page against it.
TEST_F(VectorPagesTest, TestPagesLandWhereScaleFitPosterReverseAndBookletsPutThem) {
  constexpr int kDpi = 72;
  auto play = [&](const JJobFinish& jf, int pages, const ByteVec* devmode = nullptr, uint16_t entryPaper = 9) {
    const std::string out = *scratch_ / "single.ps";
    JournalBuilder b = Builder(out, devmode);
    b.JobFinish(jf);
    for (int page = 1; page <= pages; ++page) AddTestPage(b, page, printableX_, printableY_, entryPaper);
    return PlayAndRender(b.Build(), out, kDpi);
  };
  // The plain page: its place is the printable area.
  const std::vector<Raster> plain = play(Plain(), 1);
  ASSERT_EQ(plain.size(), 1u);
  const std::vector<FoundPage> full = FindTestPages(plain[0]);
  ASSERT_EQ(full.size(), 1u);
  const FoundPage f = full[0];
  EXPECT_TRUE(f.markers);
  EXPECT_EQ(std::make_pair(f.rightX, f.downY), std::make_pair(1, 1));  // upright
  EXPECT_NEAR(f.width(), printableX_ * kDpi / dpi_, 2);
  EXPECT_NEAR(f.height(), printableY_ * kDpi / dpi_, 2);

  {
    SCOPED_TRACE("reverse order");
    JJobFinish jf = Plain();
    jf.wPageOrder = 3;
    const std::vector<Raster> sides = play(jf, 3);
    ASSERT_EQ(sides.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      const std::vector<FoundPage> found = FindTestPages(sides[static_cast<size_t>(s)]);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].page, 3 - s);
      EXPECT_TRUE(found[0].markers);
    }
  }
  // Scale 50 % in the nine positions: half the size, at the side's left, centre or right, and top,
  // centre or bottom.
  for (uint16_t h : {1, 4, 2})
    for (uint16_t v : {1, 2, 4}) {
      SCOPED_TRACE("scale 50 %, position 0x" + std::to_string(v) + std::to_string(h));
      const std::vector<Raster> sides = play(Scaled(5, 50, static_cast<uint16_t>(v << 4 | h)), 1);
      ASSERT_EQ(sides.size(), 1u);
      const std::vector<FoundPage> found = FindTestPages(sides[0]);
      ASSERT_EQ(found.size(), 1u);
      const FoundPage& p = found[0];
      EXPECT_TRUE(p.markers);
      EXPECT_NEAR(p.width(), f.width() / 2.0, 2);
      EXPECT_NEAR(p.height(), f.height() / 2.0, 2);
      const double x = h == 1 ? p.left - f.left : h == 2 ? p.right - f.right : p.cx() - f.cx();
      const double y = v == 1 ? p.top - f.top : v == 4 ? p.bottom - f.bottom : p.cy() - f.cy();
      EXPECT_NEAR(x, 0, 2);
      EXPECT_NEAR(y, 0, 2);
    }
  {
    SCOPED_TRACE("fit");
    const std::vector<Raster> sides = play(Scaled(2, 100, 0x11), 1);
    ASSERT_EQ(sides.size(), 1u);
    const std::vector<FoundPage> found = FindTestPages(sides[0]);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].markers);
    // The same paper: the page fills the printable area as the plain one does.
    EXPECT_NEAR(found[0].width(), f.width(), 2);
    EXPECT_NEAR(found[0].height(), f.height(), 2);
  }
  {
    SCOPED_TRACE("poster 200 %");
    const std::vector<Raster> sides = play(Scaled(6, 200, 0x11), 1);
    ASSERT_EQ(sides.size(), 4u);
    // Four tiles, each a quarter of the page filling its side; the large marker on the first tile,
    // at its top left, the small one on the second, at its top right.
    for (size_t s = 0; s < 4; ++s) {
      SCOPED_TRACE("tile " + std::to_string(s + 1));
      const std::vector<FoundPage> found = FindTestPages(sides[s]);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].page, 1);
      EXPECT_GT(found[0].width(), f.width() * 9 / 10);
      EXPECT_GT(found[0].height(), f.height() * 9 / 10);
      const long corner = sides[s].CountDark(found[0].left, found[0].top, found[0].left + 8, found[0].top + 8, 60);
      const long other = sides[s].CountDark(found[0].right - 8, found[0].top, found[0].right, found[0].top + 8, 60);
      EXPECT_EQ(corner > 48, s == 0);
      EXPECT_EQ(other > 48, s == 1);
      EXPECT_EQ(sides[s].CountDark(60) > 0, s < 2);
    }
  }
  // A scaled booklet of four pages on the pages' own paper: the front shows pages 4 and 1, the back
  // 2 and 3.
  {
    SCOPED_TRACE("scaled booklet");
    JJobFinish jf = Plain();
    jf.wBooklet = 1;
    jf.wLayoutType = 4;
    jf.wJobFinishFlags = 0x200;
    const std::vector<Raster> sides = play(jf, 4);
    ASSERT_EQ(sides.size(), 2u);
    const std::vector<std::vector<int>> want = {{4, 1}, {2, 3}};
    for (size_t s = 0; s < 2; ++s) {
      SCOPED_TRACE("side " + std::to_string(s + 1));
      const std::vector<FoundPage> found = FindTestPages(sides[s]);
      ASSERT_EQ(found.size(), 2u);
      for (const FoundPage& p : found) EXPECT_TRUE(p.markers) << p.page;
      EXPECT_EQ(ReadingOrder(found, Order::Rows), want[s]);
      EXPECT_NEAR(found[0].width(), found[1].width(), 3);
      EXPECT_NEAR(found[0].height(), found[1].height(), 3);
    }
  }
  // A plain booklet of four A4 pages: the page entries name the sheet's paper (A3, as the recorder
  // writes a booklet paper there), each page keeps its own A4 DEVMODE and prints at full size, the
  // two against the fold of the landscape A3 sheet.
  {
    SCOPED_TRACE("booklet");
    JJobFinish jf = Plain();
    jf.wBooklet = 1;
    const std::vector<Raster> sides = play(jf, 4, nullptr, 8);
    ASSERT_EQ(sides.size(), 2u);
    const std::vector<std::vector<int>> want = {{4, 1}, {2, 3}};
    for (size_t s = 0; s < 2; ++s) {
      SCOPED_TRACE("side " + std::to_string(s + 1));
      const Raster& sheet = sides[s];
      // A3 media, the landscape sheet shown turned on it.
      EXPECT_NEAR(sheet.width, 842, 1);
      EXPECT_NEAR(sheet.height, 1191, 1);
      const std::vector<FoundPage> found = FindTestPages(sheet);
      ASSERT_EQ(found.size(), 2u);
      for (const FoundPage& p : found) {
        EXPECT_TRUE(p.markers) << p.page;
        EXPECT_EQ(p.rightX, 0) << p.page;
        EXPECT_NEAR(p.width(), f.height(), 2) << p.page;
        EXPECT_NEAR(p.height(), f.width(), 2) << p.page;
      }
      EXPECT_EQ(ReadingOrder(found, Order::Rows), want[s]);
      // The fold runs across the middle of the media, between the two pages, which sit as far from
      // it on either side.
      const FoundPage& a = found[0].top < found[1].top ? found[0] : found[1];
      const FoundPage& b = found[0].top < found[1].top ? found[1] : found[0];
      EXPECT_LT(a.bottom, sheet.height / 2);
      EXPECT_GT(b.top, sheet.height / 2);
      EXPECT_NEAR(sheet.height / 2.0 - a.bottom, b.top - sheet.height / 2.0, 2);
    }
  }
  {
    SCOPED_TRACE("duplex, three pages");
    const ByteVec duplex = MarkedJobDevmode(kModel, "A4", true, "long");
    const std::vector<Raster> sides = play(Plain(), 3, &duplex);
    ASSERT_EQ(sides.size(), 4u);
    for (size_t s = 0; s < 4; ++s) {
      const std::vector<FoundPage> found = FindTestPages(sides[s]);
      ASSERT_EQ(found.size(), s < 3 ? 1u : 0u) << "side " << s + 1;
      if (s < 3) {
        EXPECT_EQ(found[0].page, static_cast<int>(s) + 1);
      }
    }
  }
}

}  // namespace
