// The user's locale: country and measurement system, from the user's international settings.
#include <cstring>

#include "platform/registry/internal/registry_key.h"

namespace {

constexpr char16_t kIntlKey[] = u"Control Panel\\International";

// The user's value, or the United States default.
std::u16string LocaleText(LCTYPE type, bool userOverride) {
  const char16_t* name = type == LOCALE_ICOUNTRY ? u"iCountry" : u"iMeasure";
  velq::plat::store::StoredValue v;
  if (userOverride && velq::plat::reg::ReadUserValue(kIntlKey, name, &v) == ERROR_SUCCESS &&
      (v.type == REG_SZ || v.type == REG_EXPAND_SZ)) {
    // Data is bytes, so the size is halved for UTF-16 units and an odd last byte is dropped. The
    // copy avoids reading units from a buffer that may not be aligned for them.
    std::u16string s(v.data.size() / 2, u'\0');
    if (!s.empty()) std::memcpy(s.data(), v.data.data(), s.size() * 2);
    // Stored strings may carry their terminator; cutting at the first one keeps it out of the
    // length. An empty user value is returned as empty, not replaced by the default.
    size_t nul = s.find(u'\0');
    if (nul != std::u16string::npos) s.resize(nul);
    return s;
  }
  return u"1";  // country 1; measurement 1, the U.S. system
}

}  // namespace

PLATFORM_API int GetLocaleInfoW(LCID, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  try {
    // The override flag shares the word with the type, so it must be masked off before the
    // comparison.
    const LCTYPE type = LCType & ~LOCALE_NOUSEROVERRIDE;
    if (type != LOCALE_ICOUNTRY && type != LOCALE_IMEASURE) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (cchData < 0 || (cchData > 0 && !lpLCData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const std::u16string text = LocaleText(type, !(LCType & LOCALE_NOUSEROVERRIDE));
    // The count includes the terminator: the default "1" needs 2.
    const int needed = static_cast<int>(text.size()) + 1;
    if (cchData == 0) return needed;
    if (cchData < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    if (!text.empty()) std::memcpy(lpLCData, text.data(), text.size() * 2);
    lpLCData[text.size()] = 0;
    return needed;
  } catch (...) {
    // No exception may leave this C-style entry point.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
