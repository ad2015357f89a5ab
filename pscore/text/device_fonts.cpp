// The device-font list of a PDEV and its font-usage table.
#include "pscore/text/device_fonts.h"

#include <cstring>

#include "model/setting_ids.h"
#include "platform/resource/resource.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/bit_set.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/device_font_record.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Gathers the printer's fonts into one array on the PDEV and keeps a bit per font for those the
// job used. BuildDeviceFontList runs both sources, resources and then the database walk, through
// Add, which owns each parsed font from then on. Font numbers are 1-based positions in that array,
// so its order must stay fixed while numbers are in use. FreeDeviceFonts undoes the build,
// including a partly failed one.
constexpr INT kModelQueryFontSets = 25;
// Each resource id can give two fonts, its record and the paired one: 2 * 1024 + 4096 = 6144.
constexpr INT kMaxListed = 2 * kMaxFontResourceId + kMaxInstalledFonts;

// The list while it is built: grown by doubling, nothing allocated while there are no fonts.
struct Collector {
  DeviceFont** fonts;
  INT count;
  INT capacity;
  BOOL fFailed;
};

// Takes ownership of font: it is either listed or freed here. NULL is ignored, so callers can pass
// a parse result straight in.
void Add(Collector& c, DeviceFont* font) {
  if (font == nullptr) return;
  if (c.count == c.capacity && c.count < kMaxListed) {
    // Capacities run 8, 16, 32 and so on to 4096, then 6144 instead of 8192.
    const INT capacity = c.capacity == 0 ? 8 : (c.capacity * 2 < kMaxListed ? c.capacity * 2 : kMaxListed);
    auto* grown = static_cast<DeviceFont**>(CoreHeapAlloc(sizeof(DeviceFont*) * static_cast<size_t>(capacity)));
    if (grown == nullptr) {
      // The old array stays in place with its fonts, so they can still be freed through the PDEV;
      // BuildDeviceFontList reports the failure at its end.
      c.fFailed = TRUE;
    } else {
      if (c.count > 0) std::memcpy(grown, c.fonts, sizeof(DeviceFont*) * static_cast<size_t>(c.count));
      CoreHeapFree(c.fonts);
      c.fonts = grown;
      c.capacity = capacity;
    }
  }
  if (c.count >= c.capacity) {
    FreeDeviceFont(font);
    return;
  }
  c.fonts[c.count++] = font;
}

// The font sets this printer holds: the model's answer to code 25, or every set.
DWORD FontSetMask(PDEV* pdev) {
  // Set n is bit n - 1. A missing callback or a result other than 1 counts as every set, while a
  // mask of 0 returned with 1 leaves out all resource fonts.
  _MCB* mcb = pdev->header.lpMCB;
  if (mcb->pfnModelGenericCallBack == nullptr) return 0xFFFFFFFFu;
  DWORD mask = 0;
  if (mcb->pfnModelGenericCallBack(mcb, nullptr, nullptr, kModelQueryFontSets, JobCopy(pdev), &mask) != 1) {
    return 0xFFFFFFFFu;
  }
  return mask;
}

void CollectResourceFonts(PDEV* pdev, Collector& c) {
  HANDLE library = pdev->header.lpMCB->hFontRes;
  if (library == nullptr) return;
  const DWORD mask = FontSetMask(pdev);
  for (INT id = 1; id <= kMaxFontResourceId; ++id) {
    ULONG size = 0;
    const auto* data = static_cast<const BYTE*>(EngFindResource(library, id, kDeviceFontResourceType, &size));
    // Ids must run without a gap: the first missing one ends the search, whereas an undersized or
    // unselected record is just passed over.
    if (data == nullptr) break;
    if (size < kDeviceFontMinSize) continue;
    const DWORD set = ReadStoredDword(data + 4);
    // The range test comes first because the shift is defined for 0 to 31 only. Set 3 tests bit
    // 0x4.
    if (set == 0 || set > 32 || (mask & (1u << (set - 1))) == 0) continue;
    Add(c, ParseDeviceFontRecord(data, size, FALSE));
    // The paired record is tried even if the first failed its checks, and its own set number is
    // not tested. Its offsets count from its own start.
    const DWORD paired = PairedRecordOffset(data, size);
    if (paired != 0) Add(c, ParseDeviceFontRecord(data + paired, size - paired, FALSE));
  }
}

INT CollectInstalled(void* context, const BYTE* payload, DWORD size) {
  Add(*static_cast<Collector*>(context), ParseDeviceFontRecord(payload, size, TRUE));
  // 0 would end the walk, so a record that fails its checks costs only itself.
  return 1;
}

}  // namespace

DeviceFont* DeviceFontOf(PDEV* pdev, ULONG iFace) {
  if (pdev == nullptr || iFace == 0 || iFace > static_cast<ULONG>(pdev->cDeviceFonts)) return nullptr;
  return pdev->fontState.lpDeviceFonts[iFace - 1];
}

void ApplyDownloadingFontMode(PDEV* pdev) {
  const INT mode = GetSetting(Settings(pdev), setting::fDownloadingFont);
  // Mode 0 leaves fUsePrinterFonts as it is, 2 turns it off and other modes turn it on.
  if (mode != 0) SetSetting(Settings(pdev), setting::fUsePrinterFonts, mode != 2 ? 1 : 0);
}

BOOL BuildDeviceFontList(PDEV* pdev) {
  DeviceFontState& f = pdev->fontState;
  pdev->cDeviceFonts = 0;
  pdev->cResourceFonts = 0;
  f.cInstalledFonts = 0;
  Collector c{};
  CollectResourceFonts(pdev, c);
  // Taken before the database walk, as it marks where the installed fonts begin in the list.
  const INT resourceFonts = c.count;
  if (LoadFontDataBase(pdev)) ForEachInstalledFont(pdev, &c, &CollectInstalled);
  // The list belongs to the PDEV from here on, so that FreePDEV frees it on every path.
  f.lpDeviceFonts = c.fonts;
  pdev->cDeviceFonts = c.count;
  pdev->cResourceFonts = resourceFonts;
  f.cInstalledFonts = static_cast<WORD>(c.count - resourceFonts);
  if (c.fFailed) return FALSE;
  // The usage table: one bit per device font.
  const size_t bytes = (static_cast<size_t>(pdev->cDeviceFonts) + 7) / 8 + 1;
  // The extra byte keeps the request above zero when there are no fonts: (0 + 7) / 8 + 1 = 1.
  f.lpFontsUsed = static_cast<BYTE*>(CoreHeapAlloc(bytes));
  if (f.lpFontsUsed == nullptr) return FALSE;
  std::memset(f.lpFontsUsed, 0, bytes);
  // The fonts announced with %%IncludeFont, shared by every graphics-state level.
  pdev->gs.lpFontsAnnounced = CreateBitSet(static_cast<DWORD>(pdev->cDeviceFonts));
  return pdev->gs.lpFontsAnnounced != nullptr;
}

void FreeDeviceFonts(PDEV* pdev) {
  DeviceFontState& f = pdev->fontState;
  // Needs cDeviceFonts as built, so the counts are cleared last.
  for (INT i = 0; f.lpDeviceFonts != nullptr && i < pdev->cDeviceFonts; ++i) FreeDeviceFont(f.lpDeviceFonts[i]);
  CoreHeapFree(f.lpDeviceFonts);
  CoreHeapFree(f.lpFontsUsed);
  CoreHeapFree(f.lpFontDescriptor);
  CoreHeapFree(pdev->gs.lpFontsAnnounced);
  pdev->gs.lpFontsAnnounced = nullptr;
  // Must come before the state is reset, which would lose the pointer to the database copy.
  FreeFontDataBase(pdev);
  f = DeviceFontState{};
  pdev->cDeviceFonts = 0;
  pdev->cResourceFonts = 0;
}

void MarkDeviceFontUsed(PDEV* pdev, ULONG iFace) {
  if (DeviceFontOf(pdev, iFace) == nullptr || pdev->fontState.lpFontsUsed == nullptr) return;
  // Font 10 is bit 9: byte 1, mask 0x02.
  pdev->fontState.lpFontsUsed[(iFace - 1) / 8] |= static_cast<BYTE>(1u << ((iFace - 1) % 8));
}

BOOL IsDeviceFontUsed(const PDEV* pdev, ULONG iFace) {
  if (iFace == 0 || iFace > static_cast<ULONG>(pdev->cDeviceFonts) || pdev->fontState.lpFontsUsed == nullptr) {
    return FALSE;
  }
  return (pdev->fontState.lpFontsUsed[(iFace - 1) / 8] & (1u << ((iFace - 1) % 8))) != 0 ? TRUE : FALSE;
}

}  // namespace velq::pscore
