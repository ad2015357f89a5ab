// Type 1 fonts of TrueType outlines. The glyph outlines come from the realisation as device paths
// and are mapped back to notional units; the charstrings are encrypted with their own key and the
// private part of the font with the eexec key.
#include "pscore/text/font_type1.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/formatter.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/font_download.h"
#include "pscore/text/font_names.h"
#include "pscore/text/standard_names.h"

namespace velq::pscore {
namespace {

// Writes a TrueType font to the job as a Type 1 font. WriteType1Header emits the plain dictionary,
// opens the eexec section and leaves the Private and CharStrings dictionaries open for glyphs;
// OpenType1Bracket reopens them for a font defined earlier, and EndType1Definition closes either.
// Each glyph is built from its path as a charstring, encrypted with the charstring key and then
// encrypted again as part of the section. The running key and the choice between hex and ASCII85
// live in the PDEV, so everything between opening and closing has to pass through EexecWrite, in
// order.
constexpr size_t kCharStringStart = 2048;
constexpr size_t kCharStringGrowth = 512;

struct WeightRow {
  const char* name;
  BYTE weight;
};
// The search takes the first row whose weight is not below the font's PANOSE weight, so the order
// of the rows matters: 0 gives Light, 5 gives Book and 9 gives Heavy. The last row also serves
// weights above 10.
constexpr WeightRow kWeights[] = {
    {"Light", 3},  {"LightCondensed", 3},  {"Book", 5},       {"Medium", 6},       {"Roman", 6},
    {"Regular", 6}, {"Italic", 6},         {"MediumCondensed", 6}, {"Bold", 8},   {"BoldItalic", 8},
    {"Demi", 7},   {"Poster", 8},          {"Heavy", 9},      {"Black", 10},       {"BlackCondensed", 10},
    {"BoldCondensed", 8},
};

void Append(CharString* cs, BYTE b) {
  // A failure sticks: later bytes are dropped, so callers can append freely and test fFailed once
  // at the end. The bytes gathered so far stay allocated until FreeCharString.
  if (cs->fFailed) return;
  if (cs->cb == cs->cbAlloc) {
    // The buffer grows from 2048 to 2560 bytes, then by 512 each time.
    const size_t grown = cs->cbAlloc == 0 ? kCharStringStart : cs->cbAlloc + kCharStringGrowth;
    auto* p = static_cast<BYTE*>(CoreHeapAlloc(grown));
    if (p == nullptr) {
      cs->fFailed = TRUE;
      return;
    }
    if (cs->cb > 0) std::memcpy(p, cs->lpData, cs->cb);
    CoreHeapFree(cs->lpData);
    cs->lpData = p;
    cs->cbAlloc = grown;
  }
  cs->lpData[cs->cb++] = b;
}

// A UTF-16 string of the IFIMETRICS in ANSI, cut to 80 bytes and made safe; empty when the
// offset does not lead to a terminated string inside the record.
void IfiString(const IFIMETRICS* ifi, PTRDIFF32 offset, CHAR* out, size_t size) {
  out[0] = 0;
  // The string must start behind the fixed part of the record and at an even offset, since it is
  // read as WCHARs.
  if (ifi == nullptr || offset < static_cast<PTRDIFF32>(sizeof(IFIMETRICS)) || (offset & 1) != 0) return;
  const size_t end = ifi->cjThis;
  const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
  size_t at = static_cast<size_t>(offset);
  bool terminated = false;
  // The terminator is looked for inside cjThis before the copy, so that the copy cannot run past
  // the end of the record.
  for (; at + 1 < end; at += 2) {
    if (base[at] == 0 && base[at + 1] == 0) {
      terminated = true;
      break;
    }
  }
  if (!terminated) return;
  CopyUnicode2Str(out, reinterpret_cast<const WCHAR*>(base + offset), static_cast<INT>(size), static_cast<INT>(size));
  out[size - 1] = 0;
  MakeSafeName(out);
}

// Notional units x 16 of a device point in 28.4 (y up), divided by 16 when the em is large.
struct Mapper {
  XFORMOBJ* xo;
  BOOL fDivide;
  // Stays FALSE after one bad point, which rejects the whole glyph.
  BOOL fOk;
  void Map(LONG x, LONG y, LONG* ox, LONG* oy) {
    // The input is in 28.4 but is mapped as plain integers, hence the factor of 16. At half a
    // pixel per unit, 10 pixels come in as 160 and go out as 320, which is 20 units times 16.
    POINTL in[2] = {{x, y}, {0, 0}};
    POINTL out[2] = {};
    if (!XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 2, in, out)) {
      fOk = FALSE;
      *ox = *oy = 0;
      return;
    }
    // As a vector: the transform's offset, if any, does not move the glyph.
    int64_t u = static_cast<int64_t>(out[0].x) - out[1].x;
    // Device y runs down and glyph y runs up, hence the minus.
    int64_t v = -(static_cast<int64_t>(out[0].y) - out[1].y);
    if (fDivide) {
      // Rounds to whole units with an exact half going down: 24 gives 1 and 25 gives 2.
      u = (u + 7) >> 4;
      v = (v + 7) >> 4;
    }
    // A quarter of the LONG range leaves room for the difference of any two mapped points, which
    // the drawing operators need.
    if (u < INT32_MIN / 4 || u > INT32_MAX / 4 || v < INT32_MIN / 4 || v > INT32_MAX / 4) fOk = FALSE;
    *ox = static_cast<LONG>(u);
    *oy = static_cast<LONG>(v);
  }
};

LONG Round3232(const FIX3232& f) {
  // Half a unit is added before the shift, so 5.5 gives 6 and -0.25 gives 0.
  const int64_t v = (static_cast<int64_t>(f.HighPart) * 4294967296LL + f.LowPart + 2147483648LL) >> 32;
  return static_cast<LONG>(v);
}

// Type 1 drawing operators take distances, so the last point written is kept here. A path operator
// that moves the point without updating curX and curY would shift everything after it.
struct Outline {
  CharString* cs;
  LONG curX, curY;
};

void Operands(Outline& o, WORD command, std::initializer_list<LONG> values) {
  WriteCharString(o.cs, command, values.begin(), static_cast<INT>(values.size()));
}

void MoveTo(Outline& o, LONG x, LONG y) {
  const LONG dx = x - o.curX, dy = y - o.curY;
  // A move along one axis needs a single operand. When nothing moves at all, hmoveto with 0 is
  // written, so a subpath still gets its start.
  if (dy == 0) {
    Operands(o, kCsHmoveto, {dx});
  } else if (dx == 0) {
    Operands(o, kCsVmoveto, {dy});
  } else {
    Operands(o, kCsRmoveto, {dx, dy});
  }
  o.curX = x;
  o.curY = y;
}

void LineTo(Outline& o, LONG x, LONG y) {
  const LONG dx = x - o.curX, dy = y - o.curY;
  if (dy == 0) {
    Operands(o, kCsHlineto, {dx});
  } else if (dx == 0) {
    Operands(o, kCsVlineto, {dy});
  } else {
    Operands(o, kCsRlineto, {dx, dy});
  }
  o.curX = x;
  o.curY = y;
}

void CurveTo(Outline& o, const LONG* p) {
  // The six values of p are absolute points; each distance is taken from the point before it.
  const LONG dx1 = p[0] - o.curX, dy1 = p[1] - o.curY;
  const LONG dx2 = p[2] - p[0], dy2 = p[3] - p[1];
  const LONG dx3 = p[4] - p[2], dy3 = p[5] - p[3];
  // A curve that leaves vertically and arrives horizontally, or the reverse, has two zero
  // distances, and the shorter operators leave them out.
  if (dx1 == 0 && dy3 == 0) {
    Operands(o, kCsVhcurveto, {dy1, dx2, dy2, dx3});
  } else if (dy1 == 0 && dx3 == 0) {
    Operands(o, kCsHvcurveto, {dx1, dx2, dy2, dy3});
  } else {
    Operands(o, kCsRrcurveto, {dx1, dy1, dx2, dy2, dx3, dy3});
  }
  o.curX = p[4];
  o.curY = p[5];
}

// One piece as hex or into the ASCII85 encoder, already encrypted.
BOOL WriteEncrypted(PDEV* pdev, BYTE* data, size_t length) {
  // The data is encrypted in place, so callers pass a buffer they can spare. The key is kept for
  // the next piece, because the section is one continuous cipher stream.
  pdev->wEexecKey = Type1Encrypt(data, length, pdev->wEexecKey);
  if (length > 0xFFFFFFFFu) return FALSE;
  if (pdev->fEexecAscii85) return WriteBytes(pdev->out, data, static_cast<DWORD>(length), kModePostScript);
  return WriteHex(pdev->out, static_cast<DWORD>(length), data, kModePostScript);
}

// The start of an eexec section: with ASCII85 text the section's text is executed from an
// ASCII85-decoded stream; when the encoder cannot be had the section goes out as hex.
void OpenEexecSection(PDEV* pdev) {
  CoreOutput& out = pdev->out;
  pdev->fEexecAscii85 = FALSE;
  if (pdev->fAscii85Text && PushFilter(out, kFilterAscii85, nullptr, nullptr)) {
    // This line must reach the interpreter undecoded, so it goes below the filter just pushed. It
    // is written only after the push succeeded; otherwise the printer would expect ASCII85 and
    // receive hex.
    static const char kExec[] = "currentfile /ASCII85Decode filter cvx exec\n";
    WriteBelow(out, kExec, sizeof kExec - 1);
    pdev->fEexecAscii85 = TRUE;
  }
  WriteString(out, "currentfile eexec\n", kModePostScript);
  // Comes after fEexecAscii85 is settled, since the lead bytes already go out in the chosen form.
  StartEexec(pdev);
}

}  // namespace

// Each cipher byte feeds the next key, so the returned key lets a stream be encrypted in pieces
// with the same result as in one. With key 55665 a byte 0 becomes 217 and the next key is 54849.
WORD Type1Encrypt(BYTE* data, size_t length, WORD key) {
  uint32_t r = key;
  for (size_t i = 0; i < length; ++i) {
    const BYTE c = static_cast<BYTE>(data[i] ^ (r >> 8));
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
    data[i] = c;
  }
  return static_cast<WORD>(r);
}

// Must come before the first append; it frees nothing, so a string in use goes through
// FreeCharString instead.
void InitCharString(CharString* cs) { *cs = CharString{nullptr, 0, 0, FALSE}; }

void FreeCharString(CharString* cs) {
  CoreHeapFree(cs->lpData);
  InitCharString(cs);
}

void EncodeCharStringNumber(CharString* cs, LONG v) {
  // One byte covers -107 to 107, with 0 stored as 139.
  if (v >= -107 && v <= 107) {
    Append(cs, static_cast<BYTE>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    // Two bytes: for 1000, w is 892 = 3 * 256 + 124, which gives 250 and 124. The negative branch
    // differs only in its base, so -1000 gives 254 and 124.
    const LONG w = v - 108;
    Append(cs, static_cast<BYTE>(w / 256 + 247));
    Append(cs, static_cast<BYTE>(w % 256));
  } else if (v >= -1131 && v <= -108) {
    const LONG w = -v - 108;
    Append(cs, static_cast<BYTE>(w / 256 + 251));
    Append(cs, static_cast<BYTE>(w % 256));
  } else {
    // Other values take 255 and four bytes, highest first: 2000 becomes 255, 0, 0, 7, 208. The
    // unsigned copy keeps the two's complement bits of a negative number.
    const uint32_t u = static_cast<uint32_t>(v);
    Append(cs, 255);
    for (int shift = 24; shift >= 0; shift -= 8) Append(cs, static_cast<BYTE>(u >> shift));
  }
}

void WriteCharString(CharString* cs, WORD command, const LONG* operands, INT count) {
  for (INT i = 0; i < count; ++i) EncodeCharStringNumber(cs, operands[i]);
  // A command above 0xFF is a two-byte operator, with the escape byte in its high half.
  if (command > 0xFF) Append(cs, static_cast<BYTE>(command >> 8));
  Append(cs, static_cast<BYTE>(command & 0xFF));
}

// Every section starts again from the initial key. The interpreter discards the first four
// decrypted bytes, so these lead bytes stand in front of the real text; they are copied because
// encryption works in place.
void StartEexec(PDEV* pdev) {
  pdev->wEexecKey = kEexecKey;
  BYTE lead[4];
  std::memcpy(lead, kType1Lead, sizeof lead);
  WriteEncrypted(pdev, lead, sizeof lead);
}

BOOL EexecWrite(PDEV* pdev, const void* data, size_t length) {
  if (length == 0) return TRUE;
  if (data == nullptr) return FALSE;
  BYTE chunk[512];
  const auto* p = static_cast<const BYTE*>(data);
  BOOL ok = TRUE;
  // A hex piece is encrypted whole, so that its lines keep their 128 digits; ASCII85 pieces pass
  // through a fixed buffer.
  if (!pdev->fEexecAscii85) {
    // The caller's data is const and encryption overwrites its input, hence the copy.
    BYTE* copy = static_cast<BYTE*>(CoreHeapAlloc(length));
    if (copy == nullptr) return FALSE;
    std::memcpy(copy, p, length);
    ok = WriteEncrypted(pdev, copy, length);
    CoreHeapFree(copy);
    return ok;
  }
  while (length > 0) {
    const size_t n = length < sizeof chunk ? length : sizeof chunk;
    std::memcpy(chunk, p, n);
    // WriteEncrypted stands before ok, so the remaining pieces are still encrypted and written
    // after one has failed.
    ok = WriteEncrypted(pdev, chunk, n) && ok;
    p += n;
    length -= n;
  }
  return ok;
}

BOOL EexecPrintf(PDEV* pdev, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const size_t n = FormatText(text, sizeof text, format, args);
  va_end(args);
  // A count above the buffer is refused before anything is encrypted, so the running key does not
  // move.
  if (n > sizeof text) return FALSE;
  return EexecWrite(pdev, text, n);
}

namespace {

// An empty .notdef: the lead bytes, 0 0 hsbw, endchar.
BOOL WriteEmptyNotdef(PDEV* pdev) {
  CharString cs;
  InitCharString(&cs);
  // Charstrings too begin with four bytes that the interpreter throws away after decryption.
  for (BYTE b : kType1Lead) Append(&cs, b);
  const LONG zero[2] = {0, 0};
  WriteCharString(&cs, kCsHsbw, zero, 2);
  WriteCharString(&cs, kCsEndchar, nullptr, 0);
  BOOL ok = !cs.fFailed;
  if (ok) {
    Type1Encrypt(cs.lpData, cs.cb, kCharStringKey);
    // The count includes the lead bytes, and exactly one blank follows RD: readstring takes the
    // very next byte as data.
    EexecPrintf(pdev, "/.notdef %d RD ", static_cast<int>(cs.cb));
    EexecWrite(pdev, cs.lpData, cs.cb);
    ok = EexecPrintf(pdev, " ND\n");
  }
  FreeCharString(&cs);
  return ok;
}

// The glyphs of a glyph map: code 0's glyph as .notdef, then every code below n whose glyph
// differs from code 0's. A handle past the font's glyphs is left out (code 0's gives the empty
// .notdef), and so is a glyph whose outline cannot be had.
BOOL WriteMappedType1Glyphs(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, ULONG n) {
  const ULONG glyphs = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
  const ULONG notdef = r->lpGlyphs[0];
  // A glyph that cannot be built writes nothing, so the empty .notdef can take its place without a
  // second entry.
  if (notdef >= glyphs || !WriteType1Glyph(pdev, pfo, r, notdef, 0)) {
    if (!WriteEmptyNotdef(pdev)) return FALSE;
  }
  for (ULONG code = 1; code < n; ++code) {
    const ULONG hg = r->lpGlyphs[code];
    // A code that shares code 0's glyph needs no entry: a name missing from CharStrings is shown
    // as .notdef, which is that same glyph.
    if (hg == notdef || hg >= glyphs) continue;
    WriteType1Glyph(pdev, pfo, r, hg, code);
  }
  return TRUE;
}

}  // namespace

BOOL WriteType1Header(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, const CHAR* name) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (ifi == nullptr) return FALSE;
  CoreOutput& out = pdev->out;
  WritePrintf(out, "%%!FontType1-1.0: %s\n", name);
  WriteString(out, "11 dict begin\n/FontInfo 8 dict dup begin\n", kModePostScript);
  CHAR text[kFontNameSize];
  IfiString(ifi, ifi->dpwszUniqueName, text, sizeof text);
  // The base fonts of a composite font share one family, and the suffix tells them apart: slot 250
  // adds "_001".
  if (IsComposite(r)) AppendBaseFontSuffix(text, sizeof text, r->wNextSlot);
  WritePrintf(out, "/FullName (%s) def\n", text);
  IfiString(ifi, ifi->dpwszFamilyName, text, sizeof text);
  if (IsComposite(r)) AppendBaseFontSuffix(text, sizeof text, r->wNextSlot);
  WritePrintf(out, "/FamilyName (%s) def\n", text);
  // Starts at the last row, which stays when no row is heavy enough.
  const WeightRow* weight = &kWeights[sizeof kWeights / sizeof kWeights[0] - 1];
  for (const WeightRow& row : kWeights) {
    if (row.weight >= ifi->panose.bWeight) {
      weight = &row;
      break;
    }
  }
  WritePrintf(out, "/Weight (%s) def\n", weight->name);
  // The angle comes in tenths of a degree and is passed to %f in 24.8: -120 becomes -3072, which
  // is -12. The 64-bit product keeps the factor of 256 from overflowing.
  WritePrintf(out, "/ItalicAngle %f def\n", static_cast<int>(static_cast<int64_t>(ifi->lItalicAngle) * 256 / 10));
  WritePrintf(out, "/isFixedPitch %b def\n", static_cast<int>(ifi->jWinPitchAndFamily & 1));
  WritePrintf(out, "/UnderlinePosition %d def\n", static_cast<int>(ifi->fwdUnderscorePosition));
  WritePrintf(out, "/UnderlineThickness %d def\n", static_cast<int>(ifi->fwdUnderscoreSize));
  WriteString(out, "end def\n", kModePostScript);
  WritePrintf(out, "/FontName /%s def\n", name);
  WriteString(out, "/PaintType 0 def\n/FontType 1 def\n", kModePostScript);
  // A font of a small em keeps the 16 fractions of a unit that the mapped outline carries.
  const LONG em = ifi->fwdUnitsPerEm >= pdev->iEmLimit ? ifi->fwdUnitsPerEm : ifi->fwdUnitsPerEm * 16;
  WritePrintf(out, "/FontMatrix [1 %d div 0 0 1 %d div 0 0] def\n", static_cast<int>(em), static_cast<int>(em));
  WriteString(out, "/FontBBox [0 0 0 0]def\n/Encoding 256 array ", kModePostScript);
  // The glyphs are named by LATENC or by /G and their code.
  const ULONG n = r->cGlyphs < 255 ? r->cGlyphs : 255;
  // WriteType1Glyph makes the same test when it names a glyph, so the encoding and the CharStrings
  // entries use the same names. In this branch code c reads entry c + 1 of LATENC, and a 0 there
  // means .notdef.
  if (UsesStandardNames(pdev, r, ifi->jWinCharSet)) {
    WriteString(out,
                "def 0 1 255 { Encoding exch dup LATENC exch 1 add get dup 0 eq { pop /.notdef } if put }for\n",
                kModePostScript);
  } else {
    // With n = 200, EA is given 199, the last code in use, and the next line sets codes 200 to 255
    // to .notdef.
    WritePrintf(out, "%d EA\n", static_cast<int>(n - 1));
    WritePrintf(out, "%d 1 255 {1 index exch /.notdef put} for def\n", static_cast<int>(n));
  }
  // Leaves the font dictionary on the operand stack, where the encrypted part picks it up with dup
  // and 2 index.
  WriteString(out, "currentdict end\n", kModePostScript);
  OpenEexecSection(pdev);
  // Six entries are written for every font and two more for the character sets below, which fills
  // the 8 places; another entry needs a larger dictionary.
  EexecPrintf(pdev, "dup/Private 8 dict dup begin");
  EexecPrintf(pdev, "/RD{string currentfile exch readstring pop}def");
  EexecPrintf(pdev, "/ND{def}def/NP{put}def");
  EexecPrintf(pdev, "/BlueValues[]def");
  EexecPrintf(pdev, "/MinFeature{16 16}def");
  EexecPrintf(pdev, "/password 5839 def ");
  switch (ifi->jWinCharSet) {
    case 128:
    case 129:
    case 134:
    case 136:
    case 163:
    case 222:
      // LanguageGroup 1 tells the rasteriser to expect dense characters such as ideographs.
      EexecPrintf(pdev, "/LanguageGroup 1 def /RndStemUp false def ");
      break;
    default:
      break;
  }
  EexecPrintf(pdev, "2 index /CharStrings 256 dict dup begin");
  // Either way both dictionaries are still open on return, and EndType1Definition with newFont
  // TRUE has to close them. An identity font starts with .notdef alone.
  if (!r->fIdentity) return WriteMappedType1Glyphs(pdev, pfo, r, n);
  return WriteEmptyNotdef(pdev);
}

// Appends the plain, unencrypted charstring to cs, which the caller has initialised and frees
// whatever the result. After FALSE it may hold part of a glyph.
BOOL BuildType1CharString(PDEV* pdev, FONTOBJ* pfo, HGLYPH hg, CharString* cs) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  GLYPHDATA* gd = nullptr;
  if (ifi == nullptr || xo == nullptr) return FALSE;
  if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || gd == nullptr ||
      gd->gdf.ppo == nullptr) {
    return FALSE;
  }
  Mapper m{xo, ifi->fwdUnitsPerEm >= pdev->iEmLimit ? TRUE : FALSE, TRUE};
  // The advance, and the side bearing: the advance's direction at the length of fxA.
  const double ax = static_cast<double>(gd->ptqD.x.HighPart) + gd->ptqD.x.LowPart / 4294967296.0;
  const double ay = static_cast<double>(gd->ptqD.y.HighPart) + gd->ptqD.y.LowPart / 4294967296.0;
  const double alen = std::hypot(ax, ay);
  LONG sbX = 0, sbY = 0, wX = 0, wY = 0;
  // A zero advance has no direction, so the side bearing stays at (0, 0) and nothing is divided by
  // zero. Otherwise an advance of (400, 0) with fxA 48 gives k = 0.12 and a bearing of (48, 0)
  // before mapping.
  if (alen > 0 && alen < 2147483647.0) {
    const double k = static_cast<double>(gd->fxA) / alen;
    m.Map(static_cast<LONG>(std::lround(ax * k)), static_cast<LONG>(std::lround(ay * k)), &sbX, &sbY);
  }
  m.Map(Round3232(gd->ptqD.x), Round3232(gd->ptqD.y), &wX, &wY);
  for (BYTE b : kType1Lead) Append(cs, b);
  // hsbw and sbw set the current point to the side bearing, so the first move is measured from
  // there and not from the origin.
  Outline o{cs, sbX, sbY};
  // hsbw carries only x values; a bearing or an advance with a y part needs sbw.
  if (sbY == 0 && wY == 0) {
    Operands(o, kCsHsbw, {sbX, wX});
  } else {
    Operands(o, kCsSbw, {sbX, sbY, wX, wY});
  }
  PATHOBJ* ppo = gd->gdf.ppo;
  PATHOBJ_vEnumStart(ppo);
  BOOL more = TRUE;
  while (more && m.fOk && !cs->fFailed) {
    PATHDATA pd{};
    // FALSE here marks the last batch, whose points still count, so the result is tested only
    // after they are drawn.
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0 || pd.pptfx == nullptr) continue;
    ULONG i = 0;
    // A batch without this flag continues the open subpath from the point the previous batch ended
    // on.
    if ((pd.flags & PD_BEGINSUBPATH) != 0) {
      LONG x, y;
      m.Map(pd.pptfx[0].x, pd.pptfx[0].y, &x, &y);
      MoveTo(o, x, y);
      i = 1;
    }
    if ((pd.flags & PD_BEZIERS) != 0) {
      // Each curve takes three points, and an odd remainder would make the loop read past the
      // batch. With a start point, 7 points make two curves.
      if ((pd.count - i) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      for (; i < pd.count; i += 3) {
        LONG p[6];
        for (ULONG j = 0; j < 3; ++j) m.Map(pd.pptfx[i + j].x, pd.pptfx[i + j].y, &p[2 * j], &p[2 * j + 1]);
        CurveTo(o, p);
      }
    } else {
      for (; i < pd.count; ++i) {
        LONG x, y;
        m.Map(pd.pptfx[i].x, pd.pptfx[i].y, &x, &y);
        LineTo(o, x, y);
      }
    }
    // In Type 1, closepath leaves the current point where it is, so curX and curY stay unchanged
    // and the next move is measured from the last point drawn.
    if ((pd.flags & PD_CLOSEFIGURE) != 0) WriteCharString(cs, kCsClosepath, nullptr, 0);
  }
  WriteCharString(cs, kCsEndchar, nullptr, 0);
  if (!m.fOk) SetLastError(ERROR_INVALID_PARAMETER);
  return m.fOk && !cs->fFailed ? TRUE : FALSE;
}

BOOL WriteType1Glyph(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, HGLYPH hg, ULONG code) {
  CharString cs;
  InitCharString(&cs);
  BOOL ok = BuildType1CharString(pdev, pfo, hg, &cs);
  // Output begins only once the charstring is complete, so a glyph that fails to build leaves no
  // half-written entry in the section.
  if (ok) {
    // First layer of encryption, with a fresh key for each glyph; EexecWrite adds the second.
    Type1Encrypt(cs.lpData, cs.cb, kCharStringKey);
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    // Code 0 is .notdef in a mapped font only; in an identity font it is named like any other
    // code.
    if (!r->fIdentity && code == 0) {
      EexecPrintf(pdev, "/.notdef %d RD ", static_cast<int>(cs.cb));
    } else if (ifi != nullptr && UsesStandardNames(pdev, r, ifi->jWinCharSet)) {
      EexecPrintf(pdev, "/%s %d RD ", StandardGlyphName(code), static_cast<int>(cs.cb));
    } else {
      EexecPrintf(pdev, "/G%d %d RD ", static_cast<int>(code), static_cast<int>(cs.cb));
    }
    EexecWrite(pdev, cs.lpData, cs.cb);
    ok = EexecPrintf(pdev, " ND\n");
  }
  FreeCharString(&cs);
  return ok;
}

void OpenType1Bracket(PDEV* pdev, const CHAR* name) {
  BeginFont(pdev, name);
  OpenEexecSection(pdev);
  // CharStrings is begun last, so the def inside ND stores glyphs there while RD and ND are still
  // found in Private below it. Nothing stays behind for a put, which suits EndType1Definition with
  // newFont FALSE.
  EexecPrintf(pdev, "/%s $origff dup /Private get begin /CharStrings get begin\n", name);
}

void EndType1Definition(PDEV* pdev, BOOL newFont) {
  CoreOutput& out = pdev->out;
  EexecPrintf(pdev, "\nend end\n");
  // For a new font the two puts store CharStrings and then Private in the font dictionary left on
  // the stack, and definefont registers it under its own FontName.
  if (newFont) EexecPrintf(pdev, "put put dup /FontName get exch definefont pop\n");
  // The mark is set inside the section and cleared by cleartomark after the zeros, which drops
  // anything left on the stack in between.
  EexecPrintf(pdev, "mark currentfile closefile\n");
  for (int i = 0; i < 8; ++i) {
    // Plain zeros, not encrypted: eexec may read ahead of closefile, and they absorb what it
    // takes.
    WriteString(out, "\n0000000000000000000000000000000000000000000000000000000000000000", kModePostScript);
  }
  WriteString(out, "\ncleartomark\n", kModePostScript);
  if (pdev->fEexecAscii85) {
    // The filter is popped after the trailer, because the zeros and cleartomark still belong to
    // the ASCII85 stream being executed.
    PopFilter(out);
    pdev->fEexecAscii85 = FALSE;
    WriteString(out, "\n", kModePostScript);
  }
}

}  // namespace velq::pscore
