// DIBs through StretchDIBits onto memory DCs and printer DCs, against the test's own pictures;
// bitmaps, SetDIBits and GetDIBits; hostile headers.
#include <gtest/gtest.h>

#include "tests/platform/dib_fixture.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;
using velq::test::MakeDib;
using velq::test::ParsePixels;
using velq::test::TestDib;

// A memory DC on a red-first 24-bit bitmap compatible with a printer DC, white to start with.
struct Canvas {
  HDC mem = nullptr;
  HBITMAP bm = nullptr;
  // The bitmap that the new memory DC came with, kept so the destructor can put it back.
  HGDIOBJ old = nullptr;
  LONG w, h;
  Canvas(HDC printer, LONG cx, LONG cy) : w(cx), h(cy) {
    mem = CreateCompatibleDC(printer);
    bm = CreateCompatibleBitmap(printer, cx, cy);
    old = SelectObject(mem, bm);
    // White is the marker for an untouched pixel: the tests of refused calls compare the canvas
    // with 0xFFFFFF throughout.
    PatBlt(mem, 0, 0, cx, cy, WHITENESS);
  }
  // The order matters: bm has to leave the DC before it is deleted, because GDI does not delete a
  // bitmap that is still selected.
  ~Canvas() {
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
  }
  // The pixels as colours 0x00BBGGRR, rows from the top.
  std::vector<ULONG> Read() const {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biBitCount = 24;
    // A negative height asks for rows from the top, the order in which the expected pictures are
    // written.
    bi.bmiHeader.biHeight = -h;
    // Rows are padded to 4 bytes: 19 pixels take 57 bytes, so the stride is 60.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<BYTE> bits(stride * static_cast<size_t>(h));
    EXPECT_EQ(GetDIBits(mem, bm, 0, static_cast<UINT>(h), bits.data(), &bi, DIB_RGB_COLORS), h);
    std::vector<ULONG> out;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        // A 24-bit DIB pixel is stored blue, green, red, so p[2] is the red channel.
        const BYTE* p = bits.data() + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
        out.push_back(velq::test::Rgb(p[2], p[1], p[0]));
      }
    return out;
  }
};

// One DIB shape to try. The table field goes to MakeDib as its table argument: 0 for every depth,
// and also 5 at 4 bits and 19 at 8 bits, which are short of the full 16 and 256 entries.
struct Layout {
  int bits;
  DWORD compression;
  bool topDown;
  ULONG table;
};

// Crosses depth, compression, row order and table size, dropping combinations that a DIB cannot
// have. What remains is 24 layouts: 2 at 1 bit, 6 each at 4 and 8 bits, 4 at 16, 2 at 24 and 4 at
// 32.
std::vector<Layout> AllLayouts() {
  std::vector<Layout> out;
  for (int bits : {1, 4, 8, 16, 24, 32})
    for (DWORD comp : {BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS}) {
      // RLE8 belongs to 8 bits, RLE4 to 4 bits, and bit fields to 16 and 32 bits; BI_RGB goes with
      // every depth.
      if ((comp == BI_RLE8 && bits != 8) || (comp == BI_RLE4 && bits != 4) ||
          (comp == BI_BITFIELDS && bits != 16 && bits != 32))
        continue;
      for (bool topDown : {false, true}) {
        // RLE streams run from the bottom row up, so they have no top-down form; the hostile
        // header test checks that one is refused.
        if (topDown && (comp == BI_RLE8 || comp == BI_RLE4)) continue;
        std::vector<ULONG> tables = {0};
        if (bits == 4) tables.push_back(5);
        if (bits == 8) tables.push_back(19);
        for (ULONG t : tables) out.push_back(Layout{bits, comp, topDown, t});
      }
    }
  return out;
}

std::string Name(const Layout& l) {
  return std::to_string(l.bits) + "bpp comp" + std::to_string(l.compression) + (l.topDown ? " top-down" : " bottom-up") +
         " table" + std::to_string(l.table);
}

TEST_F(DrawTest, EveryDibLayoutOntoAMemoryDcAndToTheDriver) {
  Script("drv.pixels=1");
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  constexpr LONG kW = 19, kH = 7;  // odd sizes: partial bytes and padded rows
  for (const Layout& l : AllLayouts()) {
    SCOPED_TRACE(Name(l));
    const TestDib d = MakeDib(l.bits, l.compression, l.topDown, l.table, kW, kH);
    Canvas c(hdc, kW, kH);
    ASSERT_EQ(StretchDIBits(c.mem, 0, 0, kW, kH, 0, 0, kW, kH, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), kH);
    EXPECT_EQ(c.Read(), d.expect);

    // Starts the trace afresh, so that the single draw expected below can only come from the call
    // on the printer DC.
    ClearTrace();
    ASSERT_EQ(StretchDIBits(hdc, 3, 4, kW, kH, 0, 0, kW, kH, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), kH);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Call(draws[0]), "CopyBits");
    // The right and bottom edges are exclusive: 3 + 19 = 22 and 4 + 7 = 11.
    EXPECT_EQ(Field(draws[0], "dst"), "3,4,22,11");
    // No driver sees an RLE format: the decoded bitmap has the DIB's depth.
    const int fmt = l.bits == 1 ? 1 : l.bits == 4 ? 2 : l.bits == 8 ? 3 : l.bits == 16 ? 4 : l.bits == 24 ? 5 : 6;
    // Five characters cover "fmt", one digit and the colon. An RLE8 layout must therefore show
    // fmt3, the same as a plain 8-bit one.
    EXPECT_EQ(Field(draws[0], "src").substr(0, 5), "fmt" + std::to_string(fmt) + ":");
    EXPECT_EQ(ParsePixels(Field(draws[0], "px")), d.expect);
  }
}

TEST_F(DrawTest, RleStreamsWithMovesAndEarlyEnds) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  // 4 x 3 RLE8: the bottom row 5 5, a move of (1, 1), a 7, the end of the row, an absolute run
  // 1 2 3 (padded), the end of the bitmap.
  const std::vector<BYTE> stream = {2, 5, 0, 2, 1, 1, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
  // Keeps 2 5 0 2: a whole run and the move's escape code, without the two bytes that say how far
  // to move.
  const std::vector<BYTE> cut(stream.begin(), stream.begin() + 4);  // ends inside the move
  const std::vector<BYTE> early = {2, 5, 0, 0};                      // no end-of-bitmap
  // Only the header and colour table of this DIB are used; the pixel data comes from the streams
  // above.
  TestDib d = MakeDib(8, BI_RGB, false, 0, 4, 3);
  d.header().biCompression = BI_RLE8;
  // Draws one stream on a fresh white canvas and returns the call's result, with the pixels in
  // out. biSizeImage has to follow the stream's length, since StretchDIBits has no other argument
  // that tells it where the data ends.
  auto draw = [&](const std::vector<BYTE>& s, std::vector<ULONG>* out) {
    d.header().biSizeImage = static_cast<DWORD>(s.size());
    Canvas c(hdc, 4, 3);
    const int r = StretchDIBits(c.mem, 0, 0, 4, 3, 0, 0, 4, 3, s.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY);
    *out = c.Read();
    return r;
  };
  using velq::test::TableColor;
  // Pixels that a stream skips come out in the colour of index 0, not in the canvas's white.
  const ULONG z = TableColor(0);
  std::vector<ULONG> px;
  ASSERT_EQ(draw(stream, &px), 3);
  // The run fills columns 0 and 1 of the bottom row and leaves the position at column 2. The move
  // goes to column 3 one row up, where the 7 lands, and the end of the row leads to column 0 of
  // the top row for 1 2 3.
  EXPECT_EQ(px, (std::vector<ULONG>{TableColor(1), TableColor(2), TableColor(3), z,  // top row
                                    z, z, z, TableColor(7),                          //
                                    TableColor(5), TableColor(5), z, z}));
  SetLastError(0);
  // The run of 5s before the break is valid, yet it must not show either: a broken stream is
  // refused as a whole.
  EXPECT_EQ(draw(cut, &px), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(px, std::vector<ULONG>(12, 0xFFFFFFu));  // nothing drawn
  ASSERT_EQ(draw(early, &px), 3);
  // Index 8 is the first pixel of the bottom row (2 * 4 + 0). The rows that the short stream never
  // reaches still get painted, with index 0.
  EXPECT_EQ(px[8], TableColor(5));
  EXPECT_EQ(px[0], z);
}

TEST_F(DrawTest, HostileDibHeadersFailAndTouchNothing) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  struct Case {
    const char* name;
    // Damages a good 8 x 3 DIB of 8 bits in one respect; each case gets a new DIB, so the damage
    // does not add up.
    void (*spoil)(TestDib&);
  };
  const Case cases[] = {
      {"width 2^31", [](TestDib& d) { d.header().biWidth = INT32_MIN; }},
      {"width past the cap", [](TestDib& d) { d.header().biWidth = kMaxDibSide + 1; }},
      {"negative width", [](TestDib& d) { d.header().biWidth = -4; }},
      {"height 0", [](TestDib& d) { d.header().biHeight = 0; }},
      {"biClrUsed 2^20", [](TestDib& d) { d.header().biClrUsed = 1u << 20; }},
      {"table past 2^bits", [](TestDib& d) { d.header().biClrUsed = 257; }},
      {"planes 2", [](TestDib& d) { d.header().biPlanes = 2; }},
      {"header size", [](TestDib& d) { d.header().biSize = 12; }},
      {"bit count 7", [](TestDib& d) { d.header().biBitCount = 7; }},
      {"RLE8 at 4 bits", [](TestDib& d) { d.header().biCompression = BI_RLE8; d.header().biBitCount = 4; }},
      {"RLE with biSizeImage 0",
       [](TestDib& d) {
         // With no size given, nothing bounds the compressed data.
         d.header().biCompression = BI_RLE8;
         d.header().biSizeImage = 0;
       }},
      {"RLE run past the row",
       [](TestDib& d) {
         d.header().biCompression = BI_RLE8;
         // A run of 9 pixels in a row of 8.
         d.bits = {9, 1, 0, 1};
         d.header().biSizeImage = 4;
       }},
      {"RLE rows past the image",
       [](TestDib& d) {
         d.header().biCompression = BI_RLE8;
         // Four full rows for an image of three.
         d.bits = {8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 1};
         d.header().biSizeImage = 16;
       }},
      {"RLE move past the image",
       [](TestDib& d) {
         d.header().biCompression = BI_RLE8;
         // A move of no columns and 9 rows in an image of 3 rows.
         d.bits = {0, 2, 0, 9, 1, 1, 0, 1};
         d.header().biSizeImage = 8;
       }},
      {"RLE absolute run past the data",
       [](TestDib& d) {
         d.header().biCompression = BI_RLE8;
         // The absolute run promises 6 pixels, but only 2 bytes are left of the 4.
         d.bits = {0, 6, 1, 2};
         d.header().biSizeImage = 4;
       }},
      {"top-down RLE",
       [](TestDib& d) {
         d.header().biCompression = BI_RLE8;
         d.header().biHeight = -3;
         // Not 0, to keep this case apart from the one with biSizeImage 0.
         d.header().biSizeImage = 2;
       }},
      {"bit fields at 8 bits", [](TestDib& d) { d.header().biCompression = BI_BITFIELDS; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDib d = MakeDib(8, BI_RGB, false, 0, 8, 3);
    c.spoil(d);
    Canvas canvas(hdc, 8, 3);
    ClearTrace();
    // Cleared before each call, so that an error left by an earlier one cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(StretchDIBits(canvas.mem, 0, 0, 8, 3, 0, 0, 8, 3, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(canvas.Read(), std::vector<ULONG>(24, 0xFFFFFFu));
    SetLastError(0);
    EXPECT_EQ(StretchDIBits(hdc, 0, 0, 8, 3, 0, 0, 8, 3, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Draws().empty());
  }
  // Bit fields that are not one run each, or overlap, or leave the pixel.
  for (ULONG bad : {0x00F0F000u, 0x0000FFFFu, 0u}) {
    TestDib d = MakeDib(16, BI_BITFIELDS, false, 0, 8, 3);
    ULONG masks[3] = {0xF800, bad, 0x1F};
    // The value 0xFFFF only selects this case: green becomes an ordinary mask, and blue covers
    // bits 0 to 16, which runs over the other two masks and one bit beyond a 16-bit pixel.
    if (bad == 0x0000FFFFu) masks[1] = 0x07E0, masks[2] = 0x1FFFF;
    // With BI_BITFIELDS the three masks come straight after the BITMAPINFOHEADER.
    std::memcpy(d.info.data() + sizeof(BITMAPINFOHEADER), masks, sizeof masks);
    SetLastError(0);
    EXPECT_EQ(StretchDIBits(hdc, 0, 0, 8, 3, 0, 0, 8, 3, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // Palette indices are refused; so is a source rectangle outside the DIB.
  TestDib d = MakeDib(8, BI_RGB, false, 0, 8, 3);
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 8, 3, 0, 0, 8, 3, d.bits.data(), d.bmi(), DIB_PAL_COLORS, SRCCOPY), 0);
  // Columns 1 to 8 are asked of a DIB whose last column is 7.
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 8, 3, 1, 0, 8, 3, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(DrawTest, SetDIBitsIntoAMonochromeBitmap) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  // A black-and-white DIB goes in bit for bit; a white-and-black one inverted; grey shades to the
  // nearer of black and white.
  const BYTE rows[2][4] = {{0xA5, 0x3C, 0x00, 0x00}, {0x0F, 0xF0, 0x00, 0x00}};  // 13 pixels wide
  // BITMAPINFO has room for one colour only, so the header and a two-entry table are laid out
  // together and passed by a cast.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD table[2];
  } bw{{sizeof(BITMAPINFOHEADER), 13, -2, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  HBITMAP mono = CreateBitmap(13, 2, 1, 1, nullptr);
  ASSERT_TRUE(mono);
  ASSERT_EQ(SetDIBits(hdc, mono, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&bw), DIB_RGB_COLORS), 2);
  // Reads the bitmap back as a top-down 1-bit DIB and returns the two bytes of each row that hold
  // pixels.
  auto read = [&]() {
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD table[2];
    } out{};
    out.h.biSize = sizeof(BITMAPINFOHEADER);
    out.h.biBitCount = 1;
    out.h.biHeight = -2;
    // A filler other than 0 makes bytes that GetDIBits fails to write stand out.
    std::vector<BYTE> bits(8, 0xEE);
    EXPECT_EQ(GetDIBits(hdc, mono, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 2);
    EXPECT_EQ(out.table[1].rgbRed, 255);
    // 13 pixels are one byte and 5 bits, so only the top 5 bits of the second byte count: 0x3C
    // reads as 0x38.
    bits[1] &= 0xF8;  // the pixels past the width
    bits[5] &= 0xF8;
    return std::vector<BYTE>{bits[0], bits[1], bits[4], bits[5]};
  };
  EXPECT_EQ(read(), (std::vector<BYTE>{0xA5, 0x38, 0x0F, 0xF0}));
  // Index 0 is now white, so the same bits mean the opposite colours: 0xA5 becomes 0x5A, and 0x3C
  // becomes 0xC3, or 0xC0 after masking.
  std::swap(bw.table[0], bw.table[1]);
  ASSERT_EQ(SetDIBits(hdc, mono, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&bw), DIB_RGB_COLORS), 2);
  EXPECT_EQ(read(), (std::vector<BYTE>{0x5A, 0xC0, 0xF0, 0x08}));

  // Grey shades: 127 and below black, 128 and above white; a colour by its channel sum.
  struct {
    BITMAPINFOHEADER h;
    // RGBQUAD runs blue, green, red, so the last two entries are red and yellow. The channel sums
    // are 0, 381, 384, 765, 255 and 510, and the cut falls between 381 and 384: red turns black
    // and yellow white.
    RGBQUAD table[6];
  } grey{{sizeof(BITMAPINFOHEADER), 6, -1, 1, 8, BI_RGB, 0, 0, 0, 6, 0},
         {{0, 0, 0, 0}, {127, 127, 127, 0}, {128, 128, 128, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 255, 0}}};
  HBITMAP m2 = CreateBitmap(6, 1, 1, 1, nullptr);
  const BYTE idx[8] = {0, 1, 2, 3, 4, 5, 0, 0};
  ASSERT_EQ(SetDIBits(hdc, m2, 0, 1, idx, reinterpret_cast<BITMAPINFO*>(&grey), DIB_RGB_COLORS), 1);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD table[2];
  } out{};
  out.h.biSize = sizeof(BITMAPINFOHEADER);
  out.h.biBitCount = 1;
  out.h.biHeight = 1;
  BYTE bits[4] = {};
  ASSERT_EQ(GetDIBits(hdc, m2, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 1);
  // Six pixels fill the top 6 bits: 001101 followed by two unused bits is 0x34.
  EXPECT_EQ(bits[0] & 0xFC, 0x34);  // 0 0 1 1 0 1
  DeleteObject(mono);
  DeleteObject(m2);
}

TEST_F(DrawTest, BitmapObjectsAndTheirQueries) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  HBITMAP compat = CreateCompatibleBitmap(hdc, 10, 4);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(compat, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 10);
  EXPECT_EQ(bm.bmHeight, 4);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(GetObjectType(compat), static_cast<DWORD>(OBJ_BITMAP));

  // The header query.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a bit count of 0, GetDIBits only fills in the header.
  ASSERT_EQ(GetDIBits(hdc, compat, 0, 4, nullptr, &bi, DIB_RGB_COLORS), 4);
  EXPECT_EQ(bi.bmiHeader.biWidth, 10);
  EXPECT_EQ(bi.bmiHeader.biBitCount, 24);
  // 10 pixels of 3 bytes are 30, padded to 32 for each of the 4 rows.
  EXPECT_EQ(bi.bmiHeader.biSizeImage, 32u * 4u);

  // A memory DC starts on a 1 x 1 monochrome bitmap; a bitmap is in one DC at a time; a memory
  // DC takes the format of its bitmap for compatible bitmaps.
  HDC m1 = CreateCompatibleDC(hdc), m2 = CreateCompatibleDC(hdc);
  EXPECT_EQ(GetObjectType(m1), static_cast<DWORD>(OBJ_MEMDC));
  HGDIOBJ def = GetCurrentObject(m1, OBJ_BITMAP);
  ASSERT_EQ(GetObjectW(def, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // This must come before compat is selected: m1 still holds its monochrome bitmap, and that is
  // what makes the new one 1 bit deep.
  HBITMAP mono = CreateCompatibleBitmap(m1, 5, 5);
  ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(SelectObject(m1, compat), def);
  SetLastError(0);
  // m1 still holds compat.
  EXPECT_EQ(SelectObject(m2, compat), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Putting the first bitmap back frees compat, so m2 can take it next.
  EXPECT_EQ(SelectObject(m1, def), compat);
  EXPECT_NE(SelectObject(m2, compat), nullptr);
  // Bitmaps do not go into printer DCs; memory DCs print no documents.
  EXPECT_EQ(SelectObject(hdc, mono), nullptr);
  EXPECT_EQ(StartPage(m1), SP_ERROR);
  // The DCs go first because m2 still has compat selected.
  DeleteDC(m1);
  DeleteDC(m2);
  DeleteObject(compat);
  DeleteObject(mono);

  // Bad sizes and plane counts.
  for (auto make : {+[] { return CreateBitmap(0, 4, 1, 1, nullptr); }, +[] { return CreateBitmap(4, 4, 2, 1, nullptr); },
                    +[] { return CreateBitmap(4, 4, 1, 7, nullptr); },
                    +[] { return CreateBitmap(kMaxDibSide + 1, 1, 1, 1, nullptr); }}) {
    // The four makers try a width of 0, two planes, 7 bits per pixel and a width one past the cap.
    SetLastError(0);
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

}  // namespace
