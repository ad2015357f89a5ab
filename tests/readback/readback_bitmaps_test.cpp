// Bitmaps read back: device-independent bitmaps at 1, 4, 8, 24 and 32 bits a pixel, whole and
// from a source left edge that is not on a byte (x = 10 at 1 bit, x = 11 at 4 bits), printed on the
// twin and recorded once on an upright page (the character substitution alone) and once 2-up,
// where the player turns the page. The pixels each played blit takes from its source are those
// the application's blit took, on the turned page turned with it.
#include <cstdio>
#include <sstream>

#include "platform/gdi/bitmaps.h"
#include "tests/readback/readback_fixture.h"

namespace {

using namespace velq::test;

constexpr int kW = 24, kH = 8;

// A top-down DIB of kW x kH pixels at bpp with a table of distinct colours for 8 bits or fewer,
// its pixels without symmetry, so that a shifted, mirrored or wrongly turned copy differs.
struct Dib {
  std::vector<uint8_t> info, bits;
  explicit Dib(int bpp) {
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    info.assign(sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(colours), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kW;
    h->biHeight = -kH;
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
        uint8_t* row = bits.data() + stride * y;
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

// Each depth whole, then the two partial blits, one above the other, on the current page.
void ImagePage(HDC hdc) {
  int y = 200;
  for (int bpp : {1, 4, 8, 24, 32}) {
    const Dib d(bpp);
    EXPECT_EQ(StretchDIBits(hdc, 300, y, kW, kH, 0, 0, kW, kH, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), kH)
        << bpp;
    y += 100;
  }
  for (const auto& [bpp, left] : {std::pair{1, 10}, std::pair{4, 11}}) {
    const Dib d(bpp);
    EXPECT_NE(StretchDIBits(hdc, 300, y, kW - left, kH - 2, left, 1, kW - left, kH - 2, d.bits.data(), d.bmi(),
                            DIB_RGB_COLORS, SRCCOPY),
              0)
        << bpp;
    y += 100;
  }
}

void Images(HDC hdc) {
  ASSERT_GT(StartJob(hdc), 0) << GetLastError();
  ASSERT_GT(StartPage(hdc), 0);
  ImagePage(hdc);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
}

// A portrait page with a line, then the images on a landscape page: 2-up with the first page
// portrait, the player turns the landscape page into its cell.
Drawing ImagesOnALandscapePage(std::vector<BYTE> landscape) {
  return [landscape](HDC hdc) {
    ASSERT_GT(StartJob(hdc), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    EXPECT_TRUE(MoveToEx(hdc, 100, 100, nullptr));
    EXPECT_TRUE(LineTo(hdc, 900, 700));
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(landscape.data())), hdc) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    ImagePage(hdc);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  };
}

using Grid = std::vector<std::vector<std::string>>;

// What one blit of the trace paints: its destination and the source pixels it takes, as the
// driver sees them through the translation (rows from the top).
struct Painted {
  long l = 0, t = 0, r = 0, b = 0;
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

TEST_F(ReadbackTest, PlayedBitmapsTakeTheApplicationsPixelsUprightAndTurned) {
  const std::vector<velq::print::Assignment> twoUp = {{"iMultiImage", "1"}};
  const struct {
    const char* name;
    Drawing draw;
    std::vector<velq::print::Assignment> options;
    bool turned;
  } cases[] = {
      {"an upright page", Images, {{"fEnableCharSubst", "1"}}, false},
      {"a page turned 2-up", ImagesOnALandscapePage(OrientedDevmode(twoUp, "landscape")), twoUp, true},
  };
  const std::vector<Painted> twin = Blits(OnTwin(Images));
  ASSERT_EQ(twin.size(), 7u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string journal = Record(c.draw, c.options);
    ASSERT_FALSE(journal.empty());
    int32_t error = -1;
    const std::vector<Painted> played = Blits(PlayInProcess(journal, &error));
    EXPECT_EQ(error, 0) << playDebug_;
    ASSERT_EQ(played.size(), twin.size());
    // The page turns one way: the first blit shows which.
    const bool clockwise = c.turned && Turned(twin[0].pixels, true) == played[0].pixels;
    for (size_t i = 0; i < twin.size(); ++i) {
      const Grid want = c.turned ? Turned(twin[i].pixels, clockwise) : twin[i].pixels;
      EXPECT_EQ(Text(played[i].pixels), Text(want)) << "blit " << i;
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
