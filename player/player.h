// The journal player: its context, the file layer, the journal's loading and the record loop.
//
// One context (`PlayerGlobals`) holds the whole state of a play; every function takes it first.
// The error code `iError` is the player's only error state: 0 no error, 1 failure, 2 the spooler
// cancelled the job (or a stop was asked for). Every function stores a failure there and returns
// it, and callers stop at the first failure. The first failure's reason and journal position are
// kept beside it, so that jfReportError can name them on the debug output.
//
// The journal is read once through the file layer into memory (from its base offset to the file's
// end) and every record of it is read through the journal format library's parser.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "finishing/journal/records.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "player/page_tables.h"

namespace velq::player {

// Texts by internal id (mapped to string ids of the language library).
constexpr int kStrTitle = 0x4001;
constexpr int kStrClassName = 0x4002;
constexpr int kStrError = 1;
constexpr int kStrPrintingFile = 201;
constexpr int kStrPrintingPage = 202;
constexpr int kStrManualDuplex = 203;
constexpr int kStrFree = -1;
constexpr int kStringSlots = 4;
constexpr int kStringSlotChars = 512;

// Escapes the player sends of its own.
constexpr int kEscTotalPhysPages = 15200;
constexpr int kEscTotalJobPages = 15201;
constexpr uint16_t kEscBeginPath = 4096;
constexpr uint16_t kEscEndPath = 4098;

// dwPageFlags bits.
constexpr DWORD kPageNoMoreMarks = 0x40;
constexpr DWORD kPageDeleteJournal = 0x80;

// A most-recently-used cache of realised GDI objects.
struct ObjectCache {
  DWORD entries[7] = {};
};

struct PlayerGlobals {
  Sheet* lpSheets = nullptr;
  PhysicalPage* lpCurPhysPage = nullptr;
  LogicalPage* lpCurLogPage = nullptr;
  LogicalPage* lpInstructionPages = nullptr;
  PaperCache* lpPaperCache = nullptr;
  DWORD dwPlayFlags = 0;
  HINSTANCE hInstance = nullptr;
  HMODULE hLangLib = nullptr;
  HANDLE hJournal = nullptr;
  HDC hdc = nullptr;
  HANDLE hwnd = nullptr;
  int32_t iError = 0;
  DWORD fDone = 0;
  DWORD dwPageFlags = 0;
  WORD wDocFlags = 0;
  DWORD cbEscapes = 0;
  DWORD dwEscapeOffset = 0;
  int32_t iRotateExtent = 0;
  int32_t iScaleX = 0, iScaleY = 0;
  int32_t iBorderScale = 0;
  HANDLE hrgnClip = nullptr;
  DWORD fPageOpen = 0;
  int32_t iTotalPhysPages = 0;
  int32_t iTotalJobPages = 0;
  int32_t iPagesPrinted = 0;
  WORD wLogicalIndex = 0;
  uint8_t JobFinish[journal::layout::kJobFinishSize] = {};
  int32_t iRepeatCount = 0;
  DWORD* lpNupOrder = nullptr;
  DWORD* lpNupOrderLandscape = nullptr;
  DWORD iMessageId = 0;
  WCHAR* lpszMessage = nullptr;
  DWORD dwBaseOffset = 0;
  int32_t iPathDepth = 0;
  void* lpPalettes = nullptr;
  DWORD nBitmapSizes = 0;
  DWORD* lpBitmapSizes = nullptr;
  int32_t iPolyDrawMode = 0;
  int32_t iTextCaps = 0;
  uint8_t* lpDocStrings = nullptr;
  const WCHAR* lpszPrinter = nullptr;
  const WCHAR* lpszDocument = nullptr;
  const WCHAR* lpszOutput = nullptr;
  const char* lpszJournal = nullptr;
  ObjectCache BrushCache, FontCache, PenCache;
  int32_t nSubstFonts = 0;
  HANDLE* lphSubstFonts = nullptr;

  // State of this implementation beyond the fields above.
  HGLOBAL hBitmapSizes = nullptr;        // the movable block behind lpBitmapSizes
  LogicalPage* lpLogPages = nullptr;     // the logical pages until the physical pages take them
  PhysicalPage* lpPhysPages = nullptr;   // the chain of physical pages in printing order
  PageSeams seams{&MeasureWithIC, &UserOrderWithEscape, nullptr};  // measuring and the user order
  uint64_t qwDocEnd = 0;                 // journal position after record 1
  WCHAR* lpBuffers = nullptr;            // jfGetString's four slots
  uint64_t qwFileSize = 0;               // of the journal's file
  std::vector<uint8_t> journalBytes;     // the journal, from its base to the file's end
  journal::Journal journal;              // its trailer and bitmap-size list, over journalBytes
  uint64_t qwRecordPos = 0;              // journal position of the next record
  uint64_t qwRecordLimit = 0;            // records end at or before this position
  bool fDocHeadSeen = false;             // record 1 has been played
  bool fTrailerChecked = false;          // the file passed the trailer check
  bool fDocStarted = false;              // StartDoc succeeded; the document needs an end
  std::atomic<bool> fStopRequest{false};  // the window was closed while the thread runs
  // Called with each batch of path points handed to myPolyDraw (tests watch the batches).
  void (*onPathBatch)(void* cookie, const BYTE* types, int count) = nullptr;
  void* pathBatchCookie = nullptr;
  // Called when an embedded face's resource file name has been given back, before the resource
  // file is made under it (tests take the name there).
  void (*onResourceNameFree)(void* cookie, const char* path) = nullptr;
  void* resourceNameCookie = nullptr;
  std::string errorRule;                 // the first failure's rule
  uint64_t errorPos = 0;                 // and its journal position
  bool errorHasPos = false;
};

// ---- Errors ----
// Stores code (1 or 2) in iError, keeps the first failure's reason, returns iError.
int32_t Fail(PlayerGlobals* g, int32_t code, const std::string& rule);
int32_t FailAt(PlayerGlobals* g, int32_t code, const std::string& rule, uint64_t pos);
int32_t FailParse(PlayerGlobals* g, const journal::ParseError& e);
// Writes one line with the error and its reason to the debug output; returns 1.
int jfReportError(PlayerGlobals* g, int32_t error);

// ---- File layer ----
// All return 0 on success and 1 on failure unless said otherwise.
HANDLE jfOpenFile(PlayerGlobals* g, const char* name, BOOL write);
int jfReadHuge(HANDLE h, void* buffer, uint64_t count);
int jfWriteHuge(HANDLE h, const void* buffer, uint64_t count);
// FILE_BEGIN with a context adds dwBaseOffset. distance may reach beyond 32 bits.
int jfSeekFile(HANDLE h, PlayerGlobals* g, int64_t distance, DWORD method);
// The position, less dwBaseOffset with a context; -1 on failure.
int64_t jfTellFile(HANDLE h, PlayerGlobals* g);
int jfCloseFile(HANDLE h);
BOOL jfDeleteFile(const char* name);  // non-zero on success
BOOL jfGetTempFilename(const char* prefix, char* out /* MAX_PATH */);

// ---- Loading ----
// Reads the last 24 bytes: the trailer magic and a total length of 0 (the whole file) or in
// [24, file size]; sets dwBaseOffset and fTrailerChecked. 0 or 1.
int CheckJournalTrailer(PlayerGlobals* g);
// Reads the journal from its base through the file layer and checks its trailer's positions
// through the format library; the record loop starts at position 0.
int LoadJournal(PlayerGlobals* g);
int InitialiseJournalPlayer(PlayerGlobals* g);
int LoadJobFinishRec(PlayerGlobals* g, const journal::Trailer& t);
int LoadBitmapList(PlayerGlobals* g, const journal::Trailer& t);
// The stored JobFinishRec of the context.
journal::JobFinishRec JobFinishOf(const PlayerGlobals* g);

// The page tables: player/page_tables.h.

// ---- Record loop ----
int32_t PlayTheNextRecord(PlayerGlobals* g);
int32_t DebugRecord(PlayerGlobals* g, const journal::Record& r);
int32_t DocHeadRecord(PlayerGlobals* g, const journal::Record& r);
int32_t DoStartDoc(PlayerGlobals* g);
int32_t DoPreStartDocEscapes(PlayerGlobals* g);
int32_t EscapeRecord(PlayerGlobals* g, const journal::EscapeEntry& e);
int32_t PageEscapeRecord(PlayerGlobals* g, const journal::Record& r);
int32_t PageStartRecord(PlayerGlobals* g, const journal::Record& r);
int32_t EndPageRecord(PlayerGlobals* g, const journal::Record& r);
int32_t DestroyObjectRecord(PlayerGlobals* g, const journal::Record& r);
int32_t EmbeddedFontRecord(PlayerGlobals* g, const journal::Record& r);
int32_t LoadRecord(PlayerGlobals* g, journal::Record& r);  // parses the record at qwRecordPos
int32_t PlayRecord(PlayerGlobals* g, const journal::Record& r);
// True for the escapes the recorder writes, the only ones replayed.
bool IsReplayedEscape(uint16_t escape);

// ---- Page output ----
// Starts the next side; sets fDone when none is left.
int32_t StartTheNextPage(PlayerGlobals* g);
// A side's start: StartPage (unless the journal starts its own pages), its mapping, its start marks.
int32_t StartPhysicalPage(PlayerGlobals* g);
// A logical page's start: the side's mapping, marks before the page, its own mapping, marks after it.
int32_t StartLogicalPage(PlayerGlobals* g);
// A blank side: started and ended at once, with its marks and no record read.
int32_t ThrowBlankPage(PlayerGlobals* g);
// FALSE (iError 1, or 2 for a cancelled job) when the side needs another DEVMODE and ResetDCW fails.
// The first side always resets.
BOOL DoResetDC(PlayerGlobals* g);
// With manual duplex, the DEVMODE (size bytes) asks the printer for one-sided printing.
void AskForSimplex(const PlayerGlobals* g, uint8_t* devmode, size_t size);
// A side's start: the manual-duplex pause when it begins the second pass, then its escapes: 15208
// for its copy and its blank flag when they change, 15204, and 15203 when the instruction-page mode
// flips.
void InitializePhysicalPage(PlayerGlobals* g);
// The mappings applied to the DC; a logical page's clip region is kept in hrgnClip.
void SetViewPortsForPhysicalPage(PlayerGlobals* g);
BOOL SetViewPortsForLogicalPage(PlayerGlobals* g);
void SetBoundingBox(PlayerGlobals* g);
// Page-mark requests (escape 15212): logical kind 0 after the mapping, 1 before the page, 2 at its
// end, 3 after the side's mapping is back; physical kind 0 at the side's start, 1 at its end.
void DoLogicalPageMarks(PlayerGlobals* g, const LogicalPage* logical, int kind);
void DoPhysicalPageMarks(PlayerGlobals* g, const PhysicalPage* physical, int kind);
int32_t DoEndPage(PlayerGlobals* g);

// ---- Borders ----
// A box of rows x columns cells of one size, its top left corner at (x, y), in the side's units.
struct BorderBox {
  int32_t x, y, cellWidth, cellHeight;
  uint32_t rows, columns;
};
// The grid lines of the box (around a logical page when logical is set, else around the cells of a
// side), with the offset shadow of the first cell when secondLine is set. scale: the border scale
// in thousandths; resolution: the side's x-resolution. The DC's state is kept.
void DrawBorder(PlayerGlobals* g, const BorderBox& box, BOOL secondLine, BOOL logical, int32_t scale,
                int32_t resolution);
// Crop marks at the four corners of the box: outward strokes or crosses, by the border kind.
void DrawCropMark(PlayerGlobals* g, const BorderBox& box, int32_t scale, int32_t resolution);
// The borders the job asks for around a logical page of the current side, and around its cells.
void DrawBordersOnLogicalPage(PlayerGlobals* g, const LogicalPage* logical);
void DrawBordersOnPhysicalPage(PlayerGlobals* g, const PhysicalPage* physical);

// ---- Manual duplex ----
// The model's message for the pause: its string (by id), its text, or the player's own string.
const WCHAR* GetManualDuplexString(PlayerGlobals* g);
// The message with its first "%d" replaced by count and "%%" by "%"; everything else as it stands.
std::u16string FormatManualDuplexText(const WCHAR* text, int32_t count);
// The pause between the two passes: escape 15202 to the driver, then a message box owned by the main
// window, with the document name as caption, that printing waits for.
void ManualDuplexMessage(PlayerGlobals* g, int32_t count);
// Ends the document (EndDoc after a complete play, AbortDoc otherwise) and deletes the DC.
void DoEndDoc(PlayerGlobals* g);
// The abort procedure: FALSE when the spooler reports an error or a stop is pending.
BOOL AbortProc(HDC hdc, int error);
// The context the abort procedure consults (the one whose DC it was installed on).
void SetAbortContext(PlayerGlobals* g);

// ---- Program ----
BOOL ProcessJnlCommandLine(PlayerGlobals* g, char* commandLine, char** journal, char** library);
HMODULE LoadLanguageLibrary(PlayerGlobals* g, const char* name);
const WCHAR* jfGetString(PlayerGlobals* g, int id, int slot);
BOOL ReplaceLanguageStringID(int id, int stringId);
const WCHAR* jfGetStringFromID(PlayerGlobals* g, int id, int stringId);
int LookUpLanguageString(int id);
void ResetLanguageStrings();  // the table as shipped (for tests)
DWORD PlayerDone(PlayerGlobals* g);
DWORD PlayerFunc(void* contextPointer);  // a PlayerGlobals** in fact
void CleanUp(PlayerGlobals* g);

}  // namespace velq::player
