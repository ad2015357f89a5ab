// The page tables of a job: its logical pages (one per recorded page, plus blanks), the physical
// pages (the sides of paper, in printing order) that carry them, and the sheets that pair a front
// and a back side. They are built once, before the printer DC exists, by LoadPageSummary and
// CompletePageLayout, and only walked afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "finishing/journal/format.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

namespace velq::player {

struct PlayerGlobals;

// LogicalPage.dwFlags
constexpr DWORD kLogBlank = 0x1, kLogTurned = 0x2, kLogTurnDirection = 0x4, kLogMirrored = 0x8;
// PhysicalPage.dwFlags. kPhysNupTurned is the N-up order turned by half a round (cells and
// positions mirrored both ways), never the sheet's quarter turn: a sheet turned for its cells only
// has wOrientation 2.
constexpr DWORD kPhysBlank = 0x1, kPhysInstruction = 0x4, kPhysDuplexMessage = 0x8, kPhysBookletLandscape = 0x10,
                kPhysBack = 0x40, kPhysCopy = 0x80, kPhysNupTurned = 0x100;

// The number a logical page carries: an instruction page, an inserted blank, or 1.. after the
// instruction pages.
constexpr int32_t kPageInstruction = -1, kPageBlank = 0;

struct LogicalPage {
  LogicalPage* prev;
  LogicalPage* next;
  uint8_t PageEntry[journal::layout::kPageEntrySize];  // as stored in the page summary
  DWORD dwDevmodeOffset;  // of the DEVMODE, or of the size WORD of a record 2's
  WORD wDevmodeSize;      // 0 for a record 2's DEVMODE
  WORD wPaperSize;
  WORD wOrientation;
  int32_t iPrintableX, iPrintableY;
  int32_t iPaperX, iPaperY;
  int32_t iResolutionX, iResolutionY;
  RECT rcMargins;
  int32_t iPageNumber;
  int32_t iPosterTile;
  int32_t iPosterOverlapX, iPosterOverlapY;
  int32_t iPosterExtraX, iPosterExtraY;
  DWORD dwFlags;
  int32_t iRotateExtent;
  int32_t iScaleX, iScaleY;
  int32_t iViewportOrgX, iViewportOrgY, iViewportExtX, iViewportExtY;
  int32_t iWindowOrgX, iWindowOrgY, iWindowExtX, iWindowExtY;
  int32_t iClipX, iClipY, iClipWidth, iClipHeight;
  WORD wBorderRows, wBorderColumns;
  int32_t iBorderX, iBorderY, iBorderWidth, iBorderHeight;
  RECT rcMarkMargins;
};

struct PhysicalPage {
  PhysicalPage* next;
  PhysicalPage* prev;
  LogicalPage* lpLogPages;
  uint8_t PageEntry[journal::layout::kPageEntrySize];
  DWORD dwDevmodeOffset;
  WORD wDevmodeSize;
  WORD wPaperSize;
  WORD wOrientation;
  WORD wCopies;
  WORD wDuplex;
  int32_t iResolutionX, iResolutionY;
  int32_t iPrintableX, iPrintableY;
  int32_t iPaperX, iPaperY;
  int32_t iBorderSizeX, iBorderSizeY;
  RECT rcMargins;
  DWORD dwFlags;
  int32_t iRepeatNumber;
  int32_t iPhysPageNumber;
  int32_t iCopyNumber;
  int32_t iSheetIndex;
  int32_t iPosterTiles;
  WORD wCellRows, wCellColumns;
  int32_t iCellX, iCellY, iCellWidth, iCellHeight;
  int32_t iBorderLeft, iBorderTop, iBorderRight, iBorderBottom;
  int32_t iHalfBorderX, iHalfBorderY;
  int32_t iScale;
};

struct BackSideLink {
  PhysicalPage* lpPage;
  BackSideLink* next;
  BackSideLink* prev;
};

struct Sheet {
  Sheet* next;
  Sheet* prev;
  PhysicalPage* lpFront;
  BackSideLink* lpBackLinks;
  DWORD dwSheetIndex;
};

// The paper-size cache: the public DEVMODE as key, the measured sizes, and whether a physical or
// a logical page asked.
constexpr size_t kPublicDevmodeSize = 220;
constexpr DWORD kPaperCacheStep = 15;
struct PaperCacheEntry {
  uint8_t Key[kPublicDevmodeSize];
  int32_t iHorzRes, iVertRes, iPhysWidth, iPhysHeight, iLogPixelsX, iLogPixelsY;
  RECT rcMargins;
  DWORD dwKeyFlag;
};
struct PaperCache {
  DWORD dwCount;
  DWORD dwCapacity;
  PaperCacheEntry* lpEntries;
};

// What measuring a DEVMODE gives: the device capabilities of its information context.
struct PaperMetrics {
  int32_t horzRes = 0, vertRes = 0, physWidth = 0, physHeight = 0, offsetX = 0, offsetY = 0, logPixelsX = 0,
          logPixelsY = 0;
};

// The two places where the page tables ask the driver: measuring a DEVMODE, and the model's user
// order (escape 15206 with the block as input and output). The player's own go through an
// information context of the printer; tests put tables in their place.
struct PageSeams {
  // TRUE with the metrics; FALSE sets nothing (the caller fails with 1).
  BOOL (*measure)(PlayerGlobals* g, const DEVMODEW* dm, PaperMetrics* out, void* context) = nullptr;
  // The escape's answer; the block is its input and its output.
  int (*userOrder)(PlayerGlobals* g, uint8_t* block, int size, void* context) = nullptr;
  void* context = nullptr;
};
BOOL MeasureWithIC(PlayerGlobals* g, const DEVMODEW* dm, PaperMetrics* out, void* context);
int UserOrderWithEscape(PlayerGlobals* g, uint8_t* block, int size, void* context);

// Bounds of a job's plan.
constexpr uint64_t kMaxSides = 1048576;  // sides of a job, every copy and repeat counted
constexpr uint16_t kMaxNupCells = 16;    // columns and rows of N-up
constexpr int32_t kMaxPosterTiles = 16;  // poster tiles in a direction

// ---- Page entries ----
uint32_t EntryPos(const uint8_t* entry);
uint32_t EntryLength(const uint8_t* entry);
uint16_t EntryPaper(const uint8_t* entry);
void SetEntryPaper(uint8_t* entry, uint16_t paper);

// ---- The tables and the list operations the later steps share ----
// Pages per side: 2 for a booklet, columns x rows with N-up, else 1.
uint32_t PagesPerSide(const PlayerGlobals* g);
LogicalPage* NewLogicalPage(PlayerGlobals* g);
PhysicalPage* NewPhysicalPage(PlayerGlobals* g);
// Inserts count blank logical pages after (after TRUE) or before page; the last inserted, or NULL
// with iError set.
LogicalPage* AddBlankLogicalPages(PlayerGlobals* g, BOOL after, LogicalPage* page, uint64_t count);
// A copy of page without logical pages, blank, not a copy, inserted after it.
PhysicalPage* AppendBlankPhysicalPage(PlayerGlobals* g, PhysicalPage* page);
// Makes other the successor of node (other has no successor of its own), or a lone node.
void InsertLinkAfter(PhysicalPage* node, PhysicalPage* other);
BOOL LastLogicalPage(const PlayerGlobals* g);
int CreatePhysicalPages(PlayerGlobals* g, LogicalPage* first);
int ReCreateSheetList(PlayerGlobals* g, PhysicalPage* first);
int LoadPageData(PlayerGlobals* g);
int LoadPageSummary(PlayerGlobals* g);
int CompletePageLayout(PlayerGlobals* g);
void CleanUpPageTables(PlayerGlobals* g);
void FreePhysicalPage(PhysicalPage* page);  // with its logical pages unless it is a copy
void FreeLogicalList(LogicalPage* first);
uint64_t CountSides(const PlayerGlobals* g);
// The chain of sides as a vector, and a chain made of one (prev and next relinked).
std::vector<PhysicalPage*> ChainOf(const PlayerGlobals* g);
void SetChain(PlayerGlobals* g, const std::vector<PhysicalPage*>& sides);
// A copy of a side that shares its logical pages (flag bit 7), not linked.
PhysicalPage* CopySide(PlayerGlobals* g, const PhysicalPage* side);

// ---- DEVMODEs and paper sizes ----
// The DEVMODE of a logical page (physical FALSE) or of a physical page, whose entry's paper size
// replaces dmPaperSize; empty with iError set on failure.
std::vector<uint8_t> GetDevmodeForPage(PlayerGlobals* g, BOOL physical, const void* page);
BOOL GetPaperSizes(PlayerGlobals* g, const DEVMODEW* dm, POINT* resolution, POINT* printable, POINT* paper,
                   RECT* margins, DWORD keyFlag);
int CompareDevmodes(const DEVMODEW* a, const DEVMODEW* b);  // 0 when equal
void AdjustPaperMargins(const PaperMetrics& m, RECT* margins);
HDC JFCreateIC(PlayerGlobals* g, const DEVMODEW* dm);
void FreePaperCache(PlayerGlobals* g);

// ---- Re-ordering before the physical pages exist ----
LogicalPage* ReorderLogicalPages(PlayerGlobals* g, LogicalPage* first, uint64_t* count);
LogicalPage* ReorderBookletData(PlayerGlobals* g, LogicalPage* first, uint64_t* count);
LogicalPage* ReorderPosterData(PlayerGlobals* g, LogicalPage* first, uint64_t* count);
// Tiles of a page in each direction; FALSE (iError 1) when the overlap leaves no finite count.
BOOL GetPosterPageCount(PlayerGlobals* g, LogicalPage* page, int32_t* columns, int32_t* rows);
LogicalPage* InsertBlanksForPageChanges(PlayerGlobals* g, LogicalPage* first, uint64_t* count);

// ---- Layout ----
int SetupPageViewPorts(PlayerGlobals* g);
// A booklet's sheets: 0 when any printed page is portrait (every sheet is forced to landscape and
// turns no further), 1 when all are landscape (every sheet turns).
int CheckBookletOrientation(const PlayerGlobals* g);
// A scaled booklet prints every sheet on the paper of the page numbered 1.
void SetScaledBookletPaperSize(PlayerGlobals* g);
// The plain, fitted (2), scaled (5) and placed (7) page; instruction pages at 100 percent. FALSE with
// iError 1 for a page no printer can hold.
BOOL GetLogicalSize(PlayerGlobals* g, PhysicalPage* physical, LogicalPage* logical, int index, BOOL instruction);

// ---- Ordering ----
int AddBlanksForDuplex(PlayerGlobals* g);
int AdjustForDuplexThrow(PlayerGlobals* g);
int ReversePages(PlayerGlobals* g, BOOL bySheets);
int DoUserPageOrder(PlayerGlobals* g);
int AddRepeatSheets(PlayerGlobals* g);
int AddRepeatPages(PlayerGlobals* g, Sheet* sheet);
int DoSoftwareCollation(PlayerGlobals* g);
Sheet* DuplicateSheet(PlayerGlobals* g, Sheet* sheet, int32_t copyNumber);
int AppendSheet(PlayerGlobals* g, Sheet* last, Sheet* sheet);
int AdjustForManualDuplex(PlayerGlobals* g);
int AddInstructionPages(PlayerGlobals* g);

}  // namespace velq::player
