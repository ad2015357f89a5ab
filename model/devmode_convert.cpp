// Validation of the public fields, the conversions between the public fields and the UI fields,
// and the ModelSync functions that bring one UI field in line.
#include "model/devmode_lifecycle.h"
#include "model/papersize.h"

namespace {

// Keeps two views of the same settings in step: public DEVMODEW values and UI indexes into the
// model's maps. Validation rewrites public values in place, the two conversions carry a whole
// image one way or the other, and the ModelSync functions refresh a single index. The third
// argument of the map calls picks the direction: 0 turns an index into a public value, 1 a public
// value into an index, 2 keeps a public value public. The whole-image functions finish with the
// model rules, passing the same number as mode.
const MODELDATA* Model(const _MCB* mcb) { return mcb != nullptr ? mcb->lpModelData : nullptr; }

// MapValue in a SHORT field.
SHORT Short(INT v) { return static_cast<SHORT>(v); }

// The map gives one landscape index, 1; fRotatedLandscape turns it into 2. So dmOrientation
// mapping to 1 with the flag set yields 2, while an index other than 1 ignores the flag.
INT OrientationIndex(const _MCB* mcb, _CDEVMODE* dm) {
  INT v = MapValue(dm->dm.dmOrientation, 1, Model(mcb)->lpOrientationMap, ModelGetDefaultOrientation(mcb), nullptr);
  if (v == 1 && dm->fRotatedLandscape) v = 2;  // landscape shown rotated
  return v;
}

// The lookup also gets the address of dmDefaultSource, so callers that need the source index
// compute it after this one.
INT PaperIndex(const _MCB* mcb, _CDEVMODE* dm) {
  return ModelGetPaperSize(mcb, dm, dm, PAPER_DM_TO_UICB, &dm->dm.dmDefaultSource, dm->dm.dmPaperSize);
}

INT SourceIndex(const _MCB* mcb, _CDEVMODE* dm) {
  return MapBinValue(mcb, dm, dm->dm.dmDefaultSource, 1, ModelGetDefaultSource(mcb), nullptr);
}

// The upper limit depends on the image's paper source, so the source must be settled first.
INT CopiesIndex(const _MCB* mcb, _CDEVMODE* dm) {
  return MapRange(dm->dm.dmCopies, 1, ModelGetMaxCopies(mcb, dm), nullptr);
}

INT DuplexIndex(const _MCB* mcb, _CDEVMODE* dm) {
  return MapValue(dm->dm.dmDuplex, 1, Model(mcb)->lpDuplexMap, ModelGetDefaultDuplex(mcb), nullptr);
}

// The helpers above use Model(mcb) unchecked; every entry point below has to pass this test before
// calling them.
bool Usable(const _MCB* mcb, const _CDEVMODE* dm) { return mcb != nullptr && dm != nullptr && Model(mcb) != nullptr; }

}  // namespace

// Source comes before paper size and copies because both depend on it. Unusable input leaves the
// image untouched.
void ModelValidateEnvironment(const _MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return;
  const MODELDATA* md = Model(mcb);
  DEVMODEW& p = dm->dm;
  p.dmOrientation = Short(MapValue(p.dmOrientation, 2, md->lpOrientationMap, ModelGetDefaultOrientation(mcb), nullptr));
  p.dmDefaultSource = Short(MapBinValue(mcb, dm, p.dmDefaultSource, 2, ModelGetDefaultSource(mcb), nullptr));
  p.dmPaperSize = Short(ModelGetPaperSize(mcb, dm, dm, PAPER_CHECK_DM, &p.dmDefaultSource, p.dmPaperSize));
  p.dmCopies = Short(MapRange(p.dmCopies, 1, ModelGetMaxCopies(mcb, dm), nullptr));
  p.dmColor = Short(MapValue(p.dmColor, 2, md->lpColourMap, ModelGetDefaultColour(mcb), nullptr));
  if (ModelHasDuplex(mcb, dm)) {
    p.dmDuplex = Short(MapValue(p.dmDuplex, 2, md->lpDuplexMap, ModelGetDefaultDuplex(mcb), nullptr));
    p.dmFields |= DM_DUPLEX;
  } else {
    // Only the mask bit is withdrawn; dmDuplex keeps its old value.
    p.dmFields &= ~DM_DUPLEX;
  }
  p.dmTTOption = Short(MapValue(p.dmTTOption, 2, md->lpTrueTypeMap, ModelGetDefaultTTOption(mcb), nullptr));
  p.dmYResolution = Short(MapValue(p.dmYResolution, 2, md->lpResolutionMap, 0, nullptr));
  // dmPrintQuality is a resolution in dots per inch only when dmYResolution is in use; otherwise
  // it may hold a negative quality code, which the resolution map must not see.
  if (p.dmFields & DM_YRESOLUTION)
    p.dmPrintQuality = Short(MapValue(p.dmPrintQuality, 2, md->lpResolutionMap, 0, nullptr));
  if (ModelHasCollator(mcb, dm)) {
    p.dmCollate = Short(MapValue(p.dmCollate, 2, md->lpCollateMap, ModelGetDefaultCollate(mcb), nullptr));
    p.dmFields |= DM_COLLATE;
  } else {
    p.dmFields &= ~DM_COLLATE;
  }
  // Runs last so that the rules see values already held to the maps.
  ModelRunDevmodeDeps(mcb, dm, nullptr, 2);
}

void ModelDMtoUICB(_MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return;
  const MODELDATA* md = Model(mcb);
  DEVMODEW& p = dm->dm;
  dm->iOrientation = OrientationIndex(mcb, dm);
  dm->iPaperSize = PaperIndex(mcb, dm);
  dm->iPaperSource = SourceIndex(mcb, dm);
  dm->iCopies = CopiesIndex(mcb, dm);
  dm->iColour = MapValue(p.dmColor, 1, md->lpColourMap, ModelGetDefaultColour(mcb), nullptr);
  // Without a duplex unit iDuplex is left as it stands, and only the public mask changes.
  if (ModelHasDuplex(mcb, dm)) {
    dm->iDuplex = DuplexIndex(mcb, dm);
    p.dmFields |= DM_DUPLEX;
  } else {
    p.dmFields &= ~DM_DUPLEX;
  }
  dm->iTTOption = MapValue(p.dmTTOption, 1, md->lpTrueTypeMap, ModelGetDefaultTTOption(mcb), nullptr);
  dm->iResolution = MapValue(p.dmYResolution, 1, md->lpResolutionMap, ModelGetDefaultResolution(mcb), nullptr);
  if (ModelHasCollator(mcb, dm)) {
    dm->iCollate = MapValue(p.dmCollate, 1, md->lpCollateMap, ModelGetDefaultCollate(mcb), nullptr);
    p.dmFields |= DM_COLLATE;
  } else {
    p.dmFields &= ~DM_COLLATE;
  }
  ModelRunDevmodeDeps(mcb, dm, nullptr, 1);
}

// Reads the UI fields and overwrites the public ones, so UI edits must be complete before the
// call. Returns 0 without changes when the block, its model data or the image is missing.
INT ModelUICBtoDM(_MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return 0;
  const MODELDATA* md = Model(mcb);
  DEVMODEW& p = dm->dm;
  // Colour comes from iColourModel, not from the iColour index that ModelDMtoUICB fills; any
  // nonzero model means colour.
  p.dmColor = dm->iColourModel != 0 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  // Records index 2 in the flag, which lets OrientationIndex tell it from plain landscape on the
  // way back.
  dm->fRotatedLandscape = dm->iOrientation == 2 ? 1 : 0;
  p.dmYResolution = Short(MapValue(dm->iResolution, 0, md->lpResolutionMap, ModelGetDefaultResolution(mcb), nullptr));
  // Both axes get the same resolution.
  if (p.dmFields & DM_YRESOLUTION) p.dmPrintQuality = p.dmYResolution;
  p.dmOrientation =
      Short(MapValue(dm->iOrientation, 0, md->lpOrientationMap, ModelGetDefaultOrientation(mcb), nullptr));
  // The paper-source map takes its default in the value's own terms: the row of the default source.
  const INT defaultRow = MapBinValue(mcb, dm, ModelGetDefaultSource(mcb), 1, 0, nullptr);
  p.dmDefaultSource = Short(MapBinValue(mcb, dm, dm->iPaperSource, 0, defaultRow, nullptr));
  p.dmPaperSize = Short(ModelGetPaperSize(mcb, dm, dm, PAPER_UICB_TO_DM, &p.dmDefaultSource, p.dmPaperSize));
  p.dmCopies = Short(MapRange(dm->iCopies, 1, ModelGetMaxCopies(mcb, dm), nullptr));
  if (ModelHasDuplex(mcb, dm)) {
    p.dmDuplex = Short(MapValue(dm->iDuplex, 0, md->lpDuplexMap, ModelGetDefaultDuplex(mcb), nullptr));
    p.dmFields |= DM_DUPLEX;
  } else {
    p.dmFields &= ~DM_DUPLEX;
  }
  p.dmTTOption = Short(MapValue(dm->iTTOption, 0, md->lpTrueTypeMap, ModelGetDefaultTTOption(mcb), nullptr));
  if (ModelHasCollator(mcb, dm)) {
    p.dmCollate = Short(MapValue(dm->iCollate, 0, md->lpCollateMap, ModelGetDefaultCollate(mcb), nullptr));
    p.dmFields |= DM_COLLATE;
  } else {
    p.dmFields &= ~DM_COLLATE;
  }
  return ModelRunDevmodeDeps(mcb, dm, nullptr, 0);
}

// Like the other ModelSync functions, this runs no model rules and leaves dmFields alone.
INT ModelSyncOrientation(_MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return 0;
  return dm->iOrientation = OrientationIndex(mcb, dm);
}

INT ModelSyncPaperSize(_MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return 0;
  return dm->iPaperSize = PaperIndex(mcb, dm);
}

INT ModelSyncPaperSource(_MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return 0;
  return dm->iPaperSource = SourceIndex(mcb, dm);
}

// After a change of source, call this once the source is updated, since the limit may differ.
INT ModelSyncCopies(_MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return 0;
  return dm->iCopies = CopiesIndex(mcb, dm);
}

// Does not ask ModelHasDuplex, unlike the full conversion.
INT ModelSyncDuplex(_MCB* mcb, _CDEVMODE* dm) {
  if (!Usable(mcb, dm)) return 0;
  return dm->iDuplex = DuplexIndex(mcb, dm);
}
