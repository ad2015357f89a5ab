// Capture of a surface as an 8-bit RGB PNG file through libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {
namespace {

// libpng reports errors by longjmp out of this frame, which holds no object with a destructor.
bool WriteRows(FILE* f, png_uint_32 w, png_uint_32 h, png_bytep* rows) {
  // Converts a surface to packed RGB rows and writes them to a file with libpng. SavePng owns the
  // buffers and the file and does the colour conversion; WriteRows makes only the libpng calls and
  // reports failure as false, so that cleanup stays in SavePng. The row pointers refer to
  // SavePng's pixel buffer, which must live until WriteRows returns.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Has to be set before the calls below, since an error in them jumps back here. png and info do
  // not change after this point, so their values are still valid for the cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

BOOL SavePng(const PixelView& v, const PixelColors& colors, const char* path) noexcept {
  if (!ValidView(v) || !path) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // Multiplied in 64 bits, where two 31-bit sides times 3 cannot overflow.
  if (static_cast<uint64_t>(v.cx) * 3 * static_cast<uint64_t>(v.cy) > kMaxBitmapBytes)
    return Fail<BOOL>(FALSE, ERROR_NOT_ENOUGH_MEMORY);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const size_t w = static_cast<size_t>(v.cx), h = static_cast<size_t>(v.cy);
    std::vector<png_byte> rgb(w * 3 * h);
    std::vector<png_bytep> rows(h);
    for (size_t y = 0; y < h; ++y) {
      rows[y] = rgb.data() + y * w * 3;
      for (size_t x = 0; x < w; ++x) {
        const ULONG c = colors.ToColor(v.Get(static_cast<LONG>(x), static_cast<LONG>(y)));
        // Colours hold red in the low byte, so 0x00102030 is written as 30, 20, 10 in hex.
        rows[y][3 * x] = static_cast<png_byte>(c);
        rows[y][3 * x + 1] = static_cast<png_byte>(c >> 8);
        rows[y][3 * x + 2] = static_cast<png_byte>(c >> 16);
      }
    }
    FILE* f = std::fopen(path, "wbe");
    if (!f) return Fail<BOOL>(FALSE, ERROR_ACCESS_DENIED);
    const bool ok = WriteRows(f, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), rows.data());
    // Closing flushes buffered data, so a full disk may show up only here; a failed close
    // therefore counts as a failed write and the partial file is removed.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
      std::remove(path);
      return Fail<BOOL>(FALSE, ERROR_WRITE_FAULT);
    }
    return TRUE;
  });
}

}  // namespace velq::plat::raster
