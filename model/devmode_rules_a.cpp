// The family-A model rules that run after every life-cycle step, the model's dependency program,
// and the watermark add-on's document part.
#include "model/devmode_lifecycle.h"
#include "model/devmode_parts.h"
#include "model/evaluate.h"

using velq::model::ReadInt;
using velq::model::WriteInt;

namespace {

// Booklet papers: rows 14-18 print booklets, rows 19-23 pamphlets laid out on the paper of
// iMultiPaperInd.
constexpr INT kLastStandardRow = 13;
constexpr INT kFirstPamphletRow = 19;
constexpr INT kLastPamphletRow = 23;
constexpr INT kPamphletSheets[] = {4, 0, 8, 6, 11};  // Invoice, Letter, A5, A4, B5 under rows 19-23
constexpr INT kBookletDuplex = 3;

}  // namespace

void* GetWatermarkAddOnDocSticky(_CDEVMODE* dm, const _MCB* mcb) {
  if (dm == nullptr || mcb == nullptr || mcb->iNumberOfAddOns <= 0) return nullptr;
  const ADDONENTRY* addOns = McbAddOns(mcb);
  const ADDONENTRY* chosen = nullptr;
  for (INT i = 0; i < mcb->iNumberOfAddOns; ++i) {
    if (addOns[i].lpAddOnFuncTable == nullptr) continue;
    chosen = &addOns[i];
    if (chosen->lpAddOnFuncTable->iAddOnId == ADDON_ID_WATERMARK) break;
  }
  // A part needs room for its first word inside the document part.
  if (chosen == nullptr || chosen->lpAddOnFuncTable->cbDocPart < static_cast<INT>(sizeof(INT)) ||
      chosen->iOffsetDS < velq::model::kLayout.offsetPS ||
      chosen->iOffsetDS > mcb->iOffsetPS - static_cast<INT>(sizeof(INT)))
    return nullptr;
  return reinterpret_cast<BYTE*>(dm) + chosen->iOffsetDS;
}

INT JobFinishingDependencies(const _MCB* mcb, _CDEVMODE* dm, void*) {
  if (mcb == nullptr || dm == nullptr) return 3;
  dm->iBorderType = dm->fMultiSeparatorLines == 1 ? 4 : 0;

  if (const void* part = GetWatermarkAddOnDocSticky(dm, mcb)) {
    INT watermark = 0;
    std::memcpy(&watermark, part, sizeof watermark);
    if (watermark != 0 && dm->iWaterFlg == 0) {
      dm->fPassThrough = 0;
      dm->fEnableCharSubst = 1;
    } else if (watermark == 0 && dm->iWaterFlg == 1) {
      dm->fPassThrough = 1;
      dm->fEnableCharSubst = 0;
    }
  }

  WriteInt(mcb, dm, VELQ_CDM_OFFSET(iScreenFrequency), dm->DSScreenFrequency);
  WriteInt(mcb, dm, VELQ_CDM_OFFSET(iScreenAngle), dm->DSScreenAngle);
  WriteInt(mcb, dm, VELQ_CDM_OFFSET(iDownloadFontFmt), dm->DSDownloadFontFmt);
  WriteInt(mcb, dm, VELQ_CDM_OFFSET(fSubstituteFonts), dm->DSSubstituteFonts);

  dm->wRotation = static_cast<SHORT>(dm->fMirror != 0 && dm->iOrientation != 0 ? 2 : 0);

  const int booklet = VELQ_CDM_OFFSET(SSBooklet), sheetDuplex = VELQ_CDM_OFFSET(SSDuplex);
  if (ReadInt(mcb, dm, booklet) == 0) WriteInt(mcb, dm, sheetDuplex, dm->iDuplex);
  dm->iJFOption = dm->iPageSizeCheckBox != 0 || ReadInt(mcb, dm, booklet) != 0 ? 3 : 0;

  const INT paper = dm->iPaperSize;
  if (paper >= 0 && paper <= kLastStandardRow) {
    dm->iBooklet = 0;
    if (dm->iDuplex == kBookletDuplex) {
      dm->iDuplex = 0;
      // The sheet duplex was copied from the booklet duplex above; without a booklet it follows,
      // or a simplex job would ask for duplex sheets.
      if (ReadInt(mcb, dm, booklet) == 0) WriteInt(mcb, dm, sheetDuplex, 0);
    }
  } else if (paper > kLastStandardRow && paper < kFirstPamphletRow) {
    dm->iInterleaveCheckBox = 0;
    dm->iJFOption = 0;
    dm->iDuplex = kBookletDuplex;
    WriteInt(mcb, dm, sheetDuplex, kBookletDuplex);
    dm->iBooklet = 1;
    dm->iMultiImage = 0;
  } else if (paper >= kFirstPamphletRow && paper <= kLastPamphletRow) {
    dm->iInterleaveCheckBox = 0;
    dm->iJFOption = 3;
    dm->iMultiPaperInd = kPamphletSheets[paper - kFirstPamphletRow];
    dm->iDuplex = kBookletDuplex;
    WriteInt(mcb, dm, booklet, 1);
    dm->iMultiImage = 0;
  }
  return 3;
}

INT ModelRunDevmodeDeps(const _MCB* mcb, _CDEVMODE* dm, void* in, INT mode) {
  const INT result = JobFinishingDependencies(mcb, dm, in);
  const MODELDATA* md = mcb != nullptr ? mcb->lpModelData : nullptr;
  if (md != nullptr && md->lpModelDeps != nullptr) return EvaluateDependencies(mcb, md->lpModelDeps, dm, in, mode);
  return result;
}
