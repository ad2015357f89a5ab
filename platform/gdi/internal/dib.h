// DIBs as the blit and bitmap calls read them: a checked header and colour table, and a bitmap
// SURFOBJ over the caller's bits (uncompressed DIBs, not copied) or over the decoded pixels of an
// RLE DIB (decoded once, so that no driver sees an RLE format).
#pragma once

#include <memory>

#include "platform/gdi/bitmaps.h"
#include "platform/raster/raster.h"

namespace velq::plat::gdi {

class DibSource {
 public:
  DibSource() = default;
  ~DibSource();
  DibSource(const DibSource&) = delete;
  DibSource& operator=(const DibSource&) = delete;

  // Checks the header and the table and takes the bits. These calls carry no size for the bits:
  // they are stride x rows (BI_RGB, BI_BITFIELDS) or biSizeImage (RLE) bytes, as on the platform;
  // a caller with its own record of the bits (the journal player) checks the header against it
  // first. bandRows, when not 0, is the number of rows the bits hold (a band of an uncompressed
  // DIB, SetDIBitsToDevice and SetDIBits); the surface then has that many rows. False with
  // ERROR_INVALID_PARAMETER (or ERROR_NOT_ENOUGH_MEMORY) before any pixel is read when the
  // numbers do not add up or an RLE stream leaves its bitmap.
  bool Open(const BITMAPINFO* pbmi, UINT usage, const void* bits, uint64_t bandRows = 0);

  // The source surface (STYPE_BITMAP); its row 0 is the top row of the picture.
  SURFOBJ* surface() { return &so_; }
  const raster::PixelView& view() const { return view_; }
  const raster::PixelColors& colors() const { return colors_; }
  LONG width() const { return view_.cx; }
  LONG height() const { return view_.cy; }   // rows of the surface
  LONG fullHeight() const { return fullHeight_; }  // |biHeight|
  bool bottomUp() const { return bottomUp_; }
  ULONG format() const { return view_.format; }

  // The translation from the DIB's colours to the red-first device colours, made on first use and
  // owned here; nullptr with the last error.
  XLATEOBJ* DeviceXlate();

 private:
  bool DecodeRle(const BYTE* data, uint64_t size, LONG cx, bool four);

  SURFOBJ so_{};
  raster::PixelView view_;
  raster::PixelColors colors_;
  std::unique_ptr<raster::Bitmap> decoded_;
  XLATEOBJ* xlo_ = nullptr;
  LONG fullHeight_ = 0;
  bool bottomUp_ = true;
};

// The translation from a bitmap's colours to red-first device colours; nullptr with the last
// error. The caller deletes it (DeleteXlateObject).
XLATEOBJ* XlateToDevice(const raster::PixelColors& colors);

}  // namespace velq::plat::gdi
