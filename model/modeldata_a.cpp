// The family-A model data: the three models TOVAR QN-410 PS, QN-450 PS and QN-490 PS and the
// tables their records point to. The records differ only in their print rate.
#include "model/actionlists_a.h"
#include "model/defaults.h"
#include "model/jobfinish_a.h"
#include "model/modeldata.h"
#include "model/programs_a.h"

namespace {

using velq::model::DepDupHDD;
using velq::model::DepDuplexUnit;
using velq::model::DepOptLCC;
using velq::model::DepStapleSupport;
using velq::model::DepTray3Opt;
using velq::model::DepTray4Opt;
using velq::model::DepTrue;
using velq::model::DepWatermark;

// ---- Modules ------------------------------------------------------------------------------------

// One job-finishing descriptor per model index: the three models share the family's.
const JFDATA* const aMarlipData[3] = {&JfDataA, &JfDataA, &JfDataA};

// Placeholder for a row without a file. Rows are known by their number, so an unused one is filled
// with this and not removed, which would shift the rows after it.
constexpr MODULEENTRY kEmptyModule = {nullptr, nullptr, 0, -1, nullptr};

// The kind word of row 0 has to follow the position of the first add-on row, because GetNumAddOns
// counts from it. Here (22 - 20 + 1) / 2 gives one add-on pair in integer division, and row 7 adds
// nothing while it names no file.
const MODULEENTRY Modules[22] = {
    {nullptr, nullptr, 20, 760, nullptr},         // 0: the driver; kind = first add-on row
    {u"Velq2t1.DLL", nullptr, 1, 764, nullptr},   // 1: language resources
    {u"Velq2t2.DLL", nullptr, 2, 765, nullptr},   // 2: font resources (not shipped)
    {u"Velq2t3.DLL", nullptr, 3, 762, nullptr},   // 3: UI core
    {nullptr, nullptr, 4, 763, nullptr},          // 4: graphics DLL
    {u"Velq2t5.DLL", nullptr, 5, 761, nullptr},   // 5: PostScript core
    {u"Velq2t.HLP", nullptr, 0, -1, nullptr},     // 6: help file
    kEmptyModule,                                 // 7: reserved add-on slot
    {u"Velq2tJ.DLL", aMarlipData, 8, 768, nullptr},  // 8: job-finishing core
    kEmptyModule, kEmptyModule, kEmptyModule, kEmptyModule,  // 9-12
    {u"Velq2tQ.EXE", nullptr, 13, -1, nullptr},   // 13: journal player
    {nullptr, nullptr, 14, -1, nullptr},          // 14: user-mode spool plug-in (none)
    kEmptyModule, kEmptyModule, kEmptyModule, kEmptyModule, kEmptyModule,  // 15-19
    {u"Velq2tZK.DLL", nullptr, 0, 716, DepWatermark.data()},  // 20: graphics-side add-on (watermark)
    {u"Velq2tZU.DLL", nullptr, 0, 716, DepWatermark.data()},  // 21: UI-side add-on
};

// ---- Papers -------------------------------------------------------------------------------------

// {width, length, imageable width, imageable length, left, top} in 1/300 inch.
#define VELQ_EXTENTS(name, w, l, iw, il)                \
  constexpr INT name##P[6] = {w, l, iw, il, 55, 55};    \
  constexpr INT name##L[6] = {l, w, il, iw, 55, 55};
// Each use defines a portrait array and a landscape array with width and length swapped. Letter is
// 2550 / 300 = 8.5 by 3300 / 300 = 11 inches; taking the 55-unit margin from both sides leaves
// 2550 - 110 = 2440. The last three sizes have a smaller imageable area than that subtraction
// gives, so the imageable extents are written out and not computed.
VELQ_EXTENTS(kLetter, 2550, 3300, 2440, 3190)
VELQ_EXTENTS(kLegal, 2550, 4200, 2440, 4090)
VELQ_EXTENTS(kLedger, 3300, 5100, 3190, 4990)
VELQ_EXTENTS(kExecutive, 2175, 3150, 2065, 3040)
VELQ_EXTENTS(kInvoice, 1650, 2550, 1540, 2440)
VELQ_EXTENTS(kFolio, 2550, 3900, 2440, 3790)
VELQ_EXTENTS(kA4, 2480, 3508, 2370, 3398)
VELQ_EXTENTS(kA3, 3508, 4960, 3398, 4850)
VELQ_EXTENTS(kA5, 1748, 2480, 1638, 2370)
VELQ_EXTENTS(kA6, 1240, 1748, 1130, 1638)
VELQ_EXTENTS(kB4, 3035, 4299, 2925, 4189)
VELQ_EXTENTS(kB5, 2149, 3035, 2039, 2925)
VELQ_EXTENTS(kPostcard, 1181, 1748, 1071, 1638)
VELQ_EXTENTS(kLedgerOnLedger, 3300, 5100, 3190, 4980)
VELQ_EXTENTS(kA3OnA3, 3508, 4960, 3378, 4850)
VELQ_EXTENTS(kB4OnB4, 3035, 4299, 2905, 4169)
#undef VELQ_EXTENTS
constexpr INT kCustomExtents[6] = {-1, -1, -1, -1, 60, 60};

// Pastes P and L onto the extents name to pick the portrait and landscape arrays, which lets
// several paper codes share one size, as 9, 260 and 264 share kA4. The closing {0, nullptr} marks
// the media as ready without a program.
#define VELQ_PAPER(code, nameId, ext, unit, dep) {code, nameId, ext##P, ext##L, unit, dep, {0, nullptr}}
// One condition program governs the ten booklet rows, so they are offered or withheld together.
constexpr DEPPROGRAM kBooklet = DepDupHDD.data();
// Row 13 has -1 in place of its sizes because a custom paper has no fixed extents; its limits are
// sMaxCustomSize and sMinCustomSize in the model record.
const PAPERINFO PAPER[24] = {
    VELQ_PAPER(1, 7070, kLetter, PAPER_UNIT_INCH, nullptr),
    VELQ_PAPER(5, 7071, kLegal, PAPER_UNIT_INCH, nullptr),
    VELQ_PAPER(3, 7072, kLedger, PAPER_UNIT_INCH, nullptr),
    VELQ_PAPER(7, 7073, kExecutive, PAPER_UNIT_INCH, nullptr),
    VELQ_PAPER(6, 7074, kInvoice, PAPER_UNIT_INCH, nullptr),
    VELQ_PAPER(14, 7075, kFolio, PAPER_UNIT_INCH, nullptr),
    VELQ_PAPER(9, 7076, kA4, PAPER_UNIT_METRIC, nullptr),
    VELQ_PAPER(8, 7077, kA3, PAPER_UNIT_METRIC, nullptr),
    VELQ_PAPER(11, 7078, kA5, PAPER_UNIT_METRIC, nullptr),
    VELQ_PAPER(70, 7079, kA6, PAPER_UNIT_METRIC, nullptr),
    VELQ_PAPER(12, 7080, kB4, PAPER_UNIT_METRIC, nullptr),
    VELQ_PAPER(13, 7081, kB5, PAPER_UNIT_METRIC, nullptr),
    VELQ_PAPER(43, 7082, kPostcard, PAPER_UNIT_METRIC, nullptr),
    {256, 7083, kCustomExtents, kCustomExtents, PAPER_UNIT_INCH, nullptr, {0, nullptr}},  // 13: custom
    VELQ_PAPER(257, 7085, kInvoice, PAPER_UNIT_INCH, kBooklet),  // 14-23: booklet papers
    VELQ_PAPER(258, 7087, kLetter, PAPER_UNIT_INCH, kBooklet),
    VELQ_PAPER(259, 7089, kA5, PAPER_UNIT_METRIC, kBooklet),
    VELQ_PAPER(260, 7091, kA4, PAPER_UNIT_METRIC, kBooklet),
    VELQ_PAPER(261, 7093, kB5, PAPER_UNIT_METRIC, kBooklet),
    VELQ_PAPER(262, 7095, kLetter, PAPER_UNIT_INCH, kBooklet),
    VELQ_PAPER(263, 7097, kLedgerOnLedger, PAPER_UNIT_INCH, kBooklet),
    VELQ_PAPER(264, 7099, kA4, PAPER_UNIT_METRIC, kBooklet),
    VELQ_PAPER(265, 7101, kA3OnA3, PAPER_UNIT_METRIC, kBooklet),
    VELQ_PAPER(266, 7103, kB4OnB4, PAPER_UNIT_METRIC, kBooklet),
};
#undef VELQ_PAPER

// ---- Paper sources and resolutions --------------------------------------------------------------

const BININFO BINS[8] = {
    {7, 7154, nullptr}, {15, 7155, nullptr}, {4, 7156, nullptr}, {1, 7157, nullptr}, {3, 7158, nullptr},
    {2, 7159, DepTray3Opt.data()}, {5, 7160, DepTray4Opt.data()}, {11, 7162, DepOptLCC.data()},
};

// DepTrue stands where a null program would also count as true.
const RESOLUTIONINFO RESOLUTIONS[1] = {{600, 600, DepTrue.data()}};

// ---- Option value maps {DEVMODE value, UI value} ------------------------------------------------

constexpr VALUEMAPENTRY kEndPair = {MAP_END, MAP_END};
// The maps carry no count, so the end pair is what stops a search. MapValue reads them both ways:
// UI value 1 gives DEVMODE 2, landscape, and DEVMODE 1 gives UI value 0.
const VALUEMAPENTRY OrientationMap[] = {{1, 0}, {2, 1}, kEndPair};
const VALUEMAPENTRY ResolutionMap[] = {{600, 0}, kEndPair};
// Unlike the neighbouring maps, the UI values here equal the DEVMODE values and do not start at 0.
const VALUEMAPENTRY ColourMap[] = {{1, 1}, {2, 2}, kEndPair};
// DEVMODE values 1 to 3 are the standard simplex, vertical and horizontal codes; 4 lies outside
// the standard set.
const VALUEMAPENTRY DuplexMap[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, kEndPair};
// DEVMODE value 3 is not listed, so mapping it returns the default and sets the not-found flag.
const VALUEMAPENTRY TrueTypeMap[] = {{1, 0}, {2, 1}, {4, 2}, kEndPair};
const VALUEMAPENTRY CollateMap[] = {{0, 0}, {1, 1}, kEndPair};
// This map and the three after it offer a single choice, so a DEVMODE value other than 1 falls
// back to the caller's default.
const VALUEMAPENTRY MediaTypeMap[] = {{1, 0}, kEndPair};
const VALUEMAPENTRY DitherTypeMap[] = {{1, 0}, kEndPair};
const VALUEMAPENTRY ICMMethodMap[] = {{1, 0}, kEndPair};
const VALUEMAPENTRY ICMIntentMap[] = {{1, 0}, kEndPair};

// {source, copy limit}.
const VALUEMAPENTRY BinCopiesMap[] = {{7, 999}, {15, 999}, {4, 999}, {1, 999}, {3, 999},
                                       {2, 999}, {5, 999}, {11, 3000}, kEndPair};

// Groups {source, 0xFFFF (any paper) or paper codes, 0x4000}, ended by 0x8000.
const INT BinPaperMap[] = {7, 0xFFFF, 0x4000, 15, 0xFFFF, 0x4000, 4, 0xFFFF, 0x4000, 1, 0xFFFF, 0x4000,
                            3, 0xFFFF, 0x4000, 2, 0xFFFF, 0x4000, 5, 0xFFFF, 0x4000, 11, 0xFFFF, 0x4000,
                            0x8000};

// The device's copy limit holds whatever the settings.
const COPYLIMIT MaxCopiesDeps[] = {{999, DepTrue.data()}, {MAP_END, nullptr}};

// The duplex answer depends on a condition program, while the collate answer below has none and
// therefore holds for every setting.
const DEPFLAG DuplexDeps = {1, DepDuplexUnit.data()};
const DEPFLAG Collate = {1, nullptr};

// ---- Capabilities -------------------------------------------------------------------------------

const DATATYPEENTRY DataTypes[2] = {{"RAW", nullptr}, {"EPS", nullptr}};
const NUPENTRY NUP[6] = {{1, nullptr}, {2, nullptr}, {4, nullptr}, {6, nullptr}, {9, nullptr}, {16, nullptr}};
const PERSONALITYENTRY Personalities[1] = {{u"PS", {1, nullptr}}};
// The leading {1, nullptr} means the rate is always answered. The two equal numbers are pages per
// minute and the rate, which agree because unit 1 is the platform's code for pages per minute.
const PRINTRATE kPrintRate28 = {{1, nullptr}, 28, 28, 1};
const PRINTRATE kPrintRate33 = {{1, nullptr}, 33, 33, 1};
const PRINTRATE kPrintRate40 = {{1, nullptr}, 40, 40, 1};
const FONTINFO FontInfo = {};

// Keys of the old platform's win.ini device section, by setting (chosen here: the platform's own
// key names for the options a DEVMODE of that platform carried).
const WININIENTRY WinIniTable[] = {
    {1001, u"Orientation"}, {1002, u"PaperSize"}, {1005, u"Copies"}, {1006, u"DefaultSource"},
    {1008, u"Duplex"},      {1015, u"Resolution"}, {2003, u"PrinterMemory"}, {0, nullptr},
};

// Builds a family record at compile time, with the print rate as the one difference between
// models. The value initialisation matters: fields not assigned below, such as lpTabList,
// lpDialogList and lpModelDeps, stay null or zero.
constexpr MODELDATA MakeModelData(const PRINTRATE* printRate) {
  MODELDATA md{};
  md.iRecordVersion = 1;
  md.iDriverVersion = 0;
  md.iOffsetPS = CDM_A_OFFSET_PS;
  md.iOffsetSS = CDM_A_OFFSET_SS;
  md.iCompleteDevmodeSize = CDM_A_COMPLETE_SIZE;
  md.lpDocStickyInitial = &kInitialDevmode;
  // Points into the same default image as the document part, so one object supplies both.
  // iDuplexUnit has to remain the first field of the printer-sticky part, or the defaults would be
  // read from the wrong place.
  md.lpPrtStickyInitial = &kInitialDevmode.iDuplexUnit;
  // Table counts are literals here, as are those for papers, bins, resolutions, data types, N-up
  // and personalities. Adding or removing a row means changing the count too.
  md.iNumModules = 22;
  md.lpModules = Modules;
  md.lpActStartDoc = ActStartDoc;
  md.lpActEndDoc = ActEndDoc;
  md.lpActAbortDoc = ActAbortDoc;
  md.lpActStartPage = ActStartPage;
  md.lpActEndPage = ActEndPage;
  md.lpWinIniTable = WinIniTable;
  md.lpBinPaperMap = BinPaperMap;
  md.lpBinCopiesMap = BinCopiesMap;
  md.lpResolutionMap = ResolutionMap;
  md.lpTrueTypeMap = TrueTypeMap;
  md.lpOrientationMap = OrientationMap;
  md.lpDuplexMap = DuplexMap;
  md.lpCollateMap = CollateMap;
  md.lpColourMap = ColourMap;
  md.lpMediaTypeMap = MediaTypeMap;
  md.lpDitherTypeMap = DitherTypeMap;
  md.lpICMMethodMap = ICMMethodMap;
  md.lpICMIntentMap = ICMIntentMap;
  md.lpMaxCopiesDeps = MaxCopiesDeps;
  // Uses the array and not the Meanings pointer, whose value is set in another source file and so
  // cannot be read in a constant expression; the array's address can.
  md.lpMeanings = kMeaningsTable.data();
  md.iReserved37 = 3086;
  // Must match the unit of the paper extents and custom limits: 300 per inch.
  md.iPaperUnit = 300;
  md.iNumPapers = 24;
  md.lpPapers = PAPER;
  // The maximum is 5 units above the widest paper, 3508, and the longest, 5100. In inches the
  // range is about 3.94 by 5.83 up to 11.71 by 17.02.
  md.sMaxCustomSize = {3513, 5105};
  md.sMinCustomSize = {1183, 1750};
  md.iNumBins = 8;
  md.lpBins = BINS;
  md.iNumResolutions = 1;
  md.lpResolutions = RESOLUTIONS;
  md.wTrueTypeBits = 6;
  md.wLandscapeRotation = 90;
  md.lpDuplexDeps = &DuplexDeps;
  md.lpCollate = &Collate;
  md.iNumDataTypes = 2;
  md.lpDataTypes = DataTypes;
  md.lpFontInfo = &FontInfo;
  md.iReserved57 = -1;
  md.iReserved58 = -1;
  md.lpPSL2Data = &PSL2Data;
  md.iPrinterClass = 4;
  md.iReserved61 = 1;
  md.fStartDocQuery = 1;
  md.iPaperEntrySize = sizeof(PAPERINFO);
  md.iReserved65 = 300;
  md.iReserved68 = 21;
  // With no program, iValue is the answer itself: 1 reports a monochrome device.
  md.dvColourDevice = {1, nullptr};
  md.dvMediaReady = {1, nullptr};
  md.iNumNup = 6;
  md.lpNup = NUP;
  md.iNumPersonalities = 1;
  md.lpPersonalities = Personalities;
  // Zero means always in this field, the reverse of dvMediaReady, where always is 1.
  md.dvPrinterMemory = {0, nullptr};
  md.lpPrintRate = printRate;
  // The program takes precedence over the 0 beside it, so the answer is the 1 or 2 it gives.
  md.dvStapleSupport = {0, DepStapleSupport.data()};
  return md;
}

}  // namespace

// Declared extern first because the constexpr definitions below would otherwise be private to this
// source file, and the header promises them to others.
extern const MODELDATA ModelData0, ModelData1, ModelData2;
constexpr MODELDATA ModelData0 = MakeModelData(&kPrintRate28);
constexpr MODELDATA ModelData1 = MakeModelData(&kPrintRate33);
constexpr MODELDATA ModelData2 = MakeModelData(&kPrintRate40);

extern const INT iNumDevices;
// Has to equal the number of rows in DeviceNameTable, since it tells other code how many model
// indexes exist.
constexpr INT iNumDevices = 3;
extern const DEVICENAMEENTRY DeviceNameTable[3];
// Row order is the model index, which also selects the entry in aMarlipData, so a new model needs
// a row in both tables. Names are matched exactly and must fit the 32-character field.
constexpr DEVICENAMEENTRY DeviceNameTable[3] = {
    {u"TOVAR QN-410 PS", &ModelData0},
    {u"TOVAR QN-450 PS", &ModelData1},
    {u"TOVAR QN-490 PS", &ModelData2},
};
