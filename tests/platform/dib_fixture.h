// Test DIBs: a picture of known colours in every DIB layout the GDI client reads, encoded here
// (RLE by a small encoder of the test's own), and readers of what came out.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"

namespace velq::test {

struct TestDib {
  std::vector<BYTE> info;     // header, then table or masks
  std::vector<BYTE> bits;
  std::vector<ULONG> expect;  // 0x00BBGGRR, rows from the top
  LONG w = 0, h = 0;
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
};

inline ULONG Rgb(ULONG r, ULONG g, ULONG b) { return r | (g << 8) | (b << 16); }
inline ULONG Expand(ULONG v, ULONG max) { return (v * 255 + max / 2) / max; }

// The table entry i of the test's palettes.
inline ULONG TableColor(ULONG i) { return Rgb((i * 37 + 11) & 255, (i * 91 + 3) & 255, (250 - i * 13) & 255); }

// The RLE stream of rows of indices (rows from the bottom), RLE8 or RLE4.
inline std::vector<BYTE> EncodeRle(const std::vector<std::vector<BYTE>>& rowsBottomUp, bool four) {
  std::vector<BYTE> out;
  for (size_t r = 0; r < rowsBottomUp.size(); ++r) {
    const std::vector<BYTE>& row = rowsBottomUp[r];
    size_t i = 0;
    while (i < row.size()) {
      size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 255) ++run;
      if (run >= 2) {
        out.push_back(static_cast<BYTE>(run));
        out.push_back(four ? static_cast<BYTE>(row[i] << 4 | row[i]) : row[i]);
        i += run;
        continue;
      }
      size_t lit = 1;
      while (i + lit < row.size() && lit < 200 && !(i + lit + 1 < row.size() && row[i + lit] == row[i + lit + 1])) ++lit;
      if (lit < 3) {
        out.push_back(1);
        out.push_back(four ? static_cast<BYTE>(row[i] << 4) : row[i]);
        ++i;
        continue;
      }
      out.push_back(0);
      out.push_back(static_cast<BYTE>(lit));
      const size_t start = out.size();
      for (size_t k = 0; k < lit; ++k) {
        if (!four) out.push_back(row[i + k]);
        else if (k % 2 == 0) out.push_back(static_cast<BYTE>(row[i + k] << 4));
        else out.back() |= row[i + k];
      }
      if ((out.size() - start) % 2) out.push_back(0);
      i += lit;
    }
    out.push_back(0);
    out.push_back(r + 1 == rowsBottomUp.size() ? 1 : 0);
  }
  return out;
}

// A w x h picture in the layout: bits 1 .. 32, compression BI_*, top-down or bottom-up, table
// of `table` entries (0: the full table) for 8 bits or fewer.
inline TestDib MakeDib(int bits, DWORD compression, bool topDown, ULONG table, LONG w, LONG h) {
  TestDib d;
  d.w = w;
  d.h = h;
  const ULONG entries = bits <= 8 ? (table ? table : 1u << bits) : 0;
  const size_t extra = bits <= 8 ? entries * 4 : (compression == BI_BITFIELDS ? 12 : 0);
  d.info.assign(sizeof(BITMAPINFOHEADER) + extra, 0);
  BITMAPINFOHEADER& hd = d.header();
  hd.biSize = sizeof(BITMAPINFOHEADER);
  hd.biWidth = w;
  hd.biHeight = topDown ? -h : h;
  hd.biPlanes = 1;
  hd.biBitCount = static_cast<WORD>(bits);
  hd.biCompression = compression;
  hd.biClrUsed = bits <= 8 ? table : 0;
  BYTE* tbl = d.info.data() + sizeof(BITMAPINFOHEADER);
  for (ULONG i = 0; i < entries; ++i) {
    const ULONG c = TableColor(i);
    tbl[4 * i] = static_cast<BYTE>(c >> 16);
    tbl[4 * i + 1] = static_cast<BYTE>(c >> 8);
    tbl[4 * i + 2] = static_cast<BYTE>(c);
  }
  ULONG masks[3] = {0, 0, 0};
  if (compression == BI_BITFIELDS) {
    if (bits == 16) {
      masks[0] = 0xF800;
      masks[1] = 0x07E0;
      masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF000000u;
      masks[1] = 0x00FF0000u;
      masks[2] = 0x0000FF00u;
    }
    std::memcpy(tbl, masks, sizeof masks);
  }
  const size_t stride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
  std::vector<std::vector<BYTE>> indexRows(static_cast<size_t>(h), std::vector<BYTE>(static_cast<size_t>(w)));
  d.bits.assign(stride * static_cast<size_t>(h), 0);
  d.expect.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (LONG y = 0; y < h; ++y) {  // y from the top
    const size_t fileRow = topDown ? static_cast<size_t>(y) : static_cast<size_t>(h - 1 - y);
    BYTE* row = d.bits.data() + stride * fileRow;
    for (LONG x = 0; x < w; ++x) {
      ULONG colour = 0;
      if (bits <= 8) {
        // Runs and single pixels, so that RLE streams carry both.
        const ULONG idx = static_cast<ULONG>((x < w / 2 ? x / 3 + y : x * 7 + y * 3 + x * y) % entries);
        indexRows[fileRow][static_cast<size_t>(x)] = static_cast<BYTE>(idx);
        colour = TableColor(idx);
        if (bits == 1) row[x / 8] |= static_cast<BYTE>(idx << (7 - x % 8));
        if (bits == 4) row[x / 2] |= static_cast<BYTE>(x % 2 ? idx : idx << 4);
        if (bits == 8) row[x] = static_cast<BYTE>(idx);
      } else if (bits == 16) {
        const ULONG r = (x * 5 + y) & 31, g = (y * 9 + x) & (compression == BI_BITFIELDS ? 63 : 31), b = (x ^ y) & 31;
        const ULONG v = compression == BI_BITFIELDS ? (r << 11 | g << 5 | b) : (r << 10 | g << 5 | b);
        row[2 * x] = static_cast<BYTE>(v);
        row[2 * x + 1] = static_cast<BYTE>(v >> 8);
        colour = Rgb(Expand(r, 31), Expand(g, compression == BI_BITFIELDS ? 63 : 31), Expand(b, 31));
      } else {
        const ULONG r = (x * 40 + y * 3) & 255, g = (y * 50 + 7) & 255, b = (x * y * 11 + 1) & 255;
        colour = Rgb(r, g, b);
        if (bits == 24) {
          row[3 * x] = static_cast<BYTE>(b);
          row[3 * x + 1] = static_cast<BYTE>(g);
          row[3 * x + 2] = static_cast<BYTE>(r);
        } else if (compression == BI_BITFIELDS) {
          const ULONG v = (r << 24) | (g << 16) | (b << 8) | 0x5Au;
          std::memcpy(row + 4 * x, &v, 4);
        } else {
          row[4 * x] = static_cast<BYTE>(b);
          row[4 * x + 1] = static_cast<BYTE>(g);
          row[4 * x + 2] = static_cast<BYTE>(r);
          row[4 * x + 3] = 0xA5;
        }
      }
      d.expect[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = colour;
    }
  }
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    // RLE rows run from the bottom: indexRows are in file order, which is bottom-up here.
    d.bits = EncodeRle(indexRows, compression == BI_RLE4);
    hd.biSizeImage = static_cast<DWORD>(d.bits.size());
  }
  return d;
}

// The recorder's "px=" list (six hex digits of 0x00BBGGRR each, "," and "/" between) as colours.
inline std::vector<ULONG> ParsePixels(const std::string& text) {
  std::vector<ULONG> out;
  for (size_t i = 0; i + 6 <= text.size(); i += 7) out.push_back(std::stoul(text.substr(i, 6), nullptr, 16));
  return out;
}

}  // namespace velq::test
