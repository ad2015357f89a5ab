// Soundness of a `_CDEVMODE` image for a control block: layout fields, markers, option ranges and
// string terminators; and the repair of a complete image.
#include "model/devmode_validate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "model/devmode_parts.h"
#include "model/mcb.h"
#include "model/option_ranges.h"

using velq::model::BlockOffset;
using velq::model::FieldInfo;
using velq::model::FieldKind;
using velq::model::kLayout;
using velq::model::OptionRange;

namespace {

// Used by both LayoutMatches and StampLayoutFields, so the version that is checked is the version
// that gets stamped.
WORD ModelSpecVersion(const MODELDATA* md) {
  return md->lpDocStickyInitial != nullptr ? md->lpDocStickyInitial->dm.dmSpecVersion : WORD{DM_SPECVERSION};
}
INT ModelPrivateVersion(const MODELDATA* md) {
  return md->lpDocStickyInitial != nullptr ? md->lpDocStickyInitial->iVersion : 1;
}

// Compares the same fields that StampLayoutFields writes, with the same narrowing to WORD. A field
// added to one must be added to the other, or a stamped image could fail validation.
bool LayoutMatches(const _MCB* mcb, const _CDEVMODE* dm) {
  const MODELDATA* md = mcb->lpModelData;
  return dm->dm.dmSpecVersion == ModelSpecVersion(md) &&
         dm->dm.dmDriverVersion == static_cast<WORD>(md->iDriverVersion) && dm->dm.dmSize == CDM_PUBLIC_SIZE &&
         dm->dm.dmDriverExtra == static_cast<WORD>(mcb->iOffsetPS - CDM_PUBLIC_SIZE) &&
         dm->iVersion == ModelPrivateVersion(md) && dm->iPrinterIndex == mcb->iPrinterIndex &&
         dm->iPublicDevmodeSize == mcb->iOffsetPS && dm->iPrivateDevmodeSize == mcb->iCompleteDevmodeSize &&
         dm->iCompleteDevmodeSize == mcb->iCompleteDevmodeSize && dm->iNumberOfAddOns == mcb->iNumberOfAddOns &&
         dm->iOffsetPS == mcb->iOffsetPS && dm->iOffsetSS == mcb->iOffsetSS;
}

// One surviving marker is enough. StampLayoutFields writes none of them, so an image without
// markers stays invalid after SanitizeDevmode.
bool HasMarker(const _CDEVMODE* dm) {
  return dm->iDevModeCheck1 == CDM_CHECK1 || dm->iDevModeCheck2 == CDM_CHECK2 || dm->iDevModeCheck3 == CDM_CHECK3;
}

INT ReadOption(const BYTE* image, int offset, int width) {
  if (width == 2) {
    // The signed type matters: stored bytes FF FF come back as -1, not 65535, and are compared
    // with the bounds as such. memcpy keeps the read independent of alignment.
    SHORT v = 0;
    std::memcpy(&v, image + offset, sizeof v);
    return v;
  }
  INT v = 0;
  std::memcpy(&v, image + offset, sizeof v);
  return v;
}

void WriteOption(BYTE* image, int offset, int width, INT value) {
  if (width == 2) {
    const SHORT v = static_cast<SHORT>(value);
    std::memcpy(image + offset, &v, sizeof v);
  } else {
    std::memcpy(image + offset, &value, sizeof value);
  }
}

// Character size of a string field, 0 for fields that are no strings.
int CharSize(const FieldInfo& f) {
  switch (f.kind) {
    case FieldKind::WChars:
    case FieldKind::Path:
      return 2;
    case FieldKind::Chars:
    case FieldKind::CharRun:
      return 1;
    default:
      return 0;
  }
}

// Whether a string field of `chars` characters holds a terminator.
bool Terminated(const BYTE* field, int charSize, int chars) {
  // Steps by whole characters, so for two-byte text the bytes 41 00 00 42 hold no terminator: the
  // two zeros belong to different characters.
  for (int i = 0; i < chars; ++i) {
    bool zero = true;
    for (int b = 0; b < charSize; ++b) zero = zero && field[i * charSize + b] == 0;
    if (zero) return true;
  }
  return false;
}

// A complete image holding `size` bytes of dm and the block's default after them.
std::unique_ptr<uint64_t[]> CompleteCopy(const _MCB* mcb, const _CDEVMODE* dm, size_t size) {
  const size_t complete = static_cast<size_t>(mcb->iCompleteDevmodeSize);
  // The buffer is never smaller than the struct it is later viewed as, even if the block states a
  // smaller complete size.
  const size_t bytes = std::max(complete, sizeof(_CDEVMODE));
  // Eight-byte elements give the alignment the struct view needs, and the count rounds up: 1001
  // bytes take 126 elements. The trailing parentheses zero the memory, which is what remains
  // behind a short image when there is no default.
  std::unique_ptr<uint64_t[]> copy(new (std::nothrow) uint64_t[(bytes + 7) / 8]());
  if (copy == nullptr) return copy;
  BYTE* p = reinterpret_cast<BYTE*>(copy.get());
  // The default goes in first and the image over it; the other order would wipe out the values to
  // be checked.
  if (mcb->lpDefaultDM != nullptr) std::memcpy(p, mcb->lpDefaultDM, complete);
  std::memcpy(p, dm, std::min(size, complete));
  return copy;
}

}  // namespace

void StampLayoutFields(const _MCB* mcb, _CDEVMODE* dm) {
  if (mcb == nullptr || dm == nullptr || mcb->lpModelData == nullptr) return;
  const MODELDATA* md = mcb->lpModelData;
  dm->dm.dmSpecVersion = ModelSpecVersion(md);
  dm->dm.dmDriverVersion = static_cast<WORD>(md->iDriverVersion);
  dm->dm.dmSize = CDM_PUBLIC_SIZE;
  dm->dm.dmDriverExtra = static_cast<WORD>(mcb->iOffsetPS - CDM_PUBLIC_SIZE);
  dm->iVersion = ModelPrivateVersion(md);
  dm->iPrinterIndex = mcb->iPrinterIndex;
  dm->iPublicDevmodeSize = mcb->iOffsetPS;
  dm->iPrivateDevmodeSize = mcb->iCompleteDevmodeSize;
  dm->iCompleteDevmodeSize = mcb->iCompleteDevmodeSize;
  dm->iNumberOfAddOns = mcb->iNumberOfAddOns;
  dm->iOffsetPS = mcb->iOffsetPS;
  dm->iOffsetSS = mcb->iOffsetSS;
}

BOOL IsValidDevmode(const _MCB* mcb, const _CDEVMODE* dm, DWORD cbSize) {
  if (mcb == nullptr || dm == nullptr || mcb->lpModelData == nullptr) return FALSE;
  // The size is tested before LayoutMatches and HasMarker read through dm.
  if (mcb->iOffsetPS < static_cast<INT>(CDM_A_OFFSET_PS) || cbSize < static_cast<DWORD>(mcb->iOffsetPS)) return FALSE;
  if (!LayoutMatches(mcb, dm) || !HasMarker(dm)) return FALSE;
  // Bytes beyond the block's complete size are ignored, and a shorter image limits the checks
  // below to what the caller supplied.
  const size_t inside = std::min<size_t>(cbSize, static_cast<size_t>(mcb->iCompleteDevmodeSize));
  // Bounds that depend on the image (conditions, the paper source) are taken from a complete copy,
  // so that nothing reads past a short image.
  const std::unique_ptr<uint64_t[]> copy = CompleteCopy(mcb, dm, inside);
  // A failed allocation is reported as an invalid image, since the checks cannot run.
  if (copy == nullptr) return FALSE;
  auto* image = reinterpret_cast<_CDEVMODE*>(copy.get());
  const BYTE* bytes = reinterpret_cast<const BYTE*>(copy.get());
  size_t count = 0;
  const OptionRange* ranges = velq::model::OptionRanges(&count);
  for (size_t i = 0; i < count; ++i) {
    const int offset = BlockOffset(mcb, ranges[i].offset);
    // A field that is not wholly inside is skipped, because its value in the copy comes at least
    // partly from the default. With 1000 bytes inside, a 4-byte field at 998 is skipped and a
    // 2-byte one is checked.
    if (static_cast<size_t>(offset) + ranges[i].width > inside) continue;
    INT low = 0, high = 0;
    velq::model::OptionRangeBounds(mcb, image, ranges[i], &low, &high);
    const INT v = ReadOption(bytes, offset, ranges[i].width);
    if (v < low || v > high) return FALSE;
  }
  for (const FieldInfo& f : kLayout) {
    const int charSize = CharSize(f);
    if (charSize == 0) continue;
    const int offset = BlockOffset(mcb, f.offset);
    if (static_cast<size_t>(offset) + f.width > inside) continue;
    if (!Terminated(bytes + offset, charSize, f.width / charSize)) return FALSE;
  }
  return TRUE;
}

namespace {

// Holds every option field whose place lies in [from, to) of the image to its range.
void HoldOptionsToRanges(const _MCB* mcb, _CDEVMODE* dm, int from, int to) {
  BYTE* bytes = reinterpret_cast<BYTE*>(dm);
  const BYTE* defaults = reinterpret_cast<const BYTE*>(mcb->lpDefaultDM);
  size_t count = 0;
  const OptionRange* ranges = velq::model::OptionRanges(&count);
  for (size_t i = 0; i < count; ++i) {
    const OptionRange& r = ranges[i];
    const int offset = BlockOffset(mcb, r.offset);
    // The field must lie wholly in the half-open span, so one that crosses either edge is left as
    // it is.
    if (offset < from || offset + r.width > to) continue;
    INT low = 0, high = 0;
    // The bounds are taken from the image under repair, so a field repaired earlier in the table
    // can affect the bounds of a later one.
    velq::model::OptionRangeBounds(mcb, dm, r, &low, &high);
    const INT v = ReadOption(bytes, offset, r.width);
    if (v >= low && v <= high) continue;
    INT repaired = std::clamp(v, low, high);
    // For an enumeration the nearest number need not be a related choice, so the block's default
    // is preferred. With range 0 to 4, value 9 and default 2, an enumeration becomes 2 and other
    // kinds become 4. A missing or out-of-range default gives the low bound.
    if (r.kind == velq::model::RangeKind::Enumeration) {
      const INT d = defaults != nullptr ? ReadOption(defaults, offset, r.width) : low;
      repaired = d >= low && d <= high ? d : low;
    }
    WriteOption(bytes, offset, r.width, repaired);
  }
}

}  // namespace

// There is no size argument: dm must really span iCompleteDevmodeSize bytes, as fields are written
// up to that end.
void SanitizeDevmode(const _MCB* mcb, _CDEVMODE* dm) {
  if (mcb == nullptr || dm == nullptr || mcb->lpModelData == nullptr) return;
  StampLayoutFields(mcb, dm);
  HoldOptionsToRanges(mcb, dm, 0, mcb->iCompleteDevmodeSize);
  BYTE* bytes = reinterpret_cast<BYTE*>(dm);
  for (const FieldInfo& f : kLayout) {
    const int charSize = CharSize(f);
    if (charSize == 0) continue;
    BYTE* field = bytes + BlockOffset(mcb, f.offset);
    // Only the last character is given up, so an unterminated field of 32 characters keeps its
    // first 31. Terminated fields are not touched.
    if (!Terminated(field, charSize, f.width / charSize)) std::memset(field + f.width - charSize, 0, charSize);
  }
}

// Writes only from iOffsetPS up to iOffsetSS, but the bounds may depend on other parts, so the
// whole image must be present. Layout fields and strings are left alone.
void SanitizePrinterPart(const _MCB* mcb, _CDEVMODE* dm) {
  if (mcb == nullptr || dm == nullptr || mcb->lpModelData == nullptr) return;
  HoldOptionsToRanges(mcb, dm, mcb->iOffsetPS, mcb->iOffsetSS);
}
