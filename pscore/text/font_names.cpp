// Font names and the character-set table.
#include "pscore/text/font_names.h"

#include <cstdio>
#include <cstring>

#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/device_font_record.h"

namespace velq::pscore {
namespace {

// Builds and alters font names in buffers the caller owns, and converts between character sets and
// code pages. GenerateFontName measures the suffixes first, cuts the face name to what is left,
// passes that part through MakeSafeName and then joins the pieces. AppendBaseFontSuffix can
// lengthen such a name later, so the long form leaves four characters free for it. The conversions
// scan one constant table.
struct CharsetRow {
  INT charset;
  INT codePage;
};
// Each character set and each code page stands here once, so a value converted one way and back is
// unchanged.
constexpr CharsetRow kCharsets[] = {
    {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

// '[' is 91, and 91 mod 26 is 13, so it becomes 'n'.
CHAR Letter(BYTE b) { return static_cast<CHAR>('a' + b % 26); }

}  // namespace

// One byte replaces one byte, so the length stays the same and a name may be cut to size
// beforehand.
void MakeSafeName(CHAR* name) {
  if (name == nullptr) return;
  for (CHAR* p = name; *p != 0; ++p) {
    const BYTE b = static_cast<BYTE>(*p);
    switch (b) {
      case ' ':
      case ',':
      case '.':
      case '/':
      case '\\':
        *p = '_';
        break;
      case '(':
      case ')':
        *p = '*';
        break;
      case '[':
      case ']':
      case '{':
      case '}':
      case '<':
      case '>':
      case '%':
        *p = Letter(b);
        break;
      default:
        if (b < 32 || b >= 127) *p = Letter(b);
        break;
    }
  }
}

BOOL AppendBaseFontSuffix(CHAR* name, size_t size, INT n) {
  if (name == nullptr || n < 0) return FALSE;
  const INT q = n / 250;
  CHAR suffix[24];
  std::snprintf(suffix, sizeof suffix, "_%d%02d", q / 100, q % 100);
  // Without a NUL inside size, have equals size and the test below fails before anything is
  // written. For the suffix itself: n = 30000 gives q = 120 and "_120".
  const size_t have = strnlen(name, size);
  if (have + std::strlen(suffix) + 1 > size) return FALSE;
  std::memcpy(name + have, suffix, std::strlen(suffix) + 1);
  return TRUE;
}

BOOL GenerateFontName(PDEV* pdev, FONTOBJ* pfo, BOOL shortForm, BOOL withXform, CHAR* name, size_t size) {
  if (name == nullptr || size == 0 || pfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // From here on a failure leaves an empty name, not the buffer's old content.
  name[0] = 0;
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (ifi == nullptr) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // The suffixes first: the face part takes what is left of the name.
  CHAR sim[3] = {};
  size_t nsim = 0;
  if ((pfo->flFontType & FO_SIM_ITALIC) != 0) sim[nsim++] = 'i';
  if ((pfo->flFontType & FO_SIM_BOLD) != 0) sim[nsim++] = 'b';
  CHAR numbers[48] = {};
  if (!shortForm || withXform) {
    if (withXform) {
      XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
      // GetFontSize stores sEmHeight, so it has to run for this font before a name with a
      // transform is made.
      POINTL em{0, pdev != nullptr ? pdev->gs.sEmHeight : 0};
      POINTFIX fx{};
      if (xo == nullptr || !XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &em, &fx)) return FALSE;
      // The short form prints no numbers, but with withXform it still fails above when the
      // transform is missing.
      if (!shortForm) std::snprintf(numbers, sizeof numbers, "%d%d", static_cast<int>(fx.x), static_cast<int>(fx.y));
    }
  }
  CHAR uniq[16] = {};
  if (!shortForm) std::snprintf(uniq, sizeof uniq, "_%x", static_cast<unsigned>(pfo->iUniq));
  size_t face = shortForm ? (withXform ? kShortNameFaceXform : kShortNameFace) : kLongNameFace;
  const size_t suffixes = nsim + std::strlen(numbers) + std::strlen(uniq) + (shortForm ? 0 : 4);  // 4: "_000"
  const size_t room = (size < kPSNameSize ? size : kPSNameSize) - 1;
  if (suffixes >= room) return FALSE;
  // In the long form with size 80 and the suffix "_1a", suffixes is 3 + 4 = 7 and room is 79, so
  // face drops from 77 to 72.
  if (face > room - suffixes) face = room - suffixes;

  CHAR ansi[kPSNameSize] = {};
  const WCHAR* wide = FaceNameOf(ifi);
  if (wide != nullptr) CopyUnicode2Str(ansi, wide, static_cast<INT>(face + 1), static_cast<INT>(sizeof ansi));
  ansi[face] = 0;
  MakeSafeName(ansi);
  std::snprintf(name, size, "%s%s%s%s", ansi, sim, numbers, uniq);
  return TRUE;
}

INT CharsetToCodePage(INT charset) {
  for (const CharsetRow& r : kCharsets) {
    if (r.charset == charset) return r.codePage;
  }
  return -1;
}

INT CodePageToCharset(INT codePage) {
  for (const CharsetRow& r : kCharsets) {
    if (r.codePage == codePage) return r.charset;
  }
  return -1;
}

INT GetAnsiCodePage() {
  USHORT oem = 0;
  USHORT ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  return ansi;
}

}  // namespace velq::pscore
