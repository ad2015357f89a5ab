// Setting ids: the layout-independent names of options (1001-1037 and 1100-1124 document fields,
// 2001-2065 printer-sticky fields, 3000-3204 state fields). Each constant is named after its
// field; model/valueref.cpp checks every one against the field table.
#pragma once

#include "platform/base/types.h"

// Keeps the name and number of every setting in a single list macro, which the code below expands
// twice: once into a named constant per row and once into an array of the bare ids. One edit to a
// row therefore changes both, and they cannot drift apart. Row order becomes array order, so a new
// row belongs at its ascending place. The numbers have gaps, so an id is not an index: 1037 sits
// at index 36 and the next element is 1100. The list macro stays defined after the header, so an
// including file can expand it with its own X.
#define VELQ_SETTING_IDS(X) \
  X(iOrientation, 1001) \
  X(iPaperSize, 1002) \
  X(iPaperWidth, 1003) \
  X(iPaperHeight, 1004) \
  X(iCopies, 1005) \
  X(iPaperSource, 1006) \
  X(iColour, 1007) \
  X(iDuplex, 1008) \
  X(iTTOption, 1009) \
  X(iCollate, 1010) \
  X(iICMMethod, 1011) \
  X(iICMIntent, 1012) \
  X(iMediaType, 1013) \
  X(iDitherType, 1014) \
  X(iResolution, 1015) \
  X(fEdge2Edge, 1016) \
  X(iScale, 1017) \
  X(iScalePosition, 1018) \
  X(fMirror, 1019) \
  X(fNegative, 1020) \
  X(wRotation, 1021) \
  X(iPaperDest, 1022) \
  X(iMultiImage, 1023) \
  X(iMultiPaperSize, 1024) \
  X(iMultiPaperInd, 1025) \
  X(fMultiScale, 1026) \
  X(fMultiSeparatorLines, 1027) \
  X(iMacroID, 1028) \
  X(iMacroMode, 1029) \
  X(fMacroQuery, 1030) \
  X(coloradj, 1031) \
  X(fEMFEnabled, 1032) \
  X(fDownloadingFont, 1033) \
  X(szMacro, 1034) \
  X(iMacroDest, 1035) \
  X(iOutputDestination, 1036) \
  X(szFileName, 1037) \
  X(fSendHeader, 1100) \
  X(fErrHandler, 1101) \
  X(fPassThrough, 1102) \
  X(fDSC, 1103) \
  X(iPageSizePolicy, 1106) \
  X(fPerPage, 1107) \
  X(fPageProtect, 1108) \
  X(fLZW, 1109) \
  X(fCompressBitmaps, 1110) \
  X(fOutputProtocol, 1111) \
  X(iBPP, 1112) \
  X(fBitmapSmoothing, 1113) \
  X(iRedLevel, 1114) \
  X(iGreenLevel, 1115) \
  X(iBlueLevel, 1116) \
  X(iBright, 1117) \
  X(iContrast, 1118) \
  X(iColourAtDriver, 1119) \
  X(iColourModel, 1120) \
  X(fAllColoursToBlack, 1121) \
  X(fRotatedLandscape, 1122) \
  X(iMacroFileSize, 1123) \
  X(fPSLev3, 1124) \
  X(iDuplexUnit, 2001) \
  X(iCollateUnit, 2002) \
  X(iPrinterMemory, 2003) \
  X(szDefaultDir, 2005) \
  X(DevHTInfo, 2006) \
  X(iDownloadFontFmt, 2051) \
  X(fUsePrinterFonts, 2052) \
  X(fSubstituteFonts, 2053) \
  X(iJobTimeout, 2054) \
  X(iWaitTimeout, 2055) \
  X(iHeaderDestination, 2056) \
  X(szHeaderFilename, 2057) \
  X(fUseSystemHalftoning, 2058) \
  X(fSlowFonts, 2059) \
  X(iScreenFrequency, 2060) \
  X(iScreenAngle, 2061) \
  X(iSpotFunction, 2062) \
  X(fEmulation, 2063) \
  X(iCtrlD, 2064) \
  X(fJobControl, 2065) \
  X(iPrinterClass, 3000) \
  X(iWinVersion, 3001) \
  X(iCountryCode, 3002) \
  X(iOEM, 3003) \
  X(iModel, 3004) \
  X(iPaperUnits, 3010) \
  X(iPrinterMimic, 3011) \
  X(fEnableMacroQuery, 3012) \
  X(lpMacroData, 3013) \
  X(iMDownloadNow, 3050) \
  X(iMDeleteAll, 3051) \
  X(iMDeleteFromLocal, 3052) \
  X(iMDeleteFromMemory, 3053) \
  X(iMDownloadNowDlg, 3054) \
  X(iMDeleteAllDlg, 3055) \
  X(iMDownloadID, 3056) \
  X(iMNumOfOverlays, 3057) \
  X(iSoftFontID, 3101) \
  X(iSoftFontDest, 3102) \
  X(iSoftFontSize, 3103) \
  X(iSoftFontChar, 3104) \
  X(szFontName, 3105) \
  X(iJobFinishType, 3106) \
  X(iInstructionPageNumber, 3107) \
  X(iRepeatNumber, 3108) \
  X(iPhysicalPageNumber, 3109) \
  X(iTotalPhysicalPages, 3110) \
  X(iJobPageNumber, 3111) \
  X(iTotalJobPages, 3112) \
  X(hPrinter, 3113) \
  X(iCopyNumber, 3114) \
  X(iInsertedBlankPage, 3115) \
  X(iFontFlags, 3200) \
  X(fDummy, 3201) \
  X(hWndTrueType, 3202) \
  X(hWndDevice, 3203) \
  X(fOverlayAsForm, 3204)

namespace velq::model::setting {

// X(iCopies, 1005) becomes "inline constexpr INT iCopies = 1005;". The semicolon is part of the
// macro because the rows have no separator between them. Being inline, each constant is one entity
// across all files that include the header.
#define VELQ_SETTING_CONSTANT(name, id) inline constexpr INT name = id;
// A name listed twice stops the build here as a redefinition; two names sharing one id would still
// compile.
VELQ_SETTING_IDS(VELQ_SETTING_CONSTANT)
#undef VELQ_SETTING_CONSTANT

#define VELQ_SETTING_VALUE(name, id) id,
// Every setting id, ascending.
inline constexpr INT kAll[] = {VELQ_SETTING_IDS(VELQ_SETTING_VALUE)};
#undef VELQ_SETTING_VALUE

// Dividing by the element size gives a count of ids, not bytes.
inline constexpr size_t kCount = sizeof(kAll) / sizeof(kAll[0]);
// Adding or removing a row stops the build until this number is changed too: 37 + 23 ids in the
// 1000s, 20 in the 2000s and 37 in the 3000s. Replacing one row with another passes, since only
// the count is compared.
static_assert(kCount == 117);

}  // namespace velq::model::setting
