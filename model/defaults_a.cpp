// Family-A defaults (the default column of the layout, and the colour adjustment and halftone
// records).
#include "model/defaults.h"

namespace {

// Copies at most N - 1 characters and zeroes the rest, so the field always ends in a zero and a
// longer text is cut. The text "LPT1:" fills elements 0 to 4 and leaves zeros from 5 on.
template <size_t N>
constexpr void Copy(WCHAR (&dst)[N], const char16_t* src) {
  size_t i = 0;
  for (; i + 1 < N && src[i]; ++i) dst[i] = src[i];
  for (; i < N; ++i) dst[i] = 0;
}

// The leading 24 is caSize and must equal the record size asserted in colorrecords.h; a gamma of
// 10000 means no correction.
constexpr CDM_COLORADJUSTMENT kColorAdjustment = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

// The colour values have four decimals: 6380 is 0.6380 and the gammas of 12500 are 1.25.
constexpr CDM_DEVHTINFO kDevHTInfo = {
    2,  // flags
    7,  // pattern size
    0,  // device pixel resolution
    {
        {6380, 3350, 0},  // red
        {2345, 6075, 0},  // green
        {1410, 932, 0},   // blue
        {2000, 2450, 0},  // cyan
        {5210, 2100, 0},  // magenta
        {4750, 5100, 0},  // yellow
        {3127, 3290, 0},  // alignment white
        12500, 12500, 12500,
        585, 120, 0, 0, 0, 10000,
    },
};

constexpr _CDEVMODE BuildInitialDevmode() {
  // Starting from zero matters: each field not set below, the state part included, stays zero in
  // the image.
  _CDEVMODE d{};
  // Public part.
  Copy(d.dm.dmDeviceName, u"TOVAR QN-410 PS");
  d.dm.dmSpecVersion = 1025;
  d.dm.dmDriverVersion = 1;
  d.dm.dmSize = 220;
  // With dmSize this gives 220 + 2176 = 2396, the same value as iPublicDevmodeSize and iOffsetPS
  // below, so a layout change must update them together.
  d.dm.dmDriverExtra = 2176;
  d.dm.dmFields = 63235;
  d.dm.dmOrientation = 1;
  d.dm.dmPaperLength = 254;
  d.dm.dmPaperWidth = 254;
  d.dm.dmScale = 100;
  d.dm.dmCopies = 1;
  d.dm.dmDefaultSource = 7;
  d.dm.dmPrintQuality = 600;
  d.dm.dmDuplex = 1;
  d.dm.dmYResolution = 600;
  d.dm.dmTTOption = 4;
  d.dm.dmICMMethod = 1;
  d.dm.dmICMIntent = 1;
  d.dm.dmMediaType = 1;
  d.dm.dmDitherType = 1;
  // Private header.
  d.iVersion = 1;
  Copy(d.szDeviceName, u"TOVAR QN-410 PS");
  Copy(d.szPortName, u"LPT1:");
  d.iPublicDevmodeSize = 2396;
  d.iPrivateDevmodeSize = 3160;
  d.iCompleteDevmodeSize = 4252;
  d.iNumberOfAddOns = 1;
  d.iOffsetPS = 2396;
  // Equals iPrivateDevmodeSize; 3160 - 2396 leaves 764 bytes from iOffsetPS up to here.
  d.iOffsetSS = 3160;
  // Document part.
  d.iCopies = 1;
  d.iColour = 1;
  d.iResolution = 1;
  d.iScale = 100;
  d.iScalePosition = 5;
  d.coloradj = kColorAdjustment;
  Copy(d.szMacro, u"C:\\PAGEOVER");
  d.fSendHeader = 1;
  d.fErrHandler = 1;
  d.fPassThrough = 1;
  d.fDSC = 1;
  d.fOutputProtocol = 1;
  d.iBPP = 3;
  d.iFaceUpDown = 1;
  d.iReverseOrder = 1;
  d.iInterleaveSource = 3;
  d.DSScreenFrequency = 1060;
  d.DSScreenAngle = 450;
  d.DSSubstituteFonts = 1;
  d.iNotifyJobEnd = 1;
  d.iJFWatermarkOnLogical = 1;
  d.iBitmapCompression = 1;
  d.iPJLCommand = 1;
  d.iFlateCompressionLevel = 5;
  d.JPEGQuality = 80;
  d.JPEGSpeed = 1;
  d.JPEGSmoothing = 20;
  d.iDevModeCheck1 = CDM_CHECK1;
  d.iDevModeCheck2 = CDM_CHECK2;
  d.iDevModeCheck3 = CDM_CHECK3;
  // Printer-sticky part.
  d.iDuplexUnit = 1;
  d.iPrinterMemory = 16;
  d.DevHTInfo = kDevHTInfo;
  d.fSubstituteFonts = 1;
  d.fSlowFonts = 1;
  // 1060 and 450 are the values DepHalfToneOn compares against, so the default screen leaves that
  // condition false.
  d.iScreenFrequency = 1060;
  d.iScreenAngle = 450;
  d.iCtrlD = 1;
  d.iSmoothingUnit = 1;
  d.iType1Threshold = 12;
  d.iGammaLevel = 1000;
  d.iCopierHDD = 1;
  return d;
}

}  // namespace

extern const _CDEVMODE kInitialDevmode;
constexpr _CDEVMODE kInitialDevmode = BuildInitialDevmode();

const BYTE* const DocStickyInitial = reinterpret_cast<const BYTE*>(&kInitialDevmode);
// Points into the same image, not a copy, and relies on iDuplexUnit being the first field of the
// printer-sticky part.
const BYTE* const PrtStickyInitial = reinterpret_cast<const BYTE*>(&kInitialDevmode.iDuplexUnit);
