// What fonts and faces are known by: the keys read from a face's IFIMETRICS within its size, the
// embedded list's hash, the resident list's comparison and record 31's length.
#include <cstring>

#include "finishing/core/jf_font.h"
#include "platform/base/errors.h"

namespace velq::finishing {

DWORD ReadFaceKeys(const IFIMETRICS* ifi, JfFaceKeys* keys) {
  *keys = JfFaceKeys{};
  if (ifi == nullptr || ifi->cjThis < sizeof(IFIMETRICS)) return ERROR_INVALID_DATA;
  const int64_t at = ifi->dpwszFamilyName;
  if (at < 0 || at > static_cast<int64_t>(ifi->cjThis) - 2) return ERROR_INVALID_DATA;
  keys->family = reinterpret_cast<const BYTE*>(ifi) + at;
  const uint64_t room = (uint64_t{ifi->cjThis} - static_cast<uint64_t>(at)) / 2;
  DWORD n = 0;
  while (n < room && n < kMaxFaceNameChars && FamilyChar(*keys, n) != 0) ++n;
  keys->familyLength = n;
  keys->weight = ifi->usWinWeight;
  keys->charSet = ifi->jWinCharSet;
  keys->pitchAndFamily = ifi->jWinPitchAndFamily;
  keys->selection = ifi->fsSelection;
  return 0;
}

WCHAR FamilyChar(const JfFaceKeys& keys, DWORD i) {
  WCHAR c;
  std::memcpy(&c, keys.family + 2 * size_t{i}, sizeof c);
  return c;
}

DWORD FaceHash(const JfFaceKeys& keys) {
  DWORD h = (keys.selection & 0x13u) ^ keys.weight ^ keys.pitchAndFamily ^ keys.charSet;
  for (DWORD i = 0; i < keys.familyLength; ++i) h ^= FamilyChar(keys, i);
  return h;
}

bool ResidentEntryMatches(const BYTE* entry, const JfFaceKeys& keys) {
  // The entry's name is WCHAR[32] and need not be terminated.
  for (DWORD i = 0; i < kResidentNameChars; ++i) {
    WCHAR c;
    std::memcpy(&c, entry + 2 * i, sizeof c);
    const WCHAR f = i < keys.familyLength ? FamilyChar(keys, i) : WCHAR{0};
    if (c != f) return false;
    if (c == 0) break;
  }
  // A face name longer than the entry's 32 characters is not the entry's face.
  if (keys.familyLength > kResidentNameChars) return false;
  WORD weight;
  std::memcpy(&weight, entry + 64, sizeof weight);
  if (weight != keys.weight || entry[66] != keys.charSet || entry[67] != keys.pitchAndFamily) return false;
  const BYTE style = entry[68];
  const bool italic = (style & 0x01) != 0, underscore = (style & 0x02) != 0, strikeOut = (style & 0x04) != 0;
  return italic == ((keys.selection & FM_SEL_ITALIC) != 0) && underscore == ((keys.selection & FM_SEL_UNDERSCORE) != 0) &&
         strikeOut == ((keys.selection & FM_SEL_STRIKEOUT) != 0);
}

bool EmbeddedRecordLength(uint64_t size, DWORD* length) {
  if (size >= 0xFFFFFFFFu) return false;
  *length = static_cast<DWORD>(size + 1);
  return true;
}

}  // namespace velq::finishing
