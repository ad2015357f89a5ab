// Option access: fields by setting id, value maps with a per-model cache, raw setters.
#include "pscore/actions/option_access.h"

#include <array>
#include <atomic>
#include <cstring>

#include "model/devmode.h"
#include "model/fieldtable.h"
#include "model/modeldata.h"
#include "model/psl2data.h"
#include "model/valueref.h"

namespace velq::pscore {
namespace {

namespace setting = velq::model::setting;
using velq::model::FieldKind;
using velq::model::kLayout;

// The position of an id in the ascending list of setting ids, or -1.
int SettingIndex(INT id) {
  // Searches the half-open range from lo to hi for the first id not below the wanted one. An id
  // above the whole list leaves lo at kCount, so the bound is tested before the entry is read.
  size_t lo = 0;
  size_t hi = setting::kCount;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (setting::kAll[mid] < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < setting::kCount && setting::kAll[lo] == id ? static_cast<int>(lo) : -1;
}

// Which settings are 16-bit fields (they are read and written as 16 bits: the bytes after them
// are padding that outside input may fill).
constexpr auto kShortSetting = [] {
  // Uses the same positions as kAll, so a result of SettingIndex indexes it directly. A setting
  // without a layout row counts as 32-bit.
  std::array<bool, setting::kCount> a{};
  for (size_t i = 0; i < setting::kCount; ++i) {
    const size_t row = kLayout.IndexOfSetting(setting::kAll[i]);
    a[i] = row < kLayout.count && kLayout.fields[row].kind == FieldKind::Short;
  }
  return a;
}();

bool IsShortSetting(INT id) {
  int i = SettingIndex(id);
  return i >= 0 && kShortSetting[static_cast<size_t>(i)];
}

INT PartBase(const _MCB* mcb, INT id) {
  // The id alone decides the part: 2006 lies in the iOffsetPS part, 3105 in the iOffsetSS part,
  // and 1005 counts from the image's start.
  if (id >= 2001 && id <= 2065) return mcb->iOffsetPS;
  if (id >= 3000 && id <= 3204) return mcb->iOffsetSS;
  return 0;
}

BYTE* FieldAddress(const CoreSettings& s, INT id) {
  // The model's own lookup takes precedence over the common one. Only the low 14 bits of the
  // answer are used, as the offset; the base comes from PartBase. The caller must supply a block
  // and an image, since neither is tested for null.
  INT ref = s.mcb->pfnModelGetOffsetUICB != nullptr ? s.mcb->pfnModelGetOffsetUICB(id) : ModelGetOffsetUICB(id);
  return reinterpret_cast<BYTE*>(s.image) + PartBase(s.mcb, id) + (ref & 0x3FFF);
}

INT ReadInt(const BYTE* p) {
  INT v;
  // Copied bytewise, so the address need not be aligned.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The "has a map" answers, one set per model record: a null entry is not worked out yet.
const UIVALUEMAP kNoMap{};
constexpr int kCachedModels = 16;
// A slot belongs to the first record that claims it and is never released, which is why records
// must outlive the cache. The entries are indexed by SettingIndex.
struct ModelMaps {
  std::atomic<const PSL2DATA*> model{nullptr};
  std::atomic<const UIVALUEMAP*> maps[setting::kCount]{};
};
ModelMaps gMapCache[kCachedModels];

const UIVALUEMAP* WalkMaps(const PSL2DATA* psl2, INT id) {
  // The caller must have checked that the list exists; it ends at UIVALUEMAP_END, and the first
  // entry for an id wins.
  for (const UIVALUEMAP* m = psl2->lpMapUItoValues; m->iSettingId != UIVALUEMAP_END; ++m) {
    if (m->iSettingId == id) return m;
  }
  return nullptr;
}

ModelMaps* CacheFor(const PSL2DATA* psl2) {
  for (auto& slot : gMapCache) {
    const PSL2DATA* cur = slot.model.load(std::memory_order_acquire);
    // If another thread claims the slot first, the failed exchange loads that thread's record into
    // cur, so the next test still finds the slot when both wanted the same record.
    if (cur == nullptr && slot.model.compare_exchange_strong(cur, psl2, std::memory_order_acq_rel)) return &slot;
    if (cur == psl2) return &slot;
  }
  return nullptr;  // more models than slots: no caching
}

const UIVALUEMAP* FindMap(const PSL2DATA* psl2, INT id) {
  if (psl2 == nullptr || psl2->lpMapUItoValues == nullptr) return nullptr;
  int index = SettingIndex(id);
  ModelMaps* cache = index >= 0 ? CacheFor(psl2) : nullptr;
  if (cache == nullptr) return WalkMaps(psl2, id);
  auto& entry = cache->maps[static_cast<size_t>(index)];
  const UIVALUEMAP* m = entry.load(std::memory_order_acquire);
  if (m == nullptr) {
    // Two threads may both do this walk, but they find the same answer in static data and store
    // the same pointer, so no lock is needed.
    m = WalkMaps(psl2, id);
    // Stands for "looked up, no map", because null already means "not looked up yet"; without it,
    // settings that have no map would be searched for again on each call.
    if (m == nullptr) m = &kNoMap;
    entry.store(m, std::memory_order_release);
  }
  return m == &kNoMap ? nullptr : m;
}

bool HasRawSetter(INT id) {
  switch (id) {
    case setting::iCopies:
    case setting::fUsePrinterFonts:
    case setting::iSoftFontID:
    case setting::iSoftFontDest:
    case setting::iSoftFontSize:
    case setting::iSoftFontChar:
    case setting::fOverlayAsForm:
      return true;
    default:
      // Relies on the ids of the job counters being consecutive.
      return id >= setting::iInstructionPageNumber && id <= setting::iInsertedBlankPage;
  }
}

}  // namespace

const void* CoreModelTable(const _MCB* mcb, INT index) {
  if (mcb->pfnGetModelDataTable != nullptr) return mcb->pfnGetModelDataTable(mcb->lpModelData, index, 0);
  return GetModelDataTable(mcb->lpModelData, index, 0);
}

const PSL2DATA* CorePSL2Data(const _MCB* mcb) {
  // As with other model data, the table returns the address of the field, and the field holds the
  // record's pointer.
  const auto* field = static_cast<const PSL2DATA* const*>(CoreModelTable(mcb, 59));
  return field != nullptr ? *field : nullptr;
}

INT ResolveValueRef(const _MCB* mcb, const _CDEVMODE* image, VALUEREF ref) {
  INT base = 0;
  switch (velq::model::RefPart(ref)) {
    case VALUEREF_PART_PRINTER:
      base = mcb->iOffsetPS;
      break;
    case VALUEREF_PART_STATE:
      base = mcb->iOffsetSS;
      break;
    default:
      break;
  }
  // The four bytes must lie inside the block's image; a reference outside it reads 0.
  const long long offset = static_cast<long long>(base) + velq::model::RefOffset(ref);
  // The sum is kept in 64 bits so that it cannot overflow before the test. In an image of 1000
  // bytes, offset 996 is the last one read.
  if (image == nullptr || base < 0 || offset + 4 > mcb->iCompleteDevmodeSize) return 0;
  return ReadInt(reinterpret_cast<const BYTE*>(image) + offset);
}

INT GetRawSetting(const CoreSettings& s, INT settingId) {
  const BYTE* p = FieldAddress(s, settingId);
  if (IsShortSetting(settingId)) {
    SHORT v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return ReadInt(p);
}

INT GetSetting(const CoreSettings& s, INT settingId) {
  INT value = GetRawSetting(s, settingId);
  const UIVALUEMAP* map = FindMap(CorePSL2Data(s.mcb), settingId);
  // Without a usable map the stored value comes back unchecked, so a caller that uses it as an
  // index must test the range itself.
  if (map == nullptr || map->lpValues == nullptr || map->iCount <= 0) return value;
  if (value >= 0 && value < map->iCount) return static_cast<INT>(map->lpValues[value]);
  return static_cast<INT>(map->lpValues[0]);
}

BOOL SetSetting(const CoreSettings& s, INT settingId, INT value) {
  if (!HasRawSetter(settingId)) return FALSE;
  BYTE* p = FieldAddress(s, settingId);
  if (IsShortSetting(settingId)) {
    // Only the low 16 bits are kept, so 70000 is stored as 4464, and the bytes after the field
    // stay untouched.
    SHORT v = static_cast<SHORT>(value);
    std::memcpy(p, &v, sizeof v);
  } else {
    std::memcpy(p, &value, sizeof value);
  }
  return TRUE;
}

BOOL SetFontName(const CoreSettings& s, const char* name) {
  const auto* field = kLayout.FindSetting(setting::szFontName);
  if (field == nullptr || field->width == 0) return FALSE;
  char* dst = reinterpret_cast<char*>(FieldAddress(s, setting::szFontName));
  // One byte is held back for the terminator: in a field of 32 bytes, a name of 40 is cut to 31. A
  // null name clears the field.
  size_t n = name != nullptr ? strnlen(name, field->width - 1u) : 0;
  if (n > 0) std::memcpy(dst, name, n);
  // Clears everything after the text, so no tail of a longer earlier name remains.
  std::memset(dst + n, 0, field->width - n);
  return TRUE;
}

BYTE* GetSettingAddress(const CoreSettings& s, INT settingId) {
  switch (settingId) {
    case setting::DevHTInfo:
    case setting::coloradj:
    case setting::iJobFinishType:
      // The pointer leads into the job's image itself, so writing through it changes the setting,
      // and it is valid only as long as the image.
      return FieldAddress(s, settingId);
    default:
      return nullptr;
  }
}

}  // namespace velq::pscore
