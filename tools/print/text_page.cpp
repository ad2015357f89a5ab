// The benchmark text page: lines of DejaVu Sans (9 points unless asked otherwise) through
// ExtTextOutW, 4/3 of the size apart, as many as the imageable area holds up to sixty.
#include <cmath>
#include <string>

#include "platform/gdi/dc_state.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/engine/font_objects.h"
#include "platform/gdi/text.h"
#include "tools/print/page_content.h"

namespace velq::print {

std::u16string BenchmarkTextLine(int n) {
  const std::string s = std::to_string(n) + ". The quick brown fox jumps over the lazy dog, 0123456789.";
  return std::u16string(s.begin(), s.end());
}

bool DrawTextPage(HDC hdc, int points) {
  if (points < kTextSizeMin || points > kTextSizeMax) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // In device units, the em rounded to the device's pixels.
  const double dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  const int height = GetDeviceCaps(hdc, VERTRES);
  if (dpiX <= 0 || dpiY <= 0 || height <= 0 || !SaveDC(hdc)) return false;
  const double pitch = points * 4.0 / 3;
  auto X = [&](double pt) { return static_cast<int>(std::lround(pt * dpiX / 72)); };
  auto Y = [&](double pt) { return static_cast<int>(std::lround(pt * dpiY / 72)); };
  HFONT font = CreateFontW(-Y(points), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"DejaVu Sans");
  bool ok = font != nullptr && SetMapMode(hdc, MM_TEXT) && SelectObject(hdc, font) != nullptr &&
            SetTextAlign(hdc, TA_LEFT | TA_BASELINE) != GDI_ERROR && SetBkMode(hdc, TRANSPARENT) &&
            SetTextColor(hdc, 0x000000) != CLR_INVALID;
  for (int n = 1; ok && n <= kTextPageLines && Y(36 + pitch * n) <= height; ++n) {
    const std::u16string line = BenchmarkTextLine(n);
    ok = ExtTextOutW(hdc, X(36), Y(36 + pitch * n), 0, nullptr, line.c_str(), static_cast<UINT>(line.size()),
                     nullptr);
  }
  ok = RestoreDC(hdc, -1) && ok;
  if (font) DeleteObject(font);
  return ok;
}

}  // namespace velq::print
