// The choices around one image: compression and encoding, the image procedure, the filters, the
// DSC data brackets and the procedure resources the image needs.
#include <algorithm>

#include "model/psl2data.h"
#include "model/setting_ids.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/actions/resources_ids.h"
#include "pscore/draw/image.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Decides how one image's samples are compressed and encoded, and prepares the stream to match.
// The flags from ChooseImageFlags steer the rest: ImageProcIndex turns them into a procedure
// number, PushImageFilters into filters, WriteBeginData into a bracket with or without a byte
// count. EnsureResources works from its own mask and sends the procedure sets not yet marked in
// the job flags.
INT Clamp32(int64_t v) { return static_cast<INT>(std::clamp<int64_t>(v, 0, 0x7FFFFFFF)); }

}  // namespace

INT ChooseImageFlags(PDEV* pdev, int64_t width, int64_t height, INT bitsPerPixel) {
  const CoreOutput& out = pdev->out;
  // Row bytes round up: 10 pixels of 1 bit take 2 bytes.
  const int64_t bytes = (width * bitsPerPixel + 7) / 8;
  INT flags = 0;
  switch (GetBitmapCompression(Settings(pdev), bitsPerPixel, Clamp32(bytes), Clamp32(height))) {
    case COMPRESS_DCT:
      // DCT is lossy and would blur a mask's hard edges, so a mask source takes run length.
      flags = pdev->fMaskSource ? kImageRunLength : kImageDct;
      break;
    case COMPRESS_LZW:
      flags = kImageLzw;
      break;
    case COMPRESS_FLATE:
      flags = kImageFlate;
      break;
    case COMPRESS_NONE:
      break;
    default:
      flags = kImageRunLength;
      break;
  }
  // Whole-job compression drops LZW and Flate and, as the first branch, keeps an encoder from
  // being added; run length and DCT stay.
  if (out.fWholeJobCompression) {
    flags &= ~(kImageLzw | kImageFlate);
  } else if (out.iOutputProtocol == 1) {
    flags |= kImageAscii85;
  } else if (out.iOutputProtocol > 1) {
    flags |= kImageProtocol;
  }
  return flags;
}

// Each compressor has an even base and ASCII85 adds 1: Flate with ASCII85 gives 7. kImageProtocol
// does not change the index.
INT ImageProcIndex(INT flags) {
  INT index = 0;
  if ((flags & kImageRunLength) != 0) index = 2;
  else if ((flags & kImageDct) != 0) index = 4;
  else if ((flags & kImageFlate) != 0) index = 6;
  else if ((flags & kImageLzw) != 0) index = 8;
  return index + ((flags & kImageAscii85) != 0 ? 1 : 0);
}

BOOL PushImageFilters(PDEV* pdev, INT flags, const void* params, FilterNode** mark) {
  CoreOutput& out = pdev->out;
  *mark = out.lpFilterTop;
  FilterNode* ignored = nullptr;
  BOOL ok = TRUE;
  // The encoder is pushed before the compressor, so samples are compressed first and the encoder
  // sees compressed bytes.
  if ((flags & kImageAscii85) != 0) ok = PushFilter(out, kFilterAscii85, nullptr, &ignored);
  else if ((flags & kImageProtocol) != 0) ok = PushFilter(out, kFilterTbcp, nullptr, &ignored);
  if (ok) {
    if ((flags & kImageRunLength) != 0) ok = PushFilter(out, kFilterRunLength, nullptr, &ignored);
    else if ((flags & kImageDct) != 0) ok = PushFilter(out, kFilterDct, params, &ignored);
    else if ((flags & kImageLzw) != 0) ok = PushFilter(out, kFilterLzw, nullptr, &ignored);
    else if ((flags & kImageFlate) != 0) ok = PushFilter(out, kFilterFlate, nullptr, &ignored);
  }
  // If the second push fails, this also removes the encoder pushed before it.
  if (!ok) PopFiltersTo(out, *mark);
  return ok;
}

// The count is given only where it is known before the data is made: plain binary data is the
// operator line and rows x bytes. Compressed data and ASCII85 (whose "z" shortcut makes its
// length depend on the data) go without a count.
void WriteBeginData(PDEV* pdev, int64_t rows, int64_t bytesPerRow, INT flags, INT operatorLength) {
  if (GetSetting(Settings(pdev), setting::fDSC) < 2) return;
  CoreOutput& out = pdev->out;
  if ((flags & (kImageCompressors | kImageProtocol | kImageAscii85)) != 0) {
    WriteString(out, "%%BeginData\n", kModePostScript);
    return;
  }
  // For example, 100 rows of 50 bytes and a 12-byte operator line give 5012.
  const int64_t count = rows * bytesPerRow + operatorLength;
  // The count is printed as an INT, so a larger one is left out rather than truncated.
  if (count > 0x7FFFFFFF) {
    WriteString(out, "%%BeginData\n", kModePostScript);
    return;
  }
  WritePrintf(out, "%%%%BeginData: %d Binary Bytes\n", static_cast<INT>(count));
}

void WriteEndData(PDEV* pdev) {
  // Same threshold as WriteBeginData, so the brackets stay paired.
  if (GetSetting(Settings(pdev), setting::fDSC) < 2) return;
  WriteString(pdev->out, "\n%%EndData\n", kModePostScript);
}

BOOL EnsureResources(PDEV* pdev, DWORD mask) {
  struct Entry {
    DWORD flag;
    INT id;
  };
  static constexpr Entry kOrder[] = {{kJobProcsetUtilities, PSRES_UTILITIES},
                                     {kJobProcsetImages, PSRES_IMAGES},
                                     {kJobProcsetPatterns, PSRES_PATTERNS}};
  for (const Entry& e : kOrder) {
    if ((mask & e.flag) == 0 || (pdev->out.dwJobFlags & e.flag) != 0) continue;
    if (!SendPSResource(pdev, e.id)) return FALSE;
    // Marked only after a successful send: a later call retries a failed resource but does not
    // repeat those already sent.
    pdev->out.dwJobFlags |= e.flag;
  }
  return TRUE;
}

}  // namespace velq::pscore
