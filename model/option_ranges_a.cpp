// Family-A ranges of the option fields. Each enumeration has as many values as the control that
// sets it offers entries (the property-page descriptions), or as the value map or model table
// that reads it has entries where that is the stricter; numbers are bounded by the model, or by
// what the PostScript written from them can print. Fields that no list or bound constrains
// (counters, free numbers, overlay fields) have no row.
#include <algorithm>

#include "model/devmode_lifecycle.h"
#include "model/option_ranges.h"
#include "model/upm.h"

namespace velq::model {
namespace {

consteval OptionRange Range(const char* name, RangeKind kind, INT low, INT high,
                            RangeBound highBound = RangeBound::Value) {
  const size_t i = kLayout.IndexOf(name);
  if (i >= kLayout.count) throw "option range of a field the layout does not have";
  const FieldInfo& f = kLayout.fields[i];
  if (f.width != 2 && f.width != 4) throw "option range of a field that is no number";
  return OptionRange{name, f.offset, static_cast<uint8_t>(f.width), kind, low, high, highBound};
}
consteval OptionRange List(const char* name, INT low, INT high) {
  return Range(name, RangeKind::Enumeration, low, high);
}
consteval OptionRange Flag(const char* name) { return List(name, 0, 1); }

constexpr RangeKind kEnum = RangeKind::Enumeration;
constexpr RangeKind kNumber = RangeKind::Number;

constexpr OptionRange kRanges[] = {
    // The UI mirrors of the public fields: the UI columns of the value maps (orientation 2 is the
    // rotated landscape; colour 0 is the monochrome of a DEVMODE without a colour value; the
    // resolution list offers 600 and 300 dpi).
    List("iOrientation", 0, 2),
    Range("iPaperSize", kEnum, 0, 0, RangeBound::LastPaperRow),
    Range("iPaperWidth", kNumber, 0, 0, RangeBound::MaxCustomWidth),
    Range("iPaperHeight", kNumber, 0, 0, RangeBound::MaxCustomLength),
    Range("iCopies", kNumber, 1, 0, RangeBound::MaxCopies),
    Range("iPaperSource", kEnum, 0, 0, RangeBound::LastBinRow),
    List("iColour", 0, 2),
    List("iDuplex", 0, 3),
    List("iTTOption", 0, 2),
    List("iCollate", 0, 1),
    List("iICMMethod", 0, 0),
    List("iICMIntent", 0, 0),
    List("iMediaType", 0, 0),
    List("iDitherType", 0, 0),
    List("iResolution", 0, 1),
    // Document options set by the pages and dialogs, and the tables of the PostScript core.
    List("iScale", 10, 400),  // percent, as the public dmScale
    Flag("fEdge2Edge"),
    Flag("fMirror"),
    Flag("fNegative"),
    List("wRotation", 0, 3),        // 0, 90, 180, 270 degrees
    List("iPaperDest", 0, 3),       // top, second, two offset trays
    List("iMultiImage", 0, 6),      // 1, 2, 4, 6, 8, 9, 16 pages per sheet
    List("iMultiPaperInd", 0, 12),  // the standard papers of the fit-to-page list
    Flag("fMultiSeparatorLines"),
    List("iOutputDestination", 0, 1),
    Flag("fSendHeader"),
    Flag("fErrHandler"),
    Flag("fPassThrough"),
    Flag("fDSC"),
    Flag("fCompressBitmaps"),
    List("fOutputProtocol", 0, 3),
    List("iBPP", 0, 3),  // 1, 2, 4, 8 bits per pixel
    List("iColourAtDriver", 0, 1),
    Flag("fAllColoursToBlack"),
    Flag("fRotatedLandscape"),
    Flag("fMirrorVertical"),
    List("iJFOption", 0, 3),
    Flag("iPageSizeCheckBox"),
    Flag("iUsePDLForMultiUp"),
    Flag("fInstructionPage"),
    Flag("iETech"),
    Flag("iEconomode"),
    Flag("iXLImode"),
    Flag("iFaceUpDown"),
    Flag("iReverseOrder"),
    List("iStaple", 0, 5),  // none, one left, one right, two left, two right, two top
    Flag("iDiffFirstPaperCheckBox"),
    Range("iDiffFirstPaperSource", kEnum, 0, 0, RangeBound::LastBinRow),
    Flag("iInterleaveCheckBox"),
    Flag("iInterRadioList"),
    Range("iInterleaveSource", kEnum, 0, 0, RangeBound::LastBinRow),
    Flag("iRightEdge"),
    List("fDownloadingFont", 0, 2),  // off, font download with printer fonts, without them
    // Colour levels in percent; the transfer functions and colour maps take -100..100.
    List("iRedLevel", -100, 100),
    List("iGreenLevel", -100, 100),
    List("iBlueLevel", -100, 100),
    List("iBright", -100, 100),
    List("iContrast", -100, 100),
    // The halftone screen in tenths of lines per inch and of degrees, as its spinners offer it.
    List("DSScreenFrequency", 80, 3600),
    List("DSScreenAngle", 0, 3600),
    List("DSDownloadFontFmt", 0, 2),  // Type 1, Type 3, Type 42
    Flag("DSSubstituteFonts"),
    Flag("iBooklet"),
    Flag("iAscii85Text"),
    Flag("iDiffFirstDuplex"),
    Flag("iConfidentialPrint"),
    Flag("iNotifyJobEnd"),
    Flag("iTandemPrint"),
    Flag("iQueryConfidential"),
    Flag("iJobAccountEnable"),
    Flag("iIPAddressEnable"),
    Flag("fEnableCharSubst"),
    List("iPaperSizeD", 0, 23),
    List("iBorderType", 0, 4),  // none, or the separator lines of N-up sheets
    Flag("iRotationRule"),
    Flag("fRightToLeft"),
    Flag("fScaleBorders"),
    Flag("iJFWatermarkOnLogical"),
    List("iBitmapCompression", 0, 3),  // BitmapCompressionList
    Flag("iPJLCommand"),
    Flag("iTokenisedPS"),
    List("iJPEGCompression", 0, 4),  // JPEGCompressionMethod
    Flag("JPEGSpeed"),
    // Printer-sticky options of the configuration page. The drawer unit admits 3 as well, which
    // the tray conditions know.
    Flag("iDuplexUnit"),
    List("iPrinterMemory", 0, 80),  // the memory list, 16 to 80 MB in steps of 1 MB
    List("iDownloadFontFmt", 0, 2),
    Flag("fSubstituteFonts"),
    List("fDrawerUnit", 0, 3),
    Flag("iSmoothingUnit"),
    Flag("iLCCUnit"),
    List("iFinisherUnit", 0, 3),  // one exit tray, two exit trays, 2- and 3-tray finisher
    Flag("iCopierHDD"),
    Flag("iConfigAccountControl"),
    Flag("iConfigTandemPrint"),
    List("iScreenFrequency", 80, 3600),
    List("iScreenAngle", 0, 3600),
    List("iSpotFunction", 0, 13),  // the fourteen spot functions of the core
    List("iGammaLevel", 0, 10000),  // thousandths of the transfer exponent; 0 is 1000
    // State fields the model rules and the pages index.
    Flag("SSBooklet"),
    List("SSDuplex", 0, 3),
    Flag("iCustomDlgFLG"),
    Flag("HideItem"),
    List("PageSizeDM", 0, 23),
};

}  // namespace

const OptionRange* OptionRanges(size_t* count) {
  if (count != nullptr) *count = sizeof(kRanges) / sizeof(kRanges[0]);
  return kRanges;
}

void OptionRangeBounds(const _MCB* mcb, _CDEVMODE* dm, const OptionRange& range, INT* low, INT* high) {
  const MODELDATA* md = mcb != nullptr ? mcb->lpModelData : nullptr;
  *low = range.low;
  switch (range.highBound) {
    case RangeBound::Value:
      *high = range.high;
      break;
    case RangeBound::LastPaperRow:
      *high = (md != nullptr ? md->iNumPapers : 0) + std::max(0, UPMGetPaperCount(mcb, dm)) - 1;
      break;
    case RangeBound::LastBinRow:
      *high = (md != nullptr ? md->iNumBins : 0) - 1;
      break;
    case RangeBound::MaxCopies:
      *high = ModelGetMaxCopies(mcb, dm);
      break;
    case RangeBound::MaxCustomWidth:
      *high = md != nullptr ? md->sMaxCustomSize.iWidth : 0;
      break;
    case RangeBound::MaxCustomLength:
      *high = md != nullptr ? md->sMaxCustomSize.iLength : 0;
      break;
  }
  if (*high < *low) *high = *low;
}

}  // namespace velq::model
