// Fonts: records 10 and 11 filed in the object store, their LOGFONTW built from the font header,
// and their realisation for the page they are selected on, with the character-set retries of a
// TrueType request.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "finishing/journal/le.h"
#include "platform/gdi/dc_state.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr size_t kFontHeader = 56;
constexpr int kMaxFaceChars = LF_FACESIZE - 1;  // lfFaceName always keeps its terminator
constexpr DWORD kTurned = 0x1, kTurnDirection = 0x2;
constexpr BYTE kStyleItalic = 0x01, kStyleUnderline = 0x02, kStyleStrikeOut = 0x10;

// The character sets a TrueType request tries after its own, in order.
constexpr BYTE kAltCharSets[] = {238, 161, 186, 204, 162, 177, 178, 222, 136, 128, 129, 130, 134, 0};

struct Transform {
  float m11, m12, m21, m22, dx, dy;
};

Transform ReadTransform(const uint8_t* h) {
  return {LeF32(h + 12), LeF32(h + 16), LeF32(h + 20), LeF32(h + 24), LeF32(h + 28), LeF32(h + 32)};
}

// A product with the translation added and taken away again, in single precision as the
// recording side computed it.
float Through(float v, float d) {
  // The volatile store forces rounding to single precision and stops the compiler from cancelling
  // d. With v = 0.1 and d = 16777216 the sum rounds to 16777216 and the result is 0.
  volatile float t = v + d;
  return t - d;
}

double Length(float a, float b) { return std::hypot(static_cast<double>(a), static_cast<double>(b)); }

LONG RoundAway(double v) { return static_cast<LONG>(std::lround(v)); }

int16_t Signed16(const uint8_t* p) { return static_cast<int16_t>(Le16(p)); }

// Sends the vertical vector (0, e) through the matrix and measures it, so a turn does not change
// the size. With e = 100, m21 = 0, m22 = 2 and no translation the length is 200, and
// calculate_font_height returns -200.
double HeightLength(const uint8_t* h) {
  const Transform t = ReadTransform(h);
  const float e = static_cast<float>(Signed16(h + 8));
  return Length(Through(e * t.m21, t.dx), Through(e * t.m22, t.dy));
}

double WidthLength(const uint8_t* h) {
  const Transform t = ReadTransform(h);
  const float w = static_cast<float>(Signed16(h + 10));
  return Length(Through(w * t.m11, t.dx), Through(w * t.m12, t.dy));
}

// One subtraction is enough for the sums made here: 1800 + 2700 = 4500 becomes 900. Negative
// angles pass unchanged.
LONG BelowFullTurn(LONG a) { return a >= 3600 ? a - 3600 : a; }

// Takes a font whose handle is gone out of the cache.
void DropFromCache(PlayerGlobals* g, DWORD id) {
  // The first word is the count and the ids start at the third. Later ids move down one place, so
  // their order survives the removal.
  DWORD* e = g->FontCache.entries;
  DWORD* ids = e + 2;
  for (DWORD i = 0; i < e[0] && i < kCacheCapacity; ++i) {
    if (ids[i] != id) continue;
    for (DWORD j = i; j + 1 < e[0]; ++j) ids[j] = ids[j + 1];
    e[0] -= 1;
    return;
  }
}

}  // namespace

// Angle of the vector (x, y) in tenths of a degree, counterclockwise with y pointing down: (0, -1)
// gives 900. The null vector gives 0.
LONG jf_atan(double x, double y) {
  const double ny = 0.0 - y;  // a level vector pointing left is +1800, not -1800
  // A slope above 573 is within about a tenth of a degree of vertical and snaps to it; testing x
  // == 0 first also avoids the division by zero.
  if (x == 0 || std::fabs(y / x) > 573.0) return ny > 0 ? 900 : (ny < 0 ? -900 : 0);
  return RoundAway(std::atan2(ny, x) * 1800.0 / std::numbers::pi);
}

// A negative lfHeight asks GDI for the character height, without the internal leading; a positive
// one would mean the cell height.
LONG calculate_font_height(const uint8_t* h) { return -RoundAway(HeightLength(h)); }

LONG calculate_font_width(const uint8_t* h) {
  const double lw = WidthLength(h), lh = HeightLength(h);
  // Equal angles mean that the transform kept the proportions, and width 0 lets GDI choose the
  // natural width. A 50 by 100 font doubled both ways gives -634 twice, so 0; doubled in width
  // only, it gives -634 against -450, so the width 100 is returned.
  if (jf_atan(Signed16(h + 10), Signed16(h + 8)) == jf_atan(lw, lh)) return 0;
  return RoundAway(lw);
}

LONG calculate_font_orientation(const uint8_t* h) {
  const Transform t = ReadTransform(h);
  return jf_atan(static_cast<float>(t.m11 + t.dx), static_cast<float>(t.m12 + t.dy));
}

LONG calculate_font_escapement(const uint8_t* h) {
  const int32_t ex = LeI32(h + 36), ey = LeI32(h + 40);
  // A recorded direction wins; when both parts are 0 the text runs along the glyphs' own
  // orientation.
  if (ex != 0 || ey != 0) return jf_atan(ex, ey);
  return calculate_font_orientation(h);
}

int32_t CreateDFontRecord(PlayerGlobals* g, const Record& r) {
  if (r.type == JR_DFONT) {
    if (GetPlayerObject(kObjFont, 0) != nullptr) return g->iError;
    auto* o = static_cast<FontObject*>(CreatePlayerObject(kObjFont, 0, sizeof(FontObject)));
    if (o == nullptr) return FailAt(g, 1, "memory: a font object", r.pos);
    return g->iError;
  }
  const Font& f = r.font;
  if (r.header.size() < kFontHeader) return FailAt(g, 1, "font.header: shorter than 56 bytes", r.pos);
  // The counts are in 16-bit units and the spans in bytes. The loops below read by the counts, so
  // a mismatch would take them past the data.
  if (f.face.size() != size_t{f.faceLength} * 2 || f.subst.size() != size_t{f.substCount} * 2)
    return FailAt(g, 1, "font.lengths: the face name or substitution list does not fit the record", r.pos);
  if (GetPlayerObject(kObjFont, f.fontId) != nullptr) return g->iError;  // met before: skipped
  const uint8_t* h = r.header.data();
  LOGFONTW lf{};
  lf.lfHeight = calculate_font_height(h);
  lf.lfWidth = calculate_font_width(h);
  lf.lfOrientation = calculate_font_orientation(h);
  lf.lfEscapement = calculate_font_escapement(h);
  lf.lfWeight = Le16(h + 44);
  const BYTE style = h[46];
  lf.lfItalic = (style & kStyleItalic) != 0 ? 1 : 0;
  lf.lfUnderline = (style & kStyleUnderline) != 0 ? 1 : 0;
  lf.lfStrikeOut = (style & kStyleStrikeOut) != 0 ? 1 : 0;
  lf.lfCharSet = h[48];
  lf.lfOutPrecision = h[49];
  lf.lfClipPrecision = h[50];
  lf.lfQuality = h[51];
  lf.lfPitchAndFamily = h[52];
  const int chars = std::min<int>(f.faceLength, kMaxFaceChars);
  for (int i = 0; i < chars; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(Le16(f.face.data() + 2 * i));
  lf.lfFaceName[chars] = 0;
  if (f.embeddedFont != 0) {
    lf.lfClipPrecision |= CLIP_EMBEDDED;
    // This needs the finished LOGFONTW, because the face is looked for among the DC's fonts by its
    // attributes. It also comes before the font is filed, so an error leaves no half-made font
    // object behind.
    if (jfReadTrueTypeData(g, f.embeddedFont, &lf) != 0) return g->iError;
  }

  WORD* subst = nullptr;
  const DWORD nSubst = f.deviceFont != 0 ? f.substCount : 0;
  if (nSubst > 0) {
    subst = static_cast<WORD*>(std::malloc(sizeof(WORD) * nSubst));
    if (subst == nullptr) return FailAt(g, 1, "memory: a substitution list", r.pos);
    for (DWORD i = 0; i < nSubst; ++i) subst[i] = Le16(f.subst.data() + 2 * i);
    // jfSplitString searches this list by halves, and it does so only when kFontSubstSorted is set
    // below.
    std::sort(subst, subst + nSubst);
  }
  auto* o = static_cast<FontObject*>(CreatePlayerObject(kObjFont, f.fontId, sizeof(FontObject)));
  if (o == nullptr) {
    // Until the object takes the list over, it belongs to this function; afterwards jfDeleteFont
    // frees it.
    std::free(subst);
    return FailAt(g, 1, "memory: a font object", r.pos);
  }
  o->id = f.fontId;
  o->lf = lf;
  o->dwEmbedded = f.embeddedFont;
  o->nSubst = nSubst;
  o->lpSubst = subst;
  o->fFlags = nSubst > 0 ? kFontSubstSorted : 0;
  return g->iError;
}

LONG FontPageRotation(const PlayerGlobals* g) {
  // The half turn is the mapping's own (its extents are negated, which turns the glyphs with it).
  if ((g->dwPageFlags & kTurned) == 0) return 0;
  return (g->dwPageFlags & kTurnDirection) != 0 ? 900 : 2700;
}

// Judges the font currently selected in hdc, so it must be selected first. The face name has to
// agree exactly, including case.
BOOL RealizedFontMatches(HDC hdc, const LOGFONTW* lf) {
  TEXTMETRICW tm{};
  WCHAR face[LF_FACESIZE] = {};
  if (!GetTextMetricsW(hdc, &tm) || GetTextFaceW(hdc, LF_FACESIZE, face) == 0) return FALSE;
  face[LF_FACESIZE - 1] = 0;
  for (int i = 0; i < LF_FACESIZE; ++i) {
    if (face[i] != lf->lfFaceName[i]) return FALSE;
    if (face[i] == 0) break;
  }
  if (tm.tmWeight != lf->lfWeight) return FALSE;
  if ((tm.tmItalic != 0) != (lf->lfItalic != 0) || (tm.tmUnderlined != 0) != (lf->lfUnderline != 0) ||
      (tm.tmStruckOut != 0) != (lf->lfStrikeOut != 0))
    return FALSE;
  if ((tm.tmPitchAndFamily & 0xF0) != (lf->lfPitchAndFamily & 0xF0)) return FALSE;
  // The GDI name is inverted: this bit is set for a variable-pitch font and clear for a
  // fixed-pitch one.
  const BOOL variable = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
  const BYTE pitch = lf->lfPitchAndFamily & 0x03;  // 1 fixed, 2 variable
  if (pitch == 1 && variable) return FALSE;
  if (pitch == 2 && !variable) return FALSE;
  return TRUE;
}

namespace {

// Selects the font into the DC for a moment and answers whether it passes; the DC's selection is
// as before afterwards.
bool TryFont(HDC hdc, HFONT font, const LOGFONTW* lf, bool needMatch) {
  HGDIOBJ previous = SelectObject(hdc, static_cast<HGDIOBJ>(font));
  if (previous == nullptr) return false;
  TEXTMETRICW tm{};
  bool ok = GetTextMetricsW(hdc, &tm) && (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
  if (ok && needMatch) ok = RealizedFontMatches(hdc, lf) != FALSE;
  // Restoring the selection comes before the return because the caller deletes a rejected font,
  // and a font must not be deleted while it is selected in a DC.
  SelectObject(hdc, previous);
  return ok;
}

}  // namespace

// Only an OUT_TT_PRECIS request with a DC is tested. Its own character set merely has to yield a
// TrueType font, while an alternative must also match face, weight, style and pitch. The set that
// worked is written back to lf. The caller owns the returned font, which can be null.
HFONT jfCreateFont(PlayerGlobals* g, LOGFONTW* lf) {
  HFONT font = CreateFontIndirectW(lf);
  if (font == nullptr || lf->lfOutPrecision != OUT_TT_PRECIS || g->hdc == nullptr) return font;
  if (TryFont(g->hdc, font, lf, false)) return font;
  DeleteObject(static_cast<HGDIOBJ>(font));
  LOGFONTW attempt = *lf;
  for (BYTE charSet : kAltCharSets) {
    attempt.lfCharSet = charSet;
    HFONT f = CreateFontIndirectW(&attempt);
    if (f == nullptr) continue;
    if (TryFont(g->hdc, f, &attempt, true)) {
      lf->lfCharSet = charSet;
      return f;
    }
    DeleteObject(static_cast<HGDIOBJ>(f));
  }
  // No set passed, so the original request is made again and GDI's own match is accepted.
  return CreateFontIndirectW(lf);
}

// Selects the font for drawing, making its handle on first use or when the page's rotation differs
// from the one it was made for. Each success must be paired with jfUnSelectFont before the next
// selection of the same id, or hPrevious would hold this font itself.
int32_t jfSelectFont(PlayerGlobals* g, DWORD id) {
  auto* o = static_cast<FontObject*>(GetPlayerObject(kObjFont, id));
  if (o == nullptr) o = static_cast<FontObject*>(RetrieveJournalObject(g, id, kObjFont));
  if (o == nullptr) return g->iError != 0 ? g->iError : Fail(g, 1, "font: no object");
  const LONG rotation = FontPageRotation(g);
  const bool fresh = o->hFont == nullptr;
  if (fresh || o->lRotation != rotation) {
    if (o->hFont != nullptr) DeleteObject(static_cast<HGDIOBJ>(o->hFont));
    o->hFont = nullptr;
    // The rotation goes into a copy. Were it stored in o->lf, the next page with another rotation
    // would add its turn on top of this one.
    LOGFONTW lf = o->lf;
    lf.lfEscapement = BelowFullTurn(lf.lfEscapement + rotation);
    lf.lfOrientation = BelowFullTurn(lf.lfOrientation + rotation);
    HFONT font = jfCreateFont(g, &lf);
    if (font == nullptr) {
      // The old handle is already deleted, so its cache entry must go too; a fresh font was not
      // entered yet.
      if (!fresh) DropFromCache(g, o->id);
      return Fail(g, 1, "font: the GDI font cannot be made for " + std::to_string(id));
    }
    // A later rebuild then starts with the character set that worked instead of repeating the
    // retries.
    o->lf.lfCharSet = lf.lfCharSet;
    o->hFont = font;
    o->lRotation = rotation;
  }
  if (fresh) InsertMRUObject(g, kObjFont, o->id);
  else RefreshMRUObject(g, kObjFont, o->id);
  HGDIOBJ previous = SelectObject(g->hdc, static_cast<HGDIOBJ>(o->hFont));
  if (previous == nullptr) return Fail(g, 1, "font: SelectObject failed");
  o->hPrevious = previous;
  return g->iError;
}

void jfUnSelectFont(PlayerGlobals* g, DWORD id) {
  auto* o = static_cast<FontObject*>(GetPlayerObject(kObjFont, id));
  if (o == nullptr || o->hPrevious == nullptr) return;
  SelectObject(g->hdc, o->hPrevious);
  o->hPrevious = nullptr;
}

// Gives up only the GDI handle. The object keeps its LOGFONTW and lists, so the next jfSelectFont
// finds it fresh and makes the font again.
void jfFreeFont(FontObject* f) {
  if (f == nullptr || f->hFont == nullptr) return;
  DeleteObject(static_cast<HGDIOBJ>(f->hFont));
  f->hFont = nullptr;
}

BOOL jfDeleteFont(DWORD id) {
  auto* o = static_cast<FontObject*>(GetPlayerObject(kObjFont, id));
  if (o == nullptr) return FALSE;
  jfFreeFont(o);
  // Both lists go before the object, which holds the only pointers to them used here.
  std::free(o->lpSubst);
  std::free(o->lpSubstData);
  RemovePlayerObject(kObjFont, id);
  return TRUE;
}

}  // namespace velq::player
