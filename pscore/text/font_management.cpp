// DrvFontManagement for the core (slot 30): the extended text metrics and PostScript names of
// fonts, the download of a face, and the private modes of the font download.
#include <cstring>

#include "model/printerdata.h"
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/engine/escapes.h"
#include "pscore/actions/action_list.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/device_fonts.h"
#include "pscore/text/font_download.h"
#include "pscore/text/font_management.h"
#include "pscore/text/font_names.h"
#include "pscore/text/font_queries.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// The private modes, told apart in PrivateFontManagement; unlike the three public escapes they are
// answered whether or not pass-through is on.
constexpr ULONG kModeBuildDescriptor = 515;
constexpr ULONG kModeCopyDescriptor = 516;
constexpr ULONG kModeNameSoftFont = 517;
constexpr ULONG kModeDeviceFontName = 518;
// All bits set, so a caller can tell an unknown mode or an unanswered name query from the plain 0
// of a failed call.
constexpr ULONG kNotSupported = 0xFFFFFFFFu;
constexpr size_t kDescriptorSizeAt = 4;

ULONG Refuse(DWORD error, ULONG answer) {
  SetLastError(error);
  return answer;
}

// A null font counts as not a device font, so callers that turn device fonts away must test for
// null themselves.
bool IsDevice(const FONTOBJ* pfo) { return pfo != nullptr && (pfo->flFontType & DEVICE_FONTTYPE) != 0; }

// The font escapes need pass-through on; the answer is asked once and kept with the PDEV.
bool PassThrough(PDEV* pdev) {
  // A reference into the PDEV, so the answer outlives the call: 0 means not asked yet, above 0
  // allowed, and a negative answer is a lasting no.
  INT& cached = pdev->counters.iPassThroughAllowed;
  if (cached == 0) AskPassThrough(Settings(pdev), &cached);
  return cached > 0;
}

// Answers for device fonts only, since the metrics are copied whole from the font's record; a
// buffer shorter than the structure gets nothing.
ULONG ExtendedTextMetrics(PDEV* pdev, FONTOBJ* pfo, ULONG cjOut, PVOID pvOut) {
  const DeviceFont* font = IsDevice(pfo) ? DeviceFontOf(pdev, pfo->iFace) : nullptr;
  if (font == nullptr || pvOut == nullptr || cjOut < sizeof(EXTTEXTMETRIC)) return Refuse(ERROR_INVALID_PARAMETER, FALSE);
  std::memcpy(pvOut, &font->etm, sizeof(EXTTEXTMETRIC));
  return TRUE;
}

ULONG FaceName(PDEV* pdev, FONTOBJ* pfo, ULONG cjOut, PVOID pvOut) {
  // Without a buffer the call succeeds before the font is looked at, even for a null font.
  if (pvOut == nullptr || cjOut == 0) return TRUE;
  if (pfo == nullptr) return Refuse(ERROR_INVALID_PARAMETER, FALSE);
  GetFontSize(pdev, pfo, &pdev->gs.xfFont);
  CHAR name[kPSNameSize] = {};
  if (IsDevice(pfo)) {
    const DeviceFont* font = DeviceFontOf(pdev, pfo->iFace);
    if (font == nullptr) return Refuse(ERROR_INVALID_PARAMETER, FALSE);
    // Copies kPSNameSize bytes whatever the name's length, so szName must be at least that large.
    std::memcpy(name, font->szName, sizeof name);
    MakeSafeName(name);
  } else if (!GenerateFontName(pdev, pfo, TRUE, TRUE, name, sizeof name)) {
    return FALSE;
  }
  // Limiting the size before the cast keeps a huge cjOut from turning into a negative INT.
  const ULONG size = cjOut < kPSNameSize ? cjOut : static_cast<ULONG>(kPSNameSize);
  CopyStringA(static_cast<CHAR*>(pvOut), name, static_cast<INT>(size));
  return TRUE;
}

// Returns the bytes copied. With no descriptor held, or too small a buffer, it returns 0 and
// leaves the last error alone.
ULONG CopyDescriptor(PDEV* pdev, FONTOBJ* pfo, ULONG cjOut, PVOID pvOut) {
  if (pfo == nullptr || IsDevice(pfo) || pvOut == nullptr) return Refuse(ERROR_INVALID_PARAMETER, 0);
  const BYTE* block = pdev->fontState.lpFontDescriptor;
  if (block == nullptr) return 0;
  // The block carries its own size, counted from its first byte.
  const DWORD size = ReadStoredDword(block + kDescriptorSizeAt);
  if (cjOut < size) return 0;
  std::memcpy(pvOut, block, size);
  return size;
}

// The font named is the one numbered in pvIn; pfo only has to be a device font. Refusals return
// kNotSupported without setting an error.
ULONG DeviceFontName(PDEV* pdev, FONTOBJ* pfo, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!IsDevice(pfo) || pvIn == nullptr || cjIn <= 3 || pvOut == nullptr || cjOut < sizeof(WCHAR)) return kNotSupported;
  DWORD n = 0;
  std::memcpy(&n, pvIn, sizeof n);
  // Only numbers above the installed count go on to the lookup: with 5 installed fonts, 5 is
  // refused and 6 is looked up.
  if (n <= pdev->fontState.cInstalledFonts) return kNotSupported;
  const DeviceFont* font = DeviceFontOf(pdev, n);
  if (font == nullptr) return kNotSupported;
  const WCHAR* face = FaceNameOf(font->lpIfi);
  if (face == nullptr) return kNotSupported;
  CHAR ansi[kPSNameSize] = {};
  CopyUnicode2Str(ansi, face, static_cast<INT>(kPSNameSize), static_cast<INT>(kPSNameSize));
  MakeSafeName(ansi);
  // Bytes become whole characters: with two-byte WCHARs, 9 bytes give room for 4.
  ULONG capacity = cjOut / sizeof(WCHAR);
  if (capacity > kPSNameSize) capacity = kPSNameSize;
  auto* out = static_cast<WCHAR*>(pvOut);
  CopyStr2Unicode(out, ansi, static_cast<INT>(capacity), static_cast<INT>(capacity));
  ULONG length = 0;
  while (length < capacity && out[length] != 0) ++length;
  // The size is in bytes and includes the terminator: "ABC" gives (3 + 1) * 2 = 8.
  return (length + 1) * sizeof(WCHAR);
}

// A soft font by the font's short name, for the destination in pvIn's first DWORD.
ULONG NameSoftFont(PDEV* pdev, FONTOBJ* pfo, PVOID pvIn) {
  CHAR name[kPSNameSize] = {};
  if (pfo == nullptr || !GenerateFontName(pdev, pfo, TRUE, FALSE, name, sizeof name)) return 0;
  DWORD dest = 0;
  std::memcpy(&dest, pvIn, sizeof dest);
  const CoreSettings s = Settings(pdev);
  // The destination, ID and name must be set before the list runs, because its actions work on the
  // job's settings.
  SetSetting(s, setting::iSoftFontDest, static_cast<INT>(dest));
  SetSetting(s, setting::iSoftFontID, 1);
  SetFontName(s, name);
  RunFontList(pdev, 6);
  return BeingDisabled(pdev) ? 0 : TRUE;
}

// BuildFontDescriptor and NameSoftFont receive no input length, so the four-byte minimum is
// checked here; the other two modes check their own sizes.
ULONG PrivateFontManagement(PDEV* pdev, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  switch (iMode) {
    case kModeBuildDescriptor:
      if (pfo == nullptr || IsDevice(pfo) || pvOut == nullptr || cjOut < 4) return Refuse(ERROR_INVALID_PARAMETER, 0);
      if (pvIn == nullptr || cjIn < 4) return Refuse(ERROR_INVALID_PARAMETER, 0);
      return BuildFontDescriptor(pdev, pfo, pvIn, pvOut);
    case kModeCopyDescriptor:
      return CopyDescriptor(pdev, pfo, cjOut, pvOut);
    case kModeNameSoftFont:
      if (pvIn == nullptr || cjIn < 4) return 0;
      return NameSoftFont(pdev, pfo, pvIn);
    case kModeDeviceFontName:
      return DeviceFontName(pdev, pfo, cjIn, pvIn, cjOut, pvOut);
    default:
      return kNotSupported;
  }
}

}  // namespace

// The font download lists of the model run on the job's settings.
void RunFontList(PDEV* pdev, INT n) {
  // A model without list n is no error: nothing runs.
  const ACTIONENTRY* list = GetFontList(pdev->header.lpMCB, n);
  if (list != nullptr) RunActionList(pdev, list, JobCopy(pdev), &pdev->header.PaperGeometry);
}

BOOL BeingDisabled(const PDEV* pdev) { return (pdev->out.dwJobFlags & kJobDisabling) != 0 ? TRUE : FALSE; }

}  // namespace velq::pscore

using namespace velq::pscore;

// With pass-through off, the public escapes return 0 and set no error here.
ULONG pdlFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (pso == nullptr || !IsCorePdev(pso->dhpdev)) return Refuse(ERROR_INVALID_PARAMETER, 0);
  PDEV* pdev = PdevOf(pso->dhpdev);
  switch (iMode) {
    case GETEXTENDEDTEXTMETRICS:
      return PassThrough(pdev) ? ExtendedTextMetrics(pdev, pfo, cjOut, pvOut) : 0;
    case GETFACENAME:
      return PassThrough(pdev) ? FaceName(pdev, pfo, cjOut, pvOut) : 0;
    case DOWNLOADFACE:
      return PassThrough(pdev) ? DownloadFace(pdev, pfo, cjIn, pvIn) : 0;
    default:
      return PrivateFontManagement(pdev, pfo, iMode, cjIn, pvIn, cjOut, pvOut);
  }
}
