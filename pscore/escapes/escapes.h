// The printer escapes the core answers (slots 18 and 19 of the function table): the standard
// PostScript-driver escapes and the system's private ones.
//
// Escape numbers count by their low 16 bits only. Every input is read only inside the caller's
// input size and every output written only inside the output size; data too short for an escape
// fail it with ERROR_INVALID_PARAMETER and leave the PDEV and the job copy untouched.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/ddi_types.h"

namespace velq::pscore {

struct PDEV;

namespace esc {
constexpr ULONG kQueryEscSupport = 8;
constexpr ULONG kSetCopyCount = 17;
constexpr ULONG kPassThrough = 19;
constexpr ULONG kGetTechnology = 20;
constexpr ULONG kEpsPrinting = 33;
constexpr ULONG kPostScriptData = 37;
constexpr ULONG kPostScriptIgnore = 38;
constexpr ULONG kGetDeviceUnits = 42;
constexpr ULONG kBeginPath = 4096;
constexpr ULONG kClipToPath = 4097;
constexpr ULONG kEndPath = 4098;
constexpr ULONG kDownloadHeader = 4111;
constexpr ULONG kPostScriptPassThrough = 4115;
constexpr ULONG kEncapsulatedPostScript = 4116;
constexpr ULONG kEpsPrintingAlias = 32801;
constexpr ULONG kGetJobSettings = 15000;
constexpr ULONG kSetJobSettings = 15001;
constexpr ULONG kJobSettingsSize = 15002;
constexpr ULONG kJobPageNumber = 15004;
constexpr ULONG kOutlineText = 15005;
constexpr ULONG kTotalPhysicalPages = 15200;
constexpr ULONG kTotalJobPages = 15201;
constexpr ULONG kManualDuplexPause = 15202;
constexpr ULONG kInstructionPage = 15203;
constexpr ULONG kRepeatAndJobPage = 15204;
constexpr ULONG kCopyAndBlankPage = 15208;
constexpr ULONG kHeaderTest = 25089;
}  // namespace esc

constexpr ULONG kEscapeFailed = 0xFFFFFFFFu;  // -1: not supported (or not now)

// Whether the core answers an escape now (QUERYESCSUPPORT); asks the pass-through permission the
// first time a pass-through escape is queried.
BOOL IsEscapeSupported(PDEV* pdev, ULONG iEsc);
// Whether pass-through escapes are allowed for the job (asked once, then recorded).
BOOL PassThroughAllowed(PDEV* pdev);

// The escape families (iEsc already reduced to 16 bits and known to be supported).
ULONG PassThroughEscape(PDEV* pdev, ULONG iEsc, ULONG cjIn, const void* pvIn);
ULONG SettingsEscape(PDEV* pdev, ULONG iEsc, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut);
ULONG PathBracketEscape(PDEV* pdev, ULONG iEsc, ULONG cjIn, const void* pvIn);
ULONG OutlineTextEscape(PDEV* pdev, ULONG cjIn, const void* pvIn);

// The journal player's counters.
BOOL SetTotalPhysicalPages(PDEV* pdev, DWORD value);
BOOL SetTotalJobPages(PDEV* pdev, DWORD value);
BOOL SetInstructionPage(PDEV* pdev, DWORD value);
BOOL SetRepeatAndJobPage(PDEV* pdev, DWORD repeat, DWORD jobPage);
BOOL SetSideInfo(PDEV* pdev, DWORD selector, DWORD value);

// Leading Ctrl-D bytes and lines that begin with ESC or "@" (up to and including their line end,
// or to the data's end when the line has none): the count of bytes to drop.
DWORD CountJobControlPrefix(const BYTE* data, DWORD length);

// The placement of an EPS record (32-byte header, then the EPS text, `size` bytes in all): the
// first usable "%%BoundingBox:" and the matrix that maps it onto the header's parallelogram, as
// "[a b c d tx ty] concat\n". FALSE (nothing written) when no usable bounding box is found.
BOOL TransformEPS(PDEV* pdev, const BYTE* record, DWORD size);

}  // namespace velq::pscore

// Slots 18 and 19.
ULONG pdlEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG pdlDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
