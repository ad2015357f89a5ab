// The escapes of a recording PDEV: the answers to QUERYESCSUPPORT, the escapes that the journal
// player replays (queued before the document header), the DEVMODE escapes, the job's names and the
// resident TrueType list. Every input comes from an application and is read within its size.
#include <algorithm>
#include <cstring>

#include "finishing/core/jf_escape.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_state.h"
#include "finishing/core/jf_writer.h"
#include "model/devmode_validate.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

constexpr ULONG kEscQuerySupport = 8;
constexpr ULONG kEscPassThrough = 19;
constexpr ULONG kEscGetTechnology = 20;
constexpr ULONG kEscEpsPrinting = 33;
constexpr ULONG kEscPostScriptData = 37;
constexpr ULONG kEscPostScriptIgnore = 38;
constexpr ULONG kEscDownloadFace = 514;
constexpr ULONG kEscBeginPath = 4096;
constexpr ULONG kEscClipToPath = 4097;
constexpr ULONG kEscEndPath = 4098;
constexpr ULONG kEscDownloadHeader = 4111;
constexpr ULONG kEscPostScriptPassThrough = 4115;
constexpr ULONG kEscSpclPassThrough2 = 4568;
constexpr ULONG kEscEpsPrinting2 = 32801;
constexpr ULONG kEscGetDevmode = 15000;
constexpr ULONG kEscSetDevmode = 15001;
constexpr ULONG kEscDevmodeSize = 15002;
constexpr ULONG kEscCancelJob = 15003;
constexpr ULONG kEscPageNumber = 15004;
constexpr ULONG kEscOutlineText = 15005;
constexpr ULONG kEscResidentFonts = 15010;
constexpr ULONG kEscGetJournalName = 15220;
constexpr ULONG kEscSetJournalName = 15221;
constexpr ULONG kEscGetOutputName = 15222;
constexpr ULONG kEscSetOutputName = 15223;
constexpr ULONG kEscGetDocName = 15224;
constexpr ULONG kEscSetDocName = 15225;
constexpr ULONG kEscGetPrinterName = 15227;
constexpr ULONG kEscSetPrinterName = 15228;
constexpr ULONG kEscStartInstructionPage = 15230;
constexpr ULONG kEscEndInstructionPage = 15231;

// Kept apart from 0 because 0 can be a good result: a pass-through escape with a count of 0
// succeeds and returns 0. In jfEscape an unsupported escape also answers 0, while bad pass-through
// input and unknown escapes answer this value.
constexpr ULONG kEscFailed = static_cast<ULONG>(-1);
constexpr INT kModelQueryEscape = 2;
// Must equal the stride with which IsResident in jf_embed.cpp walks the list.
constexpr DWORD kResidentEntrySize = 70;
// The largest even number a WORD can hold, so a cut name still ends on a whole two-byte character.
constexpr DWORD kMaxNameBytes = 65534;

// Copies byte by byte because an application's buffer may have any alignment. The caller must have
// checked that two bytes are there.
WORD ReadWord(const void* p) {
  WORD w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
DWORD ReadDword(const void* p) {
  DWORD d;
  std::memcpy(&d, p, sizeof d);
  return d;
}

// Lets a failing branch set the last error and return in one statement.
ULONG Fail(ULONG result, DWORD error) {
  SetLastError(error);
  return result;
}

// The PostScript core's own escape with the caller's arguments.
ULONG PdlEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  const auto escape = reinterpret_cast<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(
      PdlSlot(PdevOfSurface(pso), CORE_SLOT_ESCAPE));
  // Without the slot every support query comes back as 0, so IsEscapeSupported refuses the escape
  // before the model is asked.
  if (escape == nullptr) return Fail(0, ERROR_NOT_SUPPORTED);
  return escape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

// Points into the state at a name and its byte count, so that GetJobString and SetJobString share
// one mapping and always treat the two fields as a pair.
struct NameSlot {
  BYTE** name;
  DWORD* cb;
};
bool NameOf(JobFinishState* st, ULONG iEsc, NameSlot* slot) {
  switch (iEsc) {
    case kEscGetJournalName:
    case kEscSetJournalName:
      *slot = {&st->lpJournalName, &st->cbJournalName};
      return true;
    case kEscGetOutputName:
    case kEscSetOutputName:
      *slot = {&st->lpOutputName, &st->cbOutputName};
      return true;
    case kEscGetDocName:
    case kEscSetDocName:
      *slot = {&st->lpDocName, &st->cbDocName};
      return true;
    case kEscGetPrinterName:
    case kEscSetPrinterName:
      *slot = {&st->lpPrinterName, &st->cbPrinterName};
      return true;
    default:
      return false;
  }
}

// Records an escape with its data; FALSE (the last error set) when it could not be.
BOOL Record(PDEVHEADER* pdev, JobFinishState* st, ULONG iEsc, const void* data, DWORD size) {
  // The cast loses nothing: the largest escape recorded through here is 32801, which fits a WORD.
  return WriteEscapeRecord(pdev, st, static_cast<WORD>(iEsc), data, size);
}

// Lays the caller's bytes over a copy of the current DEVMODE, so a short input changes only its
// front part. With iDevmodeSize 1000 and cjIn 220, bytes 0 to 219 come from the caller and the
// other 780 stay as they were; input beyond iDevmodeSize is ignored.
ULONG SetDevmode(PDEVHEADER* pdev, ULONG cjIn, const void* pvIn) {
  const _MCB* mcb = pdev->lpMCB;
  if (pvIn == nullptr || mcb == nullptr || pdev->lpDevmode == nullptr || pdev->iDevmodeSize <= 0)
    return Fail(0, ERROR_INVALID_PARAMETER);
  const auto size = static_cast<DWORD>(pdev->iDevmodeSize);
  // The merge happens in a separate image so that a rejected DEVMODE leaves the PDEV's own one
  // untouched.
  auto* image = static_cast<_CDEVMODE*>(CoreHeapAlloc(size));
  if (image == nullptr) return Fail(0, ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(image, pdev->lpDevmode, size);
  std::memcpy(image, pvIn, std::min<DWORD>(cjIn, size));
  const BOOL valid = IsValidDevmode(mcb, image, size);
  if (valid) {
    StampLayoutFields(mcb, image);
    std::memcpy(pdev->lpDevmode, image, size);
  }
  CoreHeapFree(image);
  return valid ? 1 : Fail(0, ERROR_INVALID_PARAMETER);
}

// Replaces the whole list. The old one goes first, so missing input, or input shorter than one
// entry, clears the list and succeeds, and a failed allocation also leaves no list. An incomplete
// last entry is dropped: 150 bytes give 2 entries and the last 10 bytes are ignored.
ULONG SetResidentFonts(JobFinishState* st, ULONG cjIn, const void* pvIn) {
  CoreHeapFree(st->lpResidentFonts);
  st->lpResidentFonts = nullptr;
  st->nResidentFonts = 0;
  const DWORD count = pvIn != nullptr ? cjIn / kResidentEntrySize : 0;
  if (count == 0) return 1;
  const size_t bytes = size_t{count} * kResidentEntrySize;
  auto* list = static_cast<BYTE*>(CoreHeapAlloc(bytes));
  if (list == nullptr) return Fail(0, ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(list, pvIn, bytes);
  st->lpResidentFonts = list;
  st->nResidentFonts = count;
  return 1;
}

// The pass-through escapes: a WORD count and that many bytes.
ULONG PassThrough(PDEVHEADER* pdev, JobFinishState* st, ULONG iEsc, ULONG cjIn, const void* pvIn) {
  // The size test must come before ReadWord, which would otherwise read past a one-byte input. A
  // count of 5 needs cjIn of at least 7; the sum is unsigned int, so the largest count, 65535,
  // cannot wrap it.
  if (pvIn == nullptr || cjIn <= 1 || cjIn < 2u + ReadWord(pvIn)) return Fail(kEscFailed, ERROR_INVALID_PARAMETER);
  const WORD count = ReadWord(pvIn);
  // Unlike the other recorded escapes, these never wait in the queue: they begin the document
  // themselves, with the header forced, and fail if no StartDoc has accepted a journal name.
  if ((st->dwDocFlags & kDocStarted) == 0 && !BeginJournalPage(pdev, TRUE)) return kEscFailed;
  // The record keeps the leading WORD, hence count + 2, but the caller is told only the number of
  // data bytes.
  return Record(pdev, st, iEsc, pvIn, count + 2u) ? count : kEscFailed;
}

}  // namespace

// Asks in order of authority. The PostScript core's 0 is final; otherwise an answer remembered in
// the hash table is used, and only then the model's callback, which can override the core. A
// nonzero result means supported.
BOOL IsEscapeSupported(PDEVHEADER* pdev, SURFOBJ* pso, JobFinishState* st, ULONG escape) {
  DWORD query = escape;
  const ULONG answer = PdlEscape(pso, kEscQuerySupport, sizeof query, &query, 0, nullptr);
  if (st->fNoModelEscQuery || answer == 0) return static_cast<BOOL>(answer);
  if (const JfHashItem* hit = HashFind(&st->Tables, escape, JF_HASH_ESCSUPPORT))
    return static_cast<BOOL>(hit->dwValue);
  _MCB* mcb = pdev->lpMCB;
  // Seeded with the core's answer, so a callback that returns TRUE without touching the second
  // element confirms it.
  DWORD block[2] = {escape, answer};
  if (mcb != nullptr && mcb->pfnModelJobFinishCallBack != nullptr &&
      mcb->pfnModelJobFinishCallBack(mcb, pdev, pdev->lpDevmode, nullptr, kModelQueryEscape, block)) {
    HashInsert(&st->Tables, escape, block[1], JF_HASH_ESCSUPPORT);  // without room it is asked again
    return static_cast<BOOL>(block[1]);
  }
  // A missing callback or one that declines ends model queries for this state: from then on the
  // core's answer is returned directly.
  st->fNoModelEscQuery = TRUE;
  return static_cast<BOOL>(answer);
}

// Answers QUERYESCSUPPORT alone and is no gate for jfEscape. The DEVMODE escapes, for instance,
// are carried out there although the answer here is FALSE.
BOOL jfQueryEscSupport(PDEVHEADER* pdev, SURFOBJ* pso, JobFinishState* st, ULONG escape) {
  switch (escape) {
    case kEscPassThrough:
    case kEscGetTechnology:
    case kEscEpsPrinting:
    case kEscPostScriptData:
    case kEscPostScriptIgnore:
    case kEscDownloadFace:
    case kEscBeginPath:
    case kEscClipToPath:
    case kEscEndPath:
    case kEscDownloadHeader:
    case kEscPostScriptPassThrough:
    case kEscSpclPassThrough2:
    case kEscEpsPrinting2:
      return IsEscapeSupported(pdev, pso, st, escape) != 0 ? 1 : 0;
    case kEscResidentFonts:
      return TRUE;
    default:
      return escape >= kEscGetJournalName && escape <= kEscSetPrinterName ? TRUE : FALSE;
  }
}

// Has two destinations. Once the document header is written, the escape goes straight into the
// journal as a record; before that it is copied into a queue node, so the caller's buffer need not
// outlive the call.
BOOL WriteEscapeRecord(PDEVHEADER* pdev, JobFinishState* st, WORD escape, const void* data, DWORD size) {
  if (st->dwError != 0) {
    SetLastError(st->dwError);
    return FALSE;
  }
  if ((st->dwDocFlags & kDocStarted) != 0) {
    // Record 40, on the open page (or on one it opens).
    DWORD error = StartJournalRecord(pdev, st, kRecEscape);
    if (error == 0) error = JfWriteWord(pdev, st, escape);
    if (error == 0) error = JfWriteDword(pdev, st, size);
    if (error == 0) error = JfWriteBytes(pdev, st, data, size);
    return error == 0;
  }
  // The 6 is the WORD escape plus the DWORD size that WriteQueuedEscapes puts before the data. An
  // escape without data followed by one with a WORD gives 6 + 8 = 14. The sum is 64-bit so that a
  // total beyond a DWORD is noticed instead of wrapping.
  const uint64_t block = uint64_t{st->cbEscapeBlock} + 6 + size;
  void* memory = block <= 0xFFFFFFFFu ? CoreHeapAlloc(offsetof(JfEscapeNode, abData) + size_t{size}) : nullptr;
  if (memory == nullptr) {
    // The error is sticky: losing one queued escape stops the recording, since the journal would
    // otherwise replay without it.
    st->dwError = block <= 0xFFFFFFFFu ? ERROR_NOT_ENOUGH_MEMORY : ERROR_DISK_FULL;
    SetLastError(st->dwError);
    return FALSE;
  }
  auto* node = static_cast<JfEscapeNode*>(memory);
  node->lpNext = nullptr;
  node->wEscape = escape;
  node->cbData = size;
  if (size != 0) std::memcpy(node->abData, data, size);
  // Appended at the end, because the escapes must be replayed in the order they were made.
  JfEscapeNode** tail = &st->lpEscapeQueue;
  while (*tail != nullptr) tail = &(*tail)->lpNext;
  *tail = node;
  // Counted only after the node is linked, so the total always matches the queue.
  st->cbEscapeBlock = static_cast<DWORD>(block);
  return TRUE;
}

// Writes the queue in the layout that cbEscapeBlock counts: on success exactly that many bytes.
// The nodes stay allocated; FreeQueuedEscapes releases them.
DWORD WriteQueuedEscapes(PDEVHEADER* pdev, JobFinishState* st) {
  for (const JfEscapeNode* n = st->lpEscapeQueue; n != nullptr; n = n->lpNext) {
    DWORD error = JfWriteWord(pdev, st, n->wEscape);
    if (error == 0) error = JfWriteDword(pdev, st, n->cbData);
    if (error == 0) error = JfWriteBytes(pdev, st, n->abData, n->cbData);
    if (error != 0) return error;
  }
  // Also reports a sticky error when the queue is empty or every write returned 0.
  return st->dwError;
}

void FreeQueuedEscapes(JobFinishState* st) {
  for (JfEscapeNode* n = st->lpEscapeQueue; n != nullptr;) {
    // The link must be read before its node is freed.
    JfEscapeNode* next = n->lpNext;
    CoreHeapFree(n);
    n = next;
  }
  st->lpEscapeQueue = nullptr;
  // Has to go back to 0 with the list, or the next queued escape would add to a stale total.
  st->cbEscapeBlock = 0;
}

// Stores a private copy and returns the bytes kept. The old name is freed first, so empty input
// clears it and a failed allocation leaves it cleared too.
DWORD SetJobString(JobFinishState* st, ULONG escape, DWORD size, const void* data) {
  NameSlot slot{};
  if (!NameOf(st, escape, &slot)) return 0;
  CoreHeapFree(*slot.name);
  *slot.name = nullptr;
  *slot.cb = 0;
  if (data == nullptr || size == 0) return size;
  // Cut to what the journal header's WORD lengths carry, in whole characters.
  const DWORD kept = std::min(size, kMaxNameBytes) & ~DWORD{1};
  // Size 7 keeps 6 bytes and 70000 keeps 65534, but a single byte keeps none, and the name stays
  // cleared.
  if (kept == 0) return 0;
  auto* copy = static_cast<BYTE*>(CoreHeapAlloc(kept));
  if (copy == nullptr) return Fail(0, ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(copy, data, kept);
  *slot.name = copy;
  *slot.cb = kept;
  return kept;
}

// With no buffer or a size of 0 it returns the stored length, so a caller can ask for the size
// first. Otherwise it copies what fits and returns that number; no terminator is added.
DWORD GetJobString(JobFinishState* st, ULONG escape, DWORD size, void* buffer) {
  NameSlot slot{};
  if (!NameOf(st, escape, &slot)) return 0;
  if (buffer != nullptr && *slot.name != nullptr && size > 0) {
    const DWORD n = std::min(size, *slot.cb);
    std::memcpy(buffer, *slot.name, n);
    return n;
  }
  return *slot.cb;
}

// Uses StateOf, not LiveStateOf, so names, page number and DEVMODE can still be read after the
// recording has stopped; escapes that record fail further down on the sticky error.
ULONG jfEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  JobFinishState* st = StateOf(pdev);
  if (st == nullptr) return Fail(0, ERROR_INVALID_PARAMETER);
  // A missing buffer counts as size 0, so the size checks below cover null pointers as well.
  if (pvIn == nullptr) cjIn = 0;
  if (pvOut == nullptr) cjOut = 0;
  const pscore::CoreSettings settings{pdev->lpMCB, pdev->lpDevmode};

  switch (iEsc) {
    case kEscQuerySupport: {
      DWORD escape = 0;
      // The queried escape may arrive as a DWORD or as a WORD; anything shorter is answered as
      // unsupported.
      if (cjIn >= 4)
        escape = ReadDword(pvIn);
      else if (cjIn >= 2)
        escape = ReadWord(pvIn);
      else
        return 0;
      return static_cast<ULONG>(jfQueryEscSupport(pdev, pso, st, escape));
    }
    case kEscPassThrough:
    case kEscPostScriptData:
    case kEscPostScriptPassThrough:
      if (!IsEscapeSupported(pdev, pso, st, iEsc)) return 0;
      return PassThrough(pdev, st, iEsc, cjIn, pvIn);
    case kEscGetTechnology:
      if (!IsEscapeSupported(pdev, pso, st, iEsc)) return 0;
      // Only asks the PostScript core; nothing goes into the journal.
      return PdlEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
    case kEscEpsPrinting:
    case kEscEpsPrinting2:
    case kEscPostScriptIgnore:
    case kEscClipToPath: {
      if (!IsEscapeSupported(pdev, pso, st, iEsc)) return 0;
      // No input turns EPS printing off, as in the PostScript core; the others need their WORD.
      const bool eps = iEsc == kEscEpsPrinting || iEsc == kEscEpsPrinting2;
      if (cjIn < 2 && !eps) return Fail(0, ERROR_INVALID_PARAMETER);
      const WORD value = cjIn >= 2 ? ReadWord(pvIn) : 0;
      return Record(pdev, st, iEsc, &value, sizeof value) ? 1 : 0;
    }
    case kEscBeginPath:
    case kEscEndPath:
      if (!IsEscapeSupported(pdev, pso, st, iEsc)) return 0;
      return Record(pdev, st, iEsc, nullptr, 0) ? 1 : 0;
    case kEscDownloadHeader:
      if (!IsEscapeSupported(pdev, pso, st, iEsc)) return 0;
      // Recorded before the core is called, so when recording fails the core is not asked. On
      // success the caller gets the core's answer.
      if (!Record(pdev, st, iEsc, nullptr, 0)) return 0;
      return PdlEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
    case kEscSpclPassThrough2: {
      if (!IsEscapeSupported(pdev, pso, st, iEsc)) return 0;
      if (cjIn < 6) return Fail(kEscFailed, ERROR_INVALID_PARAMETER);
      // The count is the WORD at offset 4, after four leading bytes. A count of 10 makes 16 bytes,
      // which are recorded and returned whole, head included, unlike in PassThrough.
      const DWORD total = 6u + ReadWord(static_cast<const BYTE*>(pvIn) + 4);
      if (cjIn < total) return Fail(kEscFailed, ERROR_INVALID_PARAMETER);
      return Record(pdev, st, iEsc, pvIn, total) ? total : kEscFailed;
    }
    case kEscGetDevmode: {
      if (pdev->lpDevmode == nullptr || pdev->iDevmodeSize <= 0) return Fail(0, ERROR_INVALID_PARAMETER);
      // A small buffer receives only the front of the DEVMODE, and the answer is 1 even when
      // nothing was copied.
      const DWORD n = std::min<DWORD>(cjOut, static_cast<DWORD>(pdev->iDevmodeSize));
      if (n != 0) std::memcpy(pvOut, pdev->lpDevmode, n);
      return 1;
    }
    case kEscSetDevmode:
      return SetDevmode(pdev, cjIn, pvIn);
    case kEscDevmodeSize:
      return pdev->lpMCB != nullptr ? static_cast<ULONG>(pdev->lpMCB->iCompleteDevmodeSize) : 0;
    case kEscCancelJob:
      pdev->fJobCancelled = TRUE;
      return 1;
    case kEscPageNumber:
      // 1 after BeginJournalJob, then one more for each page that jfSendPage ends.
      return st->iPhysicalPage;
    case kEscOutlineText:
      if (cjIn != 12) return 0;
      return Record(pdev, st, iEsc, pvIn, 12) ? 1 : 0;
    case kEscResidentFonts:
      return SetResidentFonts(st, cjIn, pvIn);
    case kEscGetJournalName:
    case kEscGetOutputName:
    case kEscGetDocName:
    case kEscGetPrinterName:
      return GetJobString(st, iEsc, cjOut, pvOut);
    case kEscSetJournalName:
      // The file the player plays and deletes: fixed from a StartDoc that accepted it.
      if ((st->dwDocFlags & kJournalNameFixed) != 0) return 0;
      return SetJobString(st, iEsc, cjIn, pvIn);
    case kEscSetOutputName:
    case kEscSetDocName:
    case kEscSetPrinterName:
      return SetJobString(st, iEsc, cjIn, pvIn);
    case kEscStartInstructionPage:
      // Writes the document header too when this is the first page of the document.
      jfStartPage(pso);
      return 0;
    case kEscEndInstructionPage: {
      // The page is ended first, which counts it as a physical and as a job page; the correction
      // below relies on that. Input under 4 bytes leaves those counts as they are.
      if (!jfSendPage(pso)) return 0;
      if (cjIn < 4) return 0;
      const DWORD n = ReadDword(pvIn);
      st->JobFinish.bInstructionPages = static_cast<BYTE>(n);
      // Takes the instruction pages back out of the job's numbering. After one such page at the
      // start both counters stand at 2; with n = 1 the next page is job page 1 and physical page
      // 2.
      st->iJobPage -= n;
      st->iInstructionPage = n;
      // jfSendPage has already stored the counters in the DEVMODE, but with the values from before
      // the subtraction, so they are stored again.
      pscore::SetSetting(settings, model::setting::iInstructionPageNumber, static_cast<INT>(st->iInstructionPage));
      pscore::SetSetting(settings, model::setting::iJobPageNumber, static_cast<INT>(st->iJobPage));
      pscore::SetSetting(settings, model::setting::iPhysicalPageNumber, static_cast<INT>(st->iPhysicalPage));
      return 0;
    }
    default:
      return kEscFailed;
  }
}

}  // namespace velq::finishing
