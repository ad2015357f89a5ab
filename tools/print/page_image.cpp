// The image page of the print command.
#include "tools/print/page_image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velq::print {

namespace {

// Makes, loads and places the picture of the image page. MakePhoto and LoadPngImage both let
// SetHeader write the header and size the bits before they fill the rows, and DrawImagePage then
// only reads the result. They share one row length, three bytes a pixel rounded up to a multiple
// of four as a DIB needs: 5 pixels take 15 bytes of colour in a row of 16.
size_t Stride(LONG cx) { return (static_cast<size_t>(cx) * 3 + 3) / 4 * 4; }

void SetHeader(PageImage* img, LONG cx, LONG cy) {
  // The negative height makes the DIB top-down, so the first row in memory is the top of the
  // picture, the order in which both fillers write. 11811 pixels per metre is 300 dpi.
  img->info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), cx, -cy, 1, 24, BI_RGB, 0, 11811, 11811, 0, 0};
  img->bits.assign(Stride(cx) * static_cast<size_t>(cy), 0);
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

PageImage MakePhoto(LONG cx, LONG cy) {
  PageImage img;
  SetHeader(&img, cx, cy);
  const double sunX = 0.68 * cx, sunY = 0.22 * cy, sunR = 0.07 * cx;
  for (LONG y = 0; y < cy; ++y) {
    BYTE* row = img.bits.data() + Stride(cx) * static_cast<size_t>(y);
    const double v = static_cast<double>(y) / cy;
    for (LONG x = 0; x < cx; ++x) {
      const double u = static_cast<double>(x) / cx;
      // Hills: a wavy horizon; a lake below them mirrors the sky, darker.
      const double horizon = 0.52 + 0.05 * std::sin(u * 7.0) + 0.025 * std::sin(u * 23.0 + 1.3);
      double r, g, b;
      if (v < horizon) {
        r = 0.35 + 0.55 * v;
        g = 0.55 + 0.35 * v;
        b = 0.95 - 0.1 * v;
        const double d = std::hypot(x - sunX, y - sunY);
        // The glow falls from 1 at the sun's centre to 0 at four radii: 168 and 672 pixels in a
        // photo 2400 wide.
        const double glow = Clamp01(1.0 - d / (sunR * 4));
        if (d < sunR) {
          r = 1.0, g = 0.9, b = 0.55;
        } else {
          r += 0.5 * glow * glow, g += 0.35 * glow * glow, b -= 0.2 * glow * glow;
        }
      } else if (v < 0.78) {
        // The horizon stays at or below 0.52 + 0.05 + 0.025 = 0.595, so this divisor cannot reach
        // zero.
        const double depth = (v - horizon) / (0.78 - horizon);
        const double field = 0.5 + 0.5 * std::sin(u * 40.0 + v * 12.0);
        r = 0.15 + 0.25 * depth + 0.05 * field;
        g = 0.35 + 0.3 * (1 - depth) + 0.1 * field;
        b = 0.12 + 0.08 * depth;
      } else {
        const double w = (v - 0.78) / 0.22;
        const double ripple = 0.04 * std::sin(u * 90.0 + w * 30.0);
        r = 0.2 + 0.2 * w + ripple;
        g = 0.35 + 0.2 * w + ripple;
        b = 0.6 + 0.2 * w + ripple;
      }
      row[3 * x] = static_cast<BYTE>(std::lround(255 * Clamp01(b)));
      row[3 * x + 1] = static_cast<BYTE>(std::lround(255 * Clamp01(g)));
      row[3 * x + 2] = static_cast<BYTE>(std::lround(255 * Clamp01(r)));
    }
  }
  return img;
}

bool LoadPngImage(const std::string& path, PageImage* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  // The sides are checked before the casts to LONG and before SetHeader allocates, so an oversized
  // header costs no memory.
  if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(kMaxDibSide) ||
      image.height > static_cast<png_uint_32>(kMaxDibSide) ||
      Stride(static_cast<LONG>(image.width)) * image.height > kMaxDibBytes) {
    png_image_free(&image);
    *error = path + ": the image is too large";
    return false;
  }
  image.format = PNG_FORMAT_BGR;
  PageImage img;
  SetHeader(&img, static_cast<LONG>(image.width), static_cast<LONG>(image.height));
  png_color white{255, 255, 255};
  // The requested format has no alpha, so libpng blends transparent pixels over the white given
  // here. *out is assigned only after this succeeds.
  if (!png_image_finish_read(&image, &white, img.bits.data(), static_cast<png_int_32>(Stride(img.width())), nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *out = std::move(img);
  return true;
}

bool DrawImagePage(HDC hdc, const PageImage& image) {
  const int dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  const int areaW = GetDeviceCaps(hdc, HORZRES), areaH = GetDeviceCaps(hdc, VERTRES);
  if (dpiX <= 0 || dpiY <= 0 || areaW <= 0 || areaH <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // 300 dpi on the device, shrunk to the printable area when it is larger.
  double w = static_cast<double>(image.width()) * dpiX / 300.0, h = static_cast<double>(image.height()) * dpiY / 300.0;
  // One factor for both sides keeps the proportions. At 600 dpi a 2400 x 3000 image wants 4800 x
  // 6000 pixels; an area 4000 wide and tall enough gives 0.833, hence 4000 x 5000.
  const double fit = std::min({1.0, areaW / w, areaH / h});
  w *= fit;
  h *= fit;
  const int dw = static_cast<int>(std::lround(w)), dh = static_cast<int>(std::lround(h));
  const int x = (areaW - dw) / 2, y = (areaH - dh) / 2;
  return StretchDIBits(hdc, x, y, dw, dh, 0, 0, image.width(), image.height(), image.bits.data(), &image.info,
                       DIB_RGB_COLORS, SRCCOPY) != 0;
}

}  // namespace velq::print
