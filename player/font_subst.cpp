// Character substitution: a printer font whose record lists characters that the printer lacks asks
// the model (escape 15206, code 13) which font and code print each of them. A string in such a font
// is cut into runs of one font each, every run placed along the baseline by the advances before it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>

#include "finishing/journal/le.h"
#include "platform/gdi/fonts.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr size_t kFaceBytes = 64;
// The 16-bit code fills bytes 0 and 1 and the face name the next 64, which puts the weight at 2 +
// 64 = 66. Three 32-bit fields follow, then the count in a single byte.
constexpr size_t kAtWeight = 66, kAtItalic = 70, kAtCharSet = 74, kAtCount = 78;
constexpr DWORD kMinSlots = 3;
// An answer field with this value leaves the record font's own attribute in place.
constexpr LONG kKeep = -1;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Writes the low byte first whatever the alignment of p: 0x01020304 is stored as 04 03 02 01.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

LONG BelowFullTurn(LONG a) { return a >= 3600 ? a - 3600 : a; }

// Reads up to offset 81, so p needs a whole entry behind it. Names that end early stay
// zero-filled, because the entry starts cleared.
FontSubstEntry ReadEntry(const uint8_t* p) {
  FontSubstEntry e{};
  e.wChar = Le16(p);
  e.wCode = Le16(p + 2);
  // 32 characters in the answer; the last one is given up for the terminator.
  for (int i = 0; i < LF_FACESIZE - 1; ++i) {
    e.szFaceName[i] = static_cast<WCHAR>(Le16(p + 4 + 2 * i));
    if (e.szFaceName[i] == 0) break;
  }
  e.szFaceName[LF_FACESIZE - 1] = 0;
  e.lWeight = LeI32(p + 68);
  e.lItalic = LeI32(p + 72);
  e.lCharSet = LeI32(p + 76);
  e.bPitchAndFamily = p[80];
  e.bTrueTypeOnly = p[81];
  return e;
}

// The record's font as the entry asks for it, turned as the record's font is.
LOGFONTW EntryLogFont(const FontObject* font, const FontSubstEntry& e) {
  LOGFONTW lf = font->lf;
  std::memcpy(lf.lfFaceName, e.szFaceName, sizeof lf.lfFaceName);
  // Values outside the valid range are treated like kKeep, so a bad answer cannot distort the
  // request.
  if (e.lWeight != kKeep && e.lWeight >= 0 && e.lWeight <= 1000) lf.lfWeight = e.lWeight;
  if (e.lItalic != kKeep) lf.lfItalic = e.lItalic != 0 ? 1 : 0;
  if (e.lCharSet != kKeep && e.lCharSet >= 0 && e.lCharSet <= 255) lf.lfCharSet = static_cast<BYTE>(e.lCharSet);
  lf.lfPitchAndFamily = e.bPitchAndFamily;
  lf.lfOutPrecision = e.bTrueTypeOnly != 0 ? OUT_TT_ONLY_PRECIS : OUT_STRING_PRECIS;
  // font->lf is stored without the page's turn, so the turn is added here as jfSelectFont does;
  // without it substitutes would stand at another angle than their neighbours.
  lf.lfEscapement = BelowFullTurn(lf.lfEscapement + font->lRotation);
  lf.lfOrientation = BelowFullTurn(lf.lfOrientation + font->lRotation);
  return lf;
}

// Empties the slots but keeps the array. None of these fonts may still be selected in a DC.
void DeleteSlots(PlayerGlobals* g) {
  for (int32_t i = 0; i < g->nSubstFonts; ++i) {
    if (g->lphSubstFonts[i] != nullptr) DeleteObject(static_cast<HGDIOBJ>(g->lphSubstFonts[i]));
    g->lphSubstFonts[i] = nullptr;
  }
}

}  // namespace

std::vector<uint8_t> SubstRequest(const FontObject* font) {
  const size_t n = font->nSubst;
  std::vector<uint8_t> b(kSubstRequestHeader + kSubstEntrySize * n, 0);
  Put16(b.data(), kQueryFontCodeData);
  for (size_t i = 0; i < kFaceBytes / 2 && font->lf.lfFaceName[i] != 0; ++i)
    Put16(b.data() + 2 + 2 * i, font->lf.lfFaceName[i]);
  Put32(b.data() + kAtWeight, static_cast<uint32_t>(font->lf.lfWeight));
  Put32(b.data() + kAtItalic, font->lf.lfItalic != 0 ? 1 : 0);
  Put32(b.data() + kAtCharSet, font->lf.lfCharSet);
  // The count has one byte, so 256 would wrap to 0; QueryFontSubstData turns away lists longer
  // than 255 before it builds a request.
  b[kAtCount] = static_cast<uint8_t>(n);
  return b;
}

BOOL QueryFontSubstData(PlayerGlobals* g, FontObject* font) {
  // Set before anything can fail, so jfSplitString does not repeat the question for every string
  // when the driver has no answer.
  font->fFlags |= kFontSubstAsked;
  if (g->hdc == nullptr || font->nSubst == 0 || font->nSubst > 255) return FALSE;
  std::vector<uint8_t> in, out;
  try {
    in = SubstRequest(font);
    out.assign(in.size(), 0);
  } catch (const std::bad_alloc&) {
    Fail(g, 1, "memory: a substitution request");
    return FALSE;
  }
  const int size = static_cast<int>(in.size());
  const int answer = ExtEscape(g->hdc, kEscFontQuery, size, reinterpret_cast<const char*>(in.data()), size,
                               reinterpret_cast<char*>(out.data()));
  // 0 is no answer, and so is a negative one: the driver does not know the escape.
  if (answer <= 0) return FALSE;
  const DWORD n = font->nSubst;
  auto* entries = static_cast<FontSubstEntry*>(std::malloc(sizeof(FontSubstEntry) * n));
  if (entries == nullptr) {
    Fail(g, 1, "memory: the substitution data of a font");
    return FALSE;
  }
  for (DWORD i = 0; i < n; ++i) entries[i] = ReadEntry(out.data() + kSubstRequestHeader + kSubstEntrySize * i);
  // jfSplitString finds entries by lower_bound and needs this order. Being stable, the sort keeps
  // the first of two answers for one character in front, and that is the one found.
  std::stable_sort(entries, entries + n,
                   [](const FontSubstEntry& a, const FontSubstEntry& b) { return a.wChar < b.wChar; });
  // The old answer is released only once the new one is complete; pointer and count change
  // together.
  std::free(font->lpSubstData);
  font->lpSubstData = entries;
  font->nSubstData = n;
  return InitFontSubstBuffers(g, n) == 0 ? TRUE : FALSE;
}

// Provides at least count empty slots, one per answer entry, shared by all fonts through g. A
// count of 1 gives 3 slots; a later count of 5 replaces them with 5. Handles left from earlier use
// are deleted either way.
int32_t InitFontSubstBuffers(PlayerGlobals* g, DWORD count) {
  const DWORD want = std::max(count, kMinSlots);
  if (g->lphSubstFonts == nullptr || static_cast<DWORD>(g->nSubstFonts) < want) {
    auto* slots = new (std::nothrow) HANDLE[want]();
    if (slots == nullptr) return Fail(g, 1, "memory: the substitute-font slots");
    // The new array is allocated first, so a failed allocation leaves the old slots and their
    // count intact.
    CleanUpFontSubstBuffers(g);
    g->lphSubstFonts = slots;
    g->nSubstFonts = static_cast<int32_t>(want);
    return g->iError;
  }
  DeleteSlots(g);
  return g->iError;
}

void CleanUpFontSubstBuffers(PlayerGlobals* g) {
  if (g->lphSubstFonts != nullptr) DeleteSlots(g);
  delete[] g->lphSubstFonts;
  g->lphSubstFonts = nullptr;
  g->nSubstFonts = 0;
}

// Turns a distance along the baseline into x and y, with cosine and sine scaled by 8192. For text
// running upwards they are 0 and -8192, so an advance of 1000 gives (0, -1000). The product is
// 64-bit and the result is clamped to the range of a LONG.
POINT RunOffset(int64_t advance, int32_t cos8192, int32_t sin8192) {
  auto clamp = [](int64_t v) {
    return static_cast<LONG>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
  };
  return {clamp(advance * cos8192 / 8192), clamp(advance * sin8192 / 8192)};
}

// FALSE means that there is nothing to split or that an error is in g->iError; out may be partly
// filled then. On TRUE the runs are in out and their fonts in g->lphSubstFonts. out.runStarts must
// come in empty, since starts are appended.
BOOL jfSplitString(PlayerGlobals* g, FontObject* font, const WCHAR* glyphs, size_t count, SplitString& out) {
  if (font == nullptr || (font->fFlags & kFontSubstSorted) == 0 || font->nSubst == 0 || count == 0) return FALSE;
  const WORD* list = font->lpSubst;
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    if (!std::binary_search(list, list + font->nSubst, glyphs[i])) continue;
    if (!any) {
      // The first character of the list: the answer is asked for once per font.
      if ((font->fFlags & kFontSubstAsked) == 0) QueryFontSubstData(g, font);
      if (g->iError != 0 || font->nSubstData == 0) return FALSE;
      // This deletes the fonts made for the previous string, so that string must be finished with
      // its slots before the next is split.
      if (InitFontSubstBuffers(g, font->nSubstData) != 0) return FALSE;
      try {
        out.glyphs.assign(glyphs, glyphs + count);
        out.fontIndex.assign(count, 0);
        out.runStarts.reserve(count);
      } catch (const std::bad_alloc&) {
        Fail(g, 1, "memory: a split string");
        return FALSE;
      }
      const LONG escapement = BelowFullTurn(font->lf.lfEscapement + font->lRotation);
      // The angle is taken the other way round because y points down: escapement 900 becomes 270
      // degrees, with cosine 0 and sine -1, so the text climbs.
      const double a = (3600 - escapement) * std::numbers::pi / 1800.0;
      out.cos8192 = static_cast<int32_t>(std::lround(std::cos(a) * 8192.0));
      out.sin8192 = static_cast<int32_t>(std::lround(std::sin(a) * 8192.0));
      any = true;
    }
    const FontSubstEntry* data = font->lpSubstData;
    const FontSubstEntry* e = std::lower_bound(data, data + font->nSubstData, glyphs[i],
                                               [](const FontSubstEntry& x, WCHAR c) { return x.wChar < c; });
    if (e == data + font->nSubstData || e->wChar != glyphs[i]) continue;  // the model does not replace it
    const size_t k = static_cast<size_t>(e - data);
    // A substitute is made at its first use in the string and shared by later characters with the
    // same entry.
    if (g->lphSubstFonts[k] == nullptr) {
      LOGFONTW lf = EntryLogFont(font, *e);
      HFONT f = jfCreateFont(g, &lf);
      if (f == nullptr) {
        Fail(g, 1, "font: a substitute font cannot be made");
        return FALSE;
      }
      g->lphSubstFonts[k] = f;
    }
    out.glyphs[i] = e->wCode;
    // Index 0 stands for the record's own font, so slot k is written as k + 1. With at most 255
    // entries this fits a BYTE.
    out.fontIndex[i] = static_cast<BYTE>(k + 1);
  }
  if (!any) return FALSE;
  bool marked = false;
  for (size_t i = 0; i < count; ++i) {
    marked = marked || out.fontIndex[i] != 0;
    // A run starts wherever the font changes: indexes 0 0 2 2 0 give starts 0, 2 and 4.
    if (i == 0 || out.fontIndex[i] != out.fontIndex[i - 1]) out.runStarts.push_back(i);
  }
  // Listed characters were met, but the answer replaces none of them, so the string can be drawn
  // whole.
  if (!marked) {
    out.runStarts.clear();
    return FALSE;
  }
  return TRUE;
}

}  // namespace velq::player
