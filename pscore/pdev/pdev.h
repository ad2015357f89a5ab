// The PostScript core's per-device record, the PDEV: one pool block per device context holding
// the shared header, the core's own state, then two copies of the job's complete _CDEVMODE (the
// job copy that every option getter reads, and the shadow copy that holds the settings as they
// were at the last page boundary, 0xFF bytes until then).
#pragma once

#include <cstddef>
#include <type_traits>

#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_types.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/output_record.h"
#include "pscore/pdev/pdev_fonts.h"
#include "pscore/pdev/pdev_header.h"
#include "pscore/actions/snapshot.h"
#include "pscore/text/device_fonts.h"

namespace velq::pscore {

// More bits of the job and page flag words (CoreOutput::dwJobFlags, dwPageFlags). The document
// and page control owns the meaning of most of them.
constexpr DWORD kJobProcsetUtilities = 0x200;
constexpr DWORD kJobProcsetPatterns = 0x400;
constexpr DWORD kJobProcsetImages = 0x800;
constexpr DWORD kJobStarted = 0x4000;
constexpr DWORD kJobPageSetupWritten = 0x8000;
constexpr DWORD kJobEpsPrinting = 0x10000;
constexpr DWORD kJobPassThrough = 0x80000;
constexpr DWORD kJobContinued = 0x100000;
constexpr DWORD kJobCheck42Written = 0x1000000;
constexpr DWORD kJobProcsetType42 = 0x2000000;
// The procset bits: a procedure resource is sent again once its bit is cleared.
constexpr DWORD kJobProcsetBits =
    kJobProcsetUtilities | kJobProcsetPatterns | kJobProcsetImages | kJobCheck42Written | kJobProcsetType42;

constexpr DWORD kPageListsOff = 0x1;     // the model's page lists are not run
constexpr DWORD kPageNewSheet = 0x2;     // the next page starts a new sheet
constexpr DWORD kPageNewSide = 0x4;      // the next page starts a new sheet side
constexpr DWORD kPageSheetOpen = 0x100;  // a physical sheet was started and not ended
constexpr DWORD kPageOverlaySent = 0x200;

// The page counters, moved together by a reset during a document.
struct PageCounters {
  INT iNupSlot;           // logical page within the sheet
  INT iSheetCount;
  INT iLogicalPageCount;
  INT iStartPageCount;
  INT iLastResetSheet;
  INT iSheetOrientation;  // orientation of the sheet's first page
  BOOL fRawPostScript;
  INT iPassThroughAllowed;  // 1 yes, -1 no, 0 not asked yet
};

// The page in 24.8 points.
struct ImageableArea {
  LONG lLeft;
  LONG lTop;
  LONG lImageableWidth;
  LONG lImageableLength;
  LONG lPaperWidth;
  LONG lPaperLength;
};

struct JobCounters {
  INT iPhysicalPage;
  INT iJobPage;
  INT iInstructionPage;
  INT iSavedJobPage;
  INT iTotalJobPages;
  INT iTotalPhysicalPages;
  INT iCopyNumber;
  INT fInsertedBlankPage;
};

// What the surface entries and the GDIINFO builder read about the output.
struct SurfaceInfo {
  BYTE bReserved0;
  BYTE bDepthCode;    // 8 for colour output, else 2
  BYTE bColourKind;   // 2 for colour output, else 1
  BYTE bPlaneCode;    // 1 for colour output, else 0xFF
  BYTE abReserved4[8];
  BYTE bPlaneCode2;   // the same as bPlaneCode
  BYTE abReserved13[7];
  COLORADJUSTMENT ColourAdjustment;  // setting 1031
  BYTE* lpColourBuffer;              // 1,024 bytes while a colour surface is enabled
};
constexpr BYTE kSurfaceColour = 2;
constexpr DWORD kSurfaceColourBufferSize = 1024;

struct PDEV {
  PDEVHEADER header;
  PageCounters counters;
  // The output record: the writer flags, the job and page flag words, the filter stack with its
  // sink, the compression state, the framed-record buffer and the spool plug-in binding.
  CoreOutput out;
  BYTE abGreyWeights[3];  // red, green, blue
  HMODULE hCoreModule;
  INT iScale;             // dmScale within the model's limits
  LONG lScale;            // (scale / 100) in 24.8
  INT iScaledResolution;  // scale x resolution / 100
  INT iCopies;
  HDEV hdev;
  HSURF hsurf;
  HPALETTE hpalDefault;
  GraphicsState gs;
  SavedGraphicsState* lpSavedStates;
  ImageableArea imageableArea;
  ImageableArea orientedArea;  // with the three pairs exchanged when the job prints landscape
  INT cDeviceFonts;            // DEVINFO's cFonts
  INT cResourceFonts;
  DeviceFontState fontState;   // the device fonts, the database copy, the font-usage table
  FontRecord* lpFontRecords;
  INT cFontRecords;
  INT cFontRecordsMax;
  DWORD cbFontsUsed;
  DWORD cbFontBudget;
  SuppliedFont* lpSuppliedFonts;
  WCHAR* lpTTSubstTable;       // pairs of face and printer-font names, ended by an empty name
  DWORD cbTTSubstTable;
  SurfaceInfo* lpSurfaceInfo;
  WORD iResolution;            // dots per inch
  LONG lOutlineWidth;
  BOOL fPatternText;
  INT iPathBracketDepth;
  INT iLogicalPageListState;   // 0 not looked up yet, 1 the model has none, -1 it has
  INT iMonoState;              // 1 all colours black or white, -1 colour, 0 not asked yet
  BOOL fStoppedGuard;
  BOOL fEncapsulated;
  BOOL fAscii85Text;
  BOOL fColourMap;
  BYTE abColourMap[3][256];    // red, green, blue
  BOOL fCopyShadowAtPageStart;
  BOOL fCopyShadowAtPageEnd;   // fCopyShadowAfterRecord lives with the framed records
  SnapshotStack snapshots;
  BOOL fSetupWritten;
  INT iFontLowerLimit;         // -1 until worked out
  INT iFontUpperLimit;
  INT iFontFormat2Switch;
  BOOL fStartJobAtStartDoc;
  BOOL fJobStartWriting;
  BOOL fNupByModel;            // the model lays N-up out itself: one logical page per sheet
  JobCounters jobCounters;
  INT iDocumentStartOffset;    // the job copy as StartDoc found it, from the start of the PDEV
  INT iEmLimit;
  WORD wEexecKey;              // the running key of the Type 1 font being written
  BOOL fEexecAscii85;          // its eexec section goes through the ASCII85 encoder
  // The mask flags of one blit: a 1-bit source painted as a mask, in white, with its decode
  // inverted (the 1 bits painted).
  BOOL fMaskSource;
  BOOL fMaskWhite;
  BOOL fMaskInvert;
  DWORD dwSignatureEnd;        // PDEV_SIGNATURE
};

static_assert(std::is_standard_layout_v<PDEV>, "a PDEV pointer is a pointer to its header");
static_assert(offsetof(PDEV, header) == 0);

// The job copy follows the fixed part at this offset.
constexpr INT kPdevFixedSize = static_cast<INT>((sizeof(PDEV) + 15) & ~size_t{15});

inline PDEV* PdevOf(DHPDEV dhpdev) { return reinterpret_cast<PDEV*>(dhpdev); }
inline PDEV* PdevOf(PDEVHEADER* header) { return reinterpret_cast<PDEV*>(header); }
inline PDEV* PdevFromOutput(CoreOutput* out) {
  return reinterpret_cast<PDEV*>(reinterpret_cast<BYTE*>(out) - offsetof(PDEV, out));
}
inline _CDEVMODE* JobCopy(PDEV* pdev) {
  return reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(pdev) + pdev->header.iDevmodeOffset);
}
inline _CDEVMODE* DocumentStartCopy(PDEV* pdev) {
  return reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(pdev) + pdev->iDocumentStartOffset);
}
inline _CDEVMODE* ShadowCopy(PDEV* pdev) {
  return reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(pdev) + pdev->header.iShadowDevmodeOffset);
}
// The settings the option getters read: the job copy with the PDEV's control block.
inline const CoreSettings& Settings(const PDEV* pdev) { return pdev->out.settings; }
// The same reader over another settings image of the PDEV's layout (a snapshot, buffer A).
inline CoreSettings SettingsOf(const PDEV* pdev, _CDEVMODE* image) { return CoreSettings{pdev->header.lpMCB, image}; }

// A valid PDEV of this core: both signatures in place.
BOOL IsCorePdev(const void* pdev);
// The unit resolution: 72 while EPS printing, else the device resolution.
INT UnitResolution(const PDEV* pdev);

// The page geometry of a settings image (paper-table units): the model's paper entry for
// dmPaperSize (or the model's answer, or the first entry), the custom paper from the settings,
// edge to edge. ComputePageGeometry stores it with the imageable areas derived from it.
PAPERGEOMETRY PaperGeometryOf(const PDEV* pdev, _CDEVMODE* image);
void ComputePageGeometry(PDEV* pdev);
// Pixels at a resolution from 24.8 points, truncated; micrometres from 24.8 points.
LONG PointsToDevice(LONG value, INT resolution);
LONG PointsToMicrons(LONG value);

// The colour maps and grey weights of the job.
void BuildColourMaps(PDEV* pdev);

// pdlEvaluateDependencies with the PDEV's block, buffer B the shadow copy and the page count as
// the extra value.
INT EvaluateOnPDEV(PDEV* pdev, const INT* program, void* bufferA);

// The answer of the model's job-finishing callback to code 4 (1 when it has none or leaves it).
INT QueryJobFinishOption(_MCB* mcb, void* pdev, _CDEVMODE* dm);

// The job counters: with an increment the physical and job page numbers advance by it; else,
// with reset, every counter starts afresh. Settings 3109 and 3111 then take the page numbers.
void ResetJobCounters(PDEV* pdev, INT increment, BOOL reset);

// The PDEV's PostScript resources (type 259): the text after the length word and its length,
// looked up in the model's font library, the language resources and the core, in that order.
// Resource 1 is resource 2 for encapsulated output. NULL when none has it.
const CHAR* FindPSResource(PDEV* pdev, INT id, DWORD* length);
// Writes the resource; 0 when it is missing or the PDEV is being disabled.
BOOL SendPSResource(PDEV* pdev, INT id);

}  // namespace velq::pscore

// The slots of this Part.
DHPDEV pdlEnablePDEV(_MCB* mcb, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                     HANDLE hPrinter);
BOOL pdlResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void pdlCompletePDEV(DHPDEV pdev, HDEV hdev);
void pdlDisablePDEV(DHPDEV pdev);
HSURF pdlEnableSurface(DHPDEV pdev);
void pdlDisableSurface(DHPDEV pdev);
ULONG pdlReturnTrue(void* first, void* second);
