// Images through the road: device-independent bitmaps at 1, 4, 8, 24 and 32 bits a pixel, drawn
// once on the twin trace printer and once recorded (through either printer interface DLL); the journal's source bitmaps, decoded with the
// format library and their palettes, hold the pixels that the trace driver received.
#include <cstdio>
#include <map>
#include <filesystem>
#include <sstream>

#include "finishing/journal/bitmap.h"
#include "platform/gdi/bitmaps.h"
#include "tests/road/road_fixture.h"

namespace {

using velq::test::RoadDc;
using namespace velq::journal;

constexpr char16_t kTwin[] = u"Trace Image Twin";
constexpr int kW = 8, kH = 4;

// A DIB of kW x kH pixels at bpp, top-down, with a palette of distinct colours for 8 bits or
// fewer.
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
      q[0] = static_cast<uint8_t>(i * 37), q[1] = static_cast<uint8_t>(255 - i * 11), q[2] = static_cast<uint8_t>(i * 5 + 3);
    }
    const size_t stride = ((static_cast<size_t>(bpp) * kW + 31) / 32) * 4;
    bits.assign(stride * kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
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

class RoadImageTest : public velq::test::WithEitherUi<velq::test::RoadTest> {
 protected:
  void SetUp() override {
    WithEitherUi<velq::test::RoadTest>::SetUp();
    if (HasFatalFailure()) return;
    InstallTraceTwin(kTwin);
  }
  static void Draw(HDC hdc) {
    ASSERT_GT(StartDoc(hdc), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    int x = 100;
    for (int bpp : {1, 4, 8, 24, 32}) {
      const Dib d(bpp);
      EXPECT_EQ(StretchDIBits(hdc, x, 200, kW, kH, 0, 0, kW, kH, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), kH)
          << bpp;
      x += 100;
    }
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  }
};

// The pixel lists of the trace's blit lines, in call order ("RRGGBB" words as the trace writes
// them, rows from the top).
std::vector<std::string> TracePixels(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.rfind("ddi BitBlt ", 0) != 0 && l.rfind("ddi CopyBits ", 0) != 0 && l.rfind("ddi StretchBlt ", 0) != 0)
      continue;
    const size_t at = l.find(" px=");
    if (at == std::string::npos) continue;
    const size_t end = l.find(' ', at + 4);
    out.push_back(l.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4));
  }
  return out;
}

// The pixels of a recorded source bitmap in the trace's words: palette entries and direct pixels
// are blue, green, red bytes, written as the trace's colour 0x00BBGGRR.
std::string JournalPixels(const Bitmap& b, const std::map<uint32_t, Palette>& palettes) {
  const uint32_t rows = static_cast<uint32_t>(b.height < 0 ? -b.height : b.height);
  std::vector<uint8_t> image;
  TileWalkResult res;
  EXPECT_TRUE(DecodeTiledImage(BitmapShape{static_cast<uint32_t>(b.width), rows, b.bpp}, b.data, image, &res, 1 << 20));
  const uint64_t stride = RowBytes(b.bpp, static_cast<uint64_t>(b.width));
  if (image.size() < stride * rows) return "short";
  const auto pal = palettes.find(b.paletteId);
  auto word = [](const uint8_t* p) {
    char w[8];
    std::snprintf(w, sizeof w, "%02X%02X%02X", p[0], p[1], p[2]);
    return std::string(w);
  };
  std::string out;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t stored = b.height < 0 ? r : rows - 1 - r;  // from the top
    const uint8_t* row = image.data() + stride * stored;
    if (r) out += "/";
    for (int32_t x = 0; x < b.width; ++x) {
      if (x) out += ",";
      if (b.bpp <= 8) {
        const unsigned bit = static_cast<unsigned>(x) * b.bpp;
        const unsigned idx = (row[bit / 8] >> (8 - b.bpp - bit % 8)) & ((1u << b.bpp) - 1);
        if (pal == palettes.end() || (idx + 1) * 4 > pal->second.colours.size()) return "no palette entry";
        out += word(pal->second.colours.data() + idx * 4);
      } else {
        out += word(row + static_cast<size_t>(x) * (b.bpp / 8));
      }
    }
  }
  return out;
}

TEST_P(RoadImageTest, RecordedBitmapsHoldThePixelsTheDriverReceived) {
  setenv("VELQ_GDI_SCRIPT", "drv.pixels=1", 1);
  std::vector<std::string> driver;
  std::string path;
  const std::vector<uint8_t> file = PrintTwinThenRecord(kTwin, Draw, [&] { driver = TracePixels(Lines()); }, &path);
  ASSERT_EQ(driver.size(), 5u);
  ASSERT_FALSE(file.empty());
  Journal j;
  ParseError err;
  ASSERT_TRUE(OpenJournal(file, j, &err)) << err.rule;
  const ParseContext ctx{j.bytes, &j.bitmapSizes};
  // The page records end where the bitmap-size list begins.
  const uint64_t limit = j.trailer.bitmapListPos != 0 ? j.trailer.bitmapListPos : j.trailer.summaryPos;
  std::map<uint32_t, Palette> palettes;
  std::vector<std::string> recorded;
  std::vector<unsigned> depths;
  for (uint64_t pos = 0; pos < limit;) {
    Record r;
    ASSERT_TRUE(ParseRecord(ctx, pos, limit, r, &err)) << err.rule << " at " << pos;
    if (r.type == JR_DIBPALETTE) palettes[static_cast<uint32_t>(pos)] = r.palette;
    if (r.type == JR_STRETCHDIB && r.blit.hasSource) {
      recorded.push_back(JournalPixels(r.blit.source, palettes));
      depths.push_back(r.blit.source.bpp);
    }
    pos = r.end;
  }
  EXPECT_EQ(depths, (std::vector<unsigned>{1, 4, 8, 24, 32}));
  ASSERT_EQ(recorded.size(), driver.size());
  for (size_t i = 0; i < driver.size(); ++i) EXPECT_EQ(recorded[i], driver[i]) << "image " << i;
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Ui, RoadImageTest, ::testing::Bool(), velq::test::UiName);

}  // namespace
