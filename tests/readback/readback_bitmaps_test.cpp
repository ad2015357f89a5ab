// Bitmaps read back: device-independent bitmaps at 1, 4, 8, 24 and 32 bits a pixel, whole, and
// partial blits from a source left edge that is not on a byte (x = 10 at 1 bit, x = 11 at 4 bits),
// top-down and bottom-up, stretched, and at their size with a raster operation. Each drawing is
// printed on the twin and recorded once on an upright page (the character substitution alone) and
// once 2-up, where the player turns the page. The pixels each played blit takes from its source
// are those the application's blit took, on the turned page turned with it.
#include <cstdio>
#include <sstream>
#include <tuple>

#include "platform/gdi/bitmaps.h"
#include "tests/readback/readback_fixture.h"

namespace {

using namespace velq::test;

constexpr int kW = 24, kH = 8;

// A DIB of kW x kH pixels at bpp, top-down or bottom-up, with a table of distinct colours for 8
// bits or fewer, its pixels without symmetry, so that a shifted, mirrored or wrongly turned copy
// differs. The player turns a bottom-up bitmap the other way round from a top-down one.
struct Dib {
  std::vector<uint8_t> info, bits;
  explicit Dib(int bpp, bool bottomUp = false) {
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    info.assign(sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(colours), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kW;
    h->biHeight = bottomUp ? kH : -kH;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bpp);
    for (int i = 0; i < colours; ++i) {
      uint8_t* q = info.data() + sizeof(BITMAPINFOHEADER) + 4 * i;
      q[0] = static_cast<uint8_t>(i * 37 + 20), q[1] = static_cast<uint8_t>(255 - i * 11),
      q[2] = static_cast<uint8_t>(i * 5 + 3);
    }
    const size_t stride = ((static_cast<size_t>(bpp) * kW + 31) / 32) * 4;
    bits.assign(stride * kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* row = bits.data() + stride * static_cast<size_t>(bottomUp ? kH - 1 - y : y);
        const unsigned v = static_cast<unsigned>(x * 7 + y * 13 + x * y + (x * x) / 3);
        if (bpp <= 8) {
          const unsigned idx = bpp == 1 ? (v % 5 < 2) : v % static_cast<unsigned>(colours);
          const int bit = x * bpp;
          row[bit / 8] |= static_cast<uint8_t>(idx << (8 - bpp - bit % 8));
        } else {
          const int n = bpp / 8;
          row[x * n] = static_cast<uint8_t>(v * 29), row[x * n + 1] = static_cast<uint8_t>(v * 7 + y),
          row[x * n + 2] = static_cast<uint8_t>(v * 13 + x);
        }
      }
  }
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Each depth whole, then the partial blits, top-down and bottom-up, one above the other, on the
// current page.
void ImagePage(HDC hdc, bool withRop) {
  int y = 200;
  for (int bpp : {1, 4, 8, 24, 32}) {
    const Dib d(bpp);
    EXPECT_EQ(StretchDIBits(hdc, 300, y, kW, kH, 0, 0, kW, kH, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), kH)
        << bpp;
    y += 100;
  }
  // Stretched to twice the size, and, with a raster operation, at the source's size.
  for (const int scale : withRop ? std::vector<int>{2, 1} : std::vector<int>{2})
    for (const auto& [bpp, left, bottomUp] : {std::tuple{1, 10, false}, std::tuple{4, 11, false},
                                             std::tuple{1, 10, true}, std::tuple{4, 11, true}}) {
      const Dib d(bpp, bottomUp);
      const int w = kW - left, h = kH - 2;
      EXPECT_NE(StretchDIBits(hdc, 300, y, scale * w, scale * h, left, 1, w, h, d.bits.data(), d.bmi(), DIB_RGB_COLORS,
                              scale == 1 ? NOTSRCCOPY : SRCCOPY),
                0)
          << bpp;
      y += 100;
    }
}

// The images on one page.
Drawing Images(bool withRop) {
  return [withRop](HDC hdc) {
    ASSERT_GT(StartJob(hdc), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    ImagePage(hdc, withRop);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  };
}

// A portrait page with a line, then the images on a landscape page: 2-up with the first page
// portrait, the player turns the landscape page into its cell.
Drawing ImagesOnALandscapePage(std::vector<BYTE> landscape) {
  return OnATurnedPage(std::move(landscape), [](HDC hdc) { ImagePage(hdc, false); });
}

using Grid = std::vector<std::vector<std::string>>;

// What one blit of the trace paints: its destination and the source pixels it takes, as the
// driver sees them through the translation (rows from the top).
struct Painted {
  long l = 0, t = 0, r = 0, b = 0;
  std::string rop = "0xCCCC";
  Grid pixels;
};

std::string Value(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

// The blits of the trace with a source, in call order.
std::vector<Painted> Blits(const std::vector<std::string>& lines) {
  std::vector<Painted> out;
  for (const std::string& line : lines) {
    const bool stretch = line.rfind("ddi StretchBlt ", 0) == 0;
    if (!stretch && line.rfind("ddi BitBlt ", 0) != 0 && line.rfind("ddi CopyBits ", 0) != 0) continue;
    const std::string px = Value(line, "px");
    if (px.empty() || px == "big") continue;
    Grid all;
    std::istringstream rows(px);
    for (std::string row; std::getline(rows, row, '/');) {
      all.emplace_back();
      std::istringstream cells(row);
      for (std::string cell; std::getline(cells, cell, ',');) all.back().push_back(cell);
    }
    Painted p;
    if (!Value(line, "rop4").empty()) p.rop = Value(line, "rop4");
    std::sscanf(Value(line, line.rfind("ddi BitBlt ", 0) == 0 ? "trg" : "dst").c_str(), "%ld,%ld,%ld,%ld", &p.l, &p.t,
                &p.r, &p.b);
    long sl = 0, st = 0, sr = 0, sb = 0;
    if (stretch) {
      std::sscanf(Value(line, "srcrect").c_str(), "%ld,%ld,%ld,%ld", &sl, &st, &sr, &sb);
    } else {
      std::sscanf(Value(line, "srcpt").c_str(), "%ld,%ld", &sl, &st);
      sr = sl + (p.r - p.l), sb = st + (p.b - p.t);
    }
    for (long y = st; y < sb; ++y) {
      p.pixels.emplace_back();
      for (long x = sl; x < sr; ++x)
        p.pixels.back().push_back(y >= 0 && y < static_cast<long>(all.size()) && x >= 0 &&
                                          x < static_cast<long>(all[static_cast<size_t>(y)].size())
                                      ? all[static_cast<size_t>(y)][static_cast<size_t>(x)]
                                      : "outside");
    }
    out.push_back(p);
  }
  return out;
}

// The grid turned by 90 degrees: clockwise (the top row becomes the right column) or not.
Grid Turned(const Grid& g, bool clockwise) {
  if (g.empty()) return g;
  const size_t h = g.size(), w = g[0].size();
  Grid out(w, std::vector<std::string>(h));
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      if (clockwise) out[x][h - 1 - y] = g[y][x];
      else out[w - 1 - x][y] = g[y][x];
    }
  return out;
}

std::string Text(const Grid& g) {
  std::string out;
  for (const auto& row : g) {
    for (const std::string& c : row) out += c + " ";
    out += "/ ";
  }
  return out;
}

// The recorded source bitmaps of the journal's blits: their width and the recorded source left.
std::vector<std::pair<int32_t, int32_t>> RecordedSources(const std::string& path) {
  std::vector<std::pair<int32_t, int32_t>> out;
  const std::vector<uint8_t> file = ReadbackTest::JournalBytes(path);
  velq::journal::Journal j;
  velq::journal::ParseError err;
  EXPECT_TRUE(velq::journal::OpenJournal(file, j, &err)) << err.rule;
  const velq::journal::ParseContext ctx{j.bytes, &j.bitmapSizes};
  const uint64_t limit = j.trailer.bitmapListPos != 0 ? j.trailer.bitmapListPos : j.trailer.summaryPos;
  for (uint64_t pos = 0; pos < limit;) {
    velq::journal::Record r;
    if (!velq::journal::ParseRecord(ctx, pos, limit, r, &err)) break;
    if (r.type == velq::journal::JR_STRETCHDIB && r.blit.hasSource) out.emplace_back(r.blit.source.width, r.blit.src[0]);
    pos = r.end;
  }
  return out;
}

TEST_F(ReadbackTest, PlayedBitmapsTakeTheApplicationsPixelsUprightAndTurned) {
  const std::vector<velq::print::Assignment> twoUp = {{"iMultiImage", "1"}};
  const struct {
    const char* name;
    bool withRop;
    Drawing draw;
    std::vector<velq::print::Assignment> options;
    bool turned;
  } cases[] = {
      {"an upright page", true, Images(true), {{"fEnableCharSubst", "1"}}, false},
      // A raster operation on a scaled page is drawn by the GDI layer through a copy of its own.
      {"a page turned 2-up", false, ImagesOnALandscapePage(OrientedDevmode(twoUp, "landscape")), twoUp, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Painted> twin = Blits(OnTwin(Images(c.withRop)));
    ASSERT_EQ(twin.size(), c.withRop ? 13u : 9u);
    const std::string journal = Record(c.draw, c.options);
    ASSERT_FALSE(journal.empty());
    // Whole bitmaps, then the partial ones from their aligned left edge: 1 bit from column 8,
    // 4 bits from column 10.
    const std::vector<std::pair<int32_t, int32_t>> sources = RecordedSources(journal);
    ASSERT_EQ(sources.size(), twin.size());
    for (size_t i = 5; i < sources.size(); ++i)
      EXPECT_EQ(sources[i], (i % 2 == 1 ? std::pair{kW - 8, 2} : std::pair{kW - 10, 1})) << "bitmap " << i;
    int32_t error = -1;
    const std::vector<Painted> played = Blits(PlayInProcess(journal, &error));
    EXPECT_EQ(error, 0) << playDebug_;
    ASSERT_EQ(played.size(), twin.size());
    // The page turns one way: the first blit shows which.
    const bool clockwise = c.turned && Turned(twin[0].pixels, true) == played[0].pixels;
    for (size_t i = 0; i < twin.size(); ++i) {
      const Grid want = c.turned ? Turned(twin[i].pixels, clockwise) : twin[i].pixels;
      EXPECT_EQ(Text(played[i].pixels), Text(want)) << "blit " << i;
      EXPECT_EQ(played[i].rop, twin[i].rop) << "blit " << i;
      if (!c.turned) {
        EXPECT_EQ(std::vector<long>({played[i].l, played[i].t, played[i].r, played[i].b}),
                  std::vector<long>({twin[i].l, twin[i].t, twin[i].r, twin[i].b}))
            << "blit " << i;
      }
    }
    std::filesystem::remove(journal);
  }
}

}  // namespace
