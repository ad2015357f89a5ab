// The resident TrueType list.
#include "printui/resident_fonts.h"

#include <cstring>
#include <string>

#include "platform/engine/font_objects.h"
#include "platform/gdi/text.h"

namespace velq::printui {
namespace {

// Faces are gathered in two enumerations, family names first and then the faces of each name,
// before one escape sends them all.
inline constexpr size_t kGrowBy = 32;
// The most faces one escape can carry.
inline constexpr size_t kMostFaces = 0x7FFFFFFF / sizeof(ResidentFace);

// Returning 1 keeps the enumeration going, so fonts of other types are skipped without ending it.
// The name scan stops at LF_FACESIZE even when no NUL is found.
int CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (lf == nullptr || type != TRUETYPE_FONTTYPE) return 1;
  auto* families = reinterpret_cast<std::vector<std::u16string>*>(param);
  size_t n = 0;
  while (n < LF_FACESIZE && lf->lfFaceName[n] != 0) ++n;
  families->emplace_back(lf->lfFaceName, n);
  return 1;
}

// Returning 0 ends the enumeration once the list is full. The limit keeps the byte count within an
// int: 0x7FFFFFFF / 70 gives 30678337 faces.
int CollectFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (lf == nullptr || type != TRUETYPE_FONTTYPE) return 1;
  auto* faces = reinterpret_cast<std::vector<ResidentFace>*>(param);
  if (faces->size() >= kMostFaces) return 0;
  if (faces->size() == faces->capacity()) faces->reserve(faces->capacity() + kGrowBy);
  ResidentFace f{};
  static_assert(sizeof f.szFaceName == sizeof lf->lfFaceName);
  std::memcpy(f.szFaceName, lf->lfFaceName, sizeof f.szFaceName);
  f.szFaceName[31] = 0;
  // The weight is clamped before it is narrowed to a WORD: 700 stays 700, -1 becomes 0 and 70000
  // becomes 65535.
  f.wWeight = static_cast<WORD>(lf->lfWeight < 0 ? 0 : lf->lfWeight > 0xFFFF ? 0xFFFF : lf->lfWeight);
  f.bCharSet = lf->lfCharSet;
  f.bPitchAndFamily = lf->lfPitchAndFamily;
  // An italic, struck-out face gives 1 | 4 = 5.
  f.bFlags = static_cast<BYTE>((lf->lfItalic != 0 ? 1 : 0) | (lf->lfUnderline != 0 ? 2 : 0) |
                               (lf->lfStrikeOut != 0 ? 4 : 0));
  faces->push_back(f);
  return 1;
}

}  // namespace

// A null family name yields one entry per family, so a second enumeration by name is needed to
// reach the single styles.
std::vector<ResidentFace> ResidentTrueTypeFaces(HDC hdc) {
  std::vector<std::u16string> families;
  EnumFontFamiliesW(hdc, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&families));
  std::vector<ResidentFace> faces;
  faces.reserve(kGrowBy);
  for (const std::u16string& family : families)
    EnumFontFamiliesW(hdc, family.c_str(), CollectFace, reinterpret_cast<LPARAM>(&faces));
  return faces;
}

void SendResidentTrueTypeList(HDC hdc) {
  const DWORD query = DRVESC_RESIDENTFONTS;
  if (ExtEscape(hdc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), 0, nullptr) <= 0) return;
  const std::vector<ResidentFace> faces = ResidentTrueTypeFaces(hdc);
  // An empty list is still sent, with length 0.
  ExtEscape(hdc, DRVESC_RESIDENTFONTS, static_cast<int>(faces.size() * sizeof(ResidentFace)),
            reinterpret_cast<LPCSTR>(faces.data()), 0, nullptr);
}

}  // namespace velq::printui
