// The print command's image page: a photo-like picture generated here, or a PNG file, placed by
// StretchDIBits at 300 dpi in the middle of the printable area (smaller when it does not fit).
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"

namespace velq::print {

// A 24-bit DIB (rows blue, green, red) with its bits.
struct PageImage {
  BITMAPINFO info{};
  std::vector<BYTE> bits;
  LONG width() const { return info.bmiHeader.biWidth; }
  LONG height() const { return info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight; }
};

// The generated photo: sky, sun, hills and a lake in smooth gradients, cx x cy pixels.
PageImage MakePhoto(LONG cx, LONG cy);
constexpr LONG kPhotoWidth = 2400, kPhotoHeight = 3000;

// A PNG file as a DIB (any PNG colour type; transparency over white). False with *error.
bool LoadPngImage(const std::string& path, PageImage* out, std::string* error);

// Draws the image on the DC's page. False with the last error set by the GDI client.
bool DrawImagePage(HDC hdc, const PageImage& image);

}  // namespace velq::print
