// Record 20: a string with its font, its colours, its advances, its opaque rectangle and its clip.
// The DC's font, attributes and clip are the logical page's again after the record, drawn or not.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "finishing/journal/le.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/regions.h"
#include "player/geometry.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr DWORD kTurned = 0x1;
constexpr DWORD kRgbMask = 0x00FFFFFFu;
constexpr uint16_t kAccelGlyphIndex = 0x100;  // the options byte's bit 0, glyph indexes
constexpr uint16_t kAccelDefaultPlacement = 0x1;

// The DC's text attributes before the record, put back afterwards.
struct SavedAttributes {
  int bkMode = 0;
  COLORREF bk = CLR_INVALID, text = CLR_INVALID;
  UINT align = GDI_ERROR;
  int extra = 0;
};

SavedAttributes etoSetTextAttributes(HDC hdc, const Text& t, UINT options) {
  SavedAttributes s;
  s.bkMode = SetBkMode(hdc, (options & ETO_OPAQUE) != 0 ? OPAQUE : TRANSPARENT);
  s.bk = SetBkColor(hdc, t.opaque & kRgbMask);
  s.text = SetTextColor(hdc, t.foreground & kRgbMask);
  s.align = SetTextAlign(hdc, TA_BASELINE);
  SetTextJustification(hdc, 0, 0);
  s.extra = SetTextCharacterExtra(hdc, 0);
  return s;
}

void RestoreTextAttributes(HDC hdc, const SavedAttributes& s) {
  if (s.bkMode != 0) SetBkMode(hdc, s.bkMode);
  if (s.bk != CLR_INVALID) SetBkColor(hdc, s.bk);
  if (s.text != CLR_INVALID) SetTextColor(hdc, s.text);
  if (s.align != GDI_ERROR) SetTextAlign(hdc, s.align);
  if (s.extra != static_cast<int>(0x80000000)) SetTextCharacterExtra(hdc, s.extra);
}

}  // namespace

int32_t etoReadTextData(PlayerGlobals* g, const Text& t, TextData& out) {
  if (t.count > kMaxTextChars) return Fail(g, 1, "text.count: " + std::to_string(t.count) + " characters");
  if (t.chars.size() != uint64_t{t.count} * 2 ||
      ((t.flags & layout::kTextAdvances) != 0 && t.advances.size() != uint64_t{t.count} * 4))
    return Fail(g, 1, "text.lengths: the characters or advances do not fit the count");
  out.origin = {t.x, t.y};
  if ((g->dwPageFlags & kTurned) != 0) out.origin = RotatePoint(g->iRotateExtent, g->dwPageFlags, out.origin);
  out.options = 0;
  if ((t.flags & layout::kTextOpaqueRect) != 0) {
    out.options |= ETO_OPAQUE;
    out.opaque = {t.opaqueRect.left, t.opaqueRect.top, t.opaqueRect.right, t.opaqueRect.bottom};
    if ((g->dwPageFlags & kTurned) != 0) out.opaque = RotateRectC(g, out.opaque);
  }
  if ((t.accel & kAccelGlyphIndex) != 0) out.options |= ETO_GLYPH_INDEX;
  out.defaultPlacement = (t.accel & kAccelDefaultPlacement) != 0;
  try {
    out.chars.resize(t.count);
    out.advances.assign((t.flags & layout::kTextAdvances) != 0 ? t.count : 0, 0);
  } catch (const std::bad_alloc&) {
    return Fail(g, 1, "memory: the text of a record");
  }
  for (uint32_t i = 0; i < t.count; ++i) out.chars[i] = static_cast<WCHAR>(Le16(t.chars.data() + 2 * uint64_t{i}));
  for (size_t i = 0; i < out.advances.size(); ++i) out.advances[i] = LeI32(t.advances.data() + 4 * i);
  return g->iError;
}

namespace {

// The runs of a split string, each in its font at its place along the baseline; the record's font
// is selected again and the substitute fonts deleted afterwards.
void PrintRuns(PlayerGlobals* g, FontObject* font, const TextData& d, const SplitString& s, UINT options) {
  int64_t advance = 0;
  size_t done = 0;
  for (size_t r = 0; r < s.runStarts.size() && g->iError == 0; ++r) {
    const size_t start = s.runStarts[r];
    const size_t end = r + 1 < s.runStarts.size() ? s.runStarts[r + 1] : s.glyphs.size();
    for (; done < start; ++done) advance += d.advances[done];
    const BYTE k = s.fontIndex[start];
    HGDIOBJ f = static_cast<HGDIOBJ>(k == 0 ? font->hFont : static_cast<HFONT>(g->lphSubstFonts[k - 1]));
    const POINT off = RunOffset(advance, s.cos8192, s.sin8192);
    const int64_t x = int64_t{d.origin.x} + off.x, y = int64_t{d.origin.y} + off.y;
    if (SelectObject(g->hdc, f) == nullptr ||
        !ExtTextOutW(g->hdc, static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                     static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), options, nullptr,
                     s.glyphs.data() + start, static_cast<UINT>(end - start), d.advances.data() + start))
      Fail(g, 1, "text: ExtTextOutW failed for a run");
  }
  SelectObject(g->hdc, static_cast<HGDIOBJ>(font->hFont));
  InitFontSubstBuffers(g, 0);
}

}  // namespace

int32_t etoPrintString(PlayerGlobals* g, FontObject* font, const TextData& d, UINT options) {
  if (d.chars.empty()) return g->iError;
  // Without advances the runs have no places: the string prints whole.
  if (font != nullptr && font->hFont != nullptr && !d.advances.empty()) {
    SplitString s;
    if (jfSplitString(g, font, d.chars.data(), d.chars.size(), s)) {
      PrintRuns(g, font, d, s, options);
      return g->iError;
    }
    if (g->iError != 0) {
      if (g->lphSubstFonts != nullptr) InitFontSubstBuffers(g, 0);
      return g->iError;
    }
  }
  // A string the application placed at the font's own widths is placed so again: the device then
  // sets it with its own metrics, as it did the application's call, where the recorded whole-unit
  // advances would move a printer font's glyphs off their fractional widths.
  const INT* dx = d.advances.empty() || d.defaultPlacement ? nullptr : d.advances.data();
  if (!ExtTextOutW(g->hdc, d.origin.x, d.origin.y, options, nullptr, d.chars.data(), static_cast<UINT>(d.chars.size()), dx))
    return Fail(g, 1, "text: ExtTextOutW failed");
  return g->iError;
}

int32_t ExtTextOutRecord(PlayerGlobals* g, const Record& r) {
  const Text& t = r.text;
  if (g->hdc == nullptr) return g->iError;
  TextData d;
  if (etoReadTextData(g, t, d) != 0) return g->iError;
  if (jfReadClippingList(g, t.clip) == 0) {
    const bool font = t.fontId != 0;
    if (!font || jfSelectFont(g, t.fontId) == 0) {
      FontObject* object = font ? static_cast<FontObject*>(GetPlayerObject(kObjFont, t.fontId)) : nullptr;
      const SavedAttributes saved = etoSetTextAttributes(g->hdc, t, d.options);
      UINT options = d.options;
      if ((options & ETO_OPAQUE) != 0) {
        if (!ExtTextOutW(g->hdc, d.origin.x, d.origin.y, ETO_OPAQUE, &d.opaque, nullptr, 0, nullptr))
          FailAt(g, 1, "text: the opaque rectangle cannot be filled", r.pos);
        options &= ~UINT{ETO_OPAQUE};
      }
      if (g->iError == 0) etoPrintString(g, object, d, options);
      RestoreTextAttributes(g->hdc, saved);
      if (font) jfUnSelectFont(g, t.fontId);
    }
  }
  SelectClipRgn(g->hdc, static_cast<HRGN>(g->hrgnClip));
  return g->iError;
}

}  // namespace velq::player
