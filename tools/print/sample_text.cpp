// The sample document's text page: TrueType faces of several families and sizes, a Latin-1 line,
// underline and strike-out, a monospaced block, a turned line and CJK text, in tenths of a point.
#include <string>

#include "platform/gdi/dc_state.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/engine/font_objects.h"
#include "platform/gdi/text.h"
#include "tools/print/page_content.h"

namespace velq::print {

namespace {

struct FontSpec {
  const char16_t* face;
  int tenths;  // the em in tenths of a point
  int weight = FW_NORMAL;
  bool underline = false, strikeOut = false;
  int escapement = 0;  // tenths of a degree
  BYTE charset = DEFAULT_CHARSET;
};

// Draws lines of text in one font, the baselines `step` apart from (x, y).
bool Lines(HDC hdc, const FontSpec& f, int x, int y, int step, std::initializer_list<const char16_t*> lines) {
  HFONT font = CreateFontW(-f.tenths, 0, f.escapement, f.escapement, f.weight, FALSE, f.underline, f.strikeOut,
                           f.charset, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, f.face);
  if (!font) return false;
  HGDIOBJ old = SelectObject(hdc, font);
  bool ok = old != nullptr;
  for (const char16_t* line : lines) {
    const std::u16string s(line);
    ok = ok && ExtTextOutW(hdc, x, y, 0, nullptr, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    y += step;
  }
  if (old) SelectObject(hdc, old);
  DeleteObject(font);
  return ok;
}

}  // namespace

bool DrawSampleTextPage(HDC hdc) {
  if (!SaveDC(hdc)) return false;
  bool ok = SetTenthsOfAPoint(hdc) && SetTextAlign(hdc, TA_LEFT | TA_BASELINE) != GDI_ERROR &&
            SetBkMode(hdc, TRANSPARENT) && SetTextColor(hdc, 0x000000) != CLR_INVALID;
  ok = ok && Lines(hdc, {u"DejaVu Serif", 240, FW_BOLD}, 500, 800, 0, {u"The sample document: text"});
  const FontSpec body{u"DejaVu Sans", 100};
  ok = ok && Lines(hdc, body, 500, 1200, 140,
                   {u"Text prints through the GDI client in the TrueType faces of the font registry: each",
                    u"string is laid out from the face's advances and its glyphs are sent to the printer once,",
                    u"the first time a page uses them, and reused on the pages after it.",
                    u"Latin-1: \u00C0 la fa\u00E7on de na\u00EFve caf\u00E9s, \u00DF, \u00E6, \u00F8, \u00E5, "
                    u"\u00F1, \u00BF\u00A1 \u00A3 \u00A9 \u00B0 \u00B1 \u00B5 \u00FC\u00FF."});
  FontSpec under = body;
  under.underline = true;
  ok = ok && Lines(hdc, under, 500, 1900, 0, {u"This line is underlined."});
  FontSpec struck = body;
  struck.strikeOut = true;
  ok = ok && Lines(hdc, struck, 500, 2100, 0, {u"This line is struck out."});
  // The block is drawn in a colour, the rest in black.
  ok = ok && SetTextColor(hdc, 0x602000) != CLR_INVALID &&
       Lines(hdc, {u"DejaVu Sans Mono", 100}, 700, 2500, 130,
             {u"int main(int argc, char** argv) {", u"  for (int i = 0; i < argc; ++i)",
              u"    std::printf(\"%d: %s\\n\", i, argv[i]);", u"  return 0;", u"}"}) &&
       SetTextColor(hdc, 0x000000) != CLR_INVALID;
  FontSpec turned{u"DejaVu Sans", 140};
  turned.escapement = 450;
  ok = ok && Lines(hdc, turned, 800, 5600, 0, {u"A line turned by 45 degrees"});
  ok = ok && Lines(hdc, {u"Droid Sans Fallback", 160}, 500, 6300, 0,
                   {u"\u4E2D\u6587\u3001\u65E5\u672C\u8A9E\u306E\u6587\u5B57\uFF1A"
                    u"\u6577\u6377\u7684\u68D5\u8272\u72D0\u72F8\u8DF3\u8FC7\u4E86\u61D2\u72D7\u3002"});
  return RestoreDC(hdc, -1) && ok;
}

}  // namespace velq::print
