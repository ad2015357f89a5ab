// The document header and the pages of the journal.
#include <cstring>

#include "finishing/core/jf_actions.h"
#include "finishing/core/jf_descriptor.h"
#include "finishing/core/jf_escape.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_palette.h"
#include "finishing/core/jf_writer.h"
#include "finishing/journal/format.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

namespace jl = velq::journal;

// Writes the frame of the journal: record 1 with the document header, and the start and end of the
// pages. StartJournalRecord refuses a record after an error or, except for record 1, before the
// document has started, and opens a page when a page-level record finds none open. OpenJournalPage
// adds a node to the state's page list, and CloseJournalPage completes that node's entry with the
// page's number, length and paper.
constexpr INT kPageStartList = 2, kPageEndList = 3;
constexpr DWORD kPortChars = sizeof(_CDEVMODE::szPortName) / sizeof(WCHAR);

DWORD Chars(const WCHAR* s, DWORD max) {
  DWORD n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}

// The three fields the mark changes, kept while record 1 is written.
struct SavedMark {
  BYTE bytes[12];
};
void SaveMark(const BYTE* dm, SavedMark* saved) {
  std::memcpy(saved->bytes, dm + jl::devmode::kFields, 4);
  std::memcpy(saved->bytes + 4, dm + jl::devmode::kDisplayFlags, 4);
  std::memcpy(saved->bytes + 8, dm + jl::devmode::kDisplayFrequency, 4);
}
void RestoreMark(BYTE* dm, const SavedMark& saved) {
  std::memcpy(dm + jl::devmode::kFields, saved.bytes, 4);
  std::memcpy(dm + jl::devmode::kDisplayFlags, saved.bytes + 4, 4);
  std::memcpy(dm + jl::devmode::kDisplayFrequency, saved.bytes + 8, 4);
}

void RunPageList(PDEVHEADER* pdev, INT which) {
  if (pdev->lpMCB == nullptr || pdev->lpDevmode == nullptr) return;
  jfRunActionList(pdev, GetJfActionList(pdev->lpMCB, which), pdev->lpDevmode);
}

// The paper and orientation a page entry records: the DEVMODE's at the end of the page, changed
// for booklets and for the layout types that print on a paper of their own.
void PagePaper(const PDEVHEADER* pdev, const JobFinishState* st, JfPageEntry* e) {
  const DEVMODEW& dm = pdev->lpDevmode->dm;
  SHORT paper = dm.dmPaperSize;
  SHORT orientation = dm.dmOrientation;
  const JOBFINISHREC& jf = st->JobFinish;
  // A booklet takes precedence: the layout type is looked at when wBooklet is not 1, and that
  // branch leaves the orientation as it was.
  if (jf.wBooklet == 1) {
    BookletPaper(pdev->lpMCB, (jf.wJobFinishFlags & JFREC_LAYOUT) != 0, &paper, &orientation);
  } else if (jf.wLayoutType == JFLAYOUT_FIT || jf.wLayoutType == JFLAYOUT_LAYOUT_PAPER) {
    paper = LayoutPaper(pdev->lpMCB, pdev->lpDevmode, jf.wLayoutType);
  }
  e->sPaperSize = paper;
  e->sOrientation = orientation;
}

}  // namespace

DWORD RecordedDevmodeSize(const PDEVHEADER* pdev) {
  if (pdev->lpDevmode == nullptr || pdev->iDevmodeSize <= 0) return 0;
  const DWORD n = DWORD{static_cast<WORD>(pdev->lpDevmode->dm.dmSize)} +
                  static_cast<WORD>(pdev->lpDevmode->dm.dmDriverExtra);
  // Zero stands for a size that cannot be recorded. The sum must fit what the PDEV holds and also
  // the header's WORD length: 65,000 + 1,000 = 66,000 is refused.
  if (n < jl::devmode::kMinSize || n > static_cast<DWORD>(pdev->iDevmodeSize) || n > 0xFFFFu) return 0;
  return n;
}

// The marker is added to the bits of dmFields but overwrites the other two fields, so the old
// values are lost unless SaveMark has run first.
void MarkDevmodeBytes(BYTE* dm) {
  DWORD fields;
  std::memcpy(&fields, dm + jl::devmode::kFields, 4);
  PutLe32(dm + jl::devmode::kFields, fields | jl::marker::kFields);
  PutLe32(dm + jl::devmode::kDisplayFlags, jl::marker::kDisplayFlags);
  PutLe32(dm + jl::devmode::kDisplayFrequency, jl::marker::kDisplayFrequency);
}

DWORD StartJournalRecord(PDEVHEADER* pdev, JobFinishState* st, BYTE type) {
  // An error is sticky: once the state holds one, no later record starts.
  if (st->dwError != 0) return SetJournalError(st, st->dwError);
  const bool jobWide = type >= kRecDocHead && type <= kRecJobFinish;
  if (type != kRecDocHead && (st->dwDocFlags & kDocStarted) == 0) {
    // Nothing may come ahead of record 1.
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  if (!jobWide && !st->fPageOpen) {
    // The page is opened before the type byte goes out, so that byte falls inside the page's
    // range.
    if (DWORD e = OpenJournalPage(pdev, st)) return e;
  }
  return JfWriteByte(pdev, st, type);
}

DWORD OpenJournalPage(PDEVHEADER* pdev, JobFinishState* st) {
  auto* node = static_cast<JfPageNode*>(CoreHeapAlloc(sizeof(JfPageNode)));
  // A page without its node would leave the page summary wrong: the journal stops here.
  if (node == nullptr) return SetJournalError(st, ERROR_NOT_ENOUGH_MEMORY);
  std::memset(node, 0, sizeof *node);
  node->Entry.dwPos = st->dwJournalPos;
  node->Entry.bFlags = jl::layout::kPageEntryFlags;
  // Ownership of the DEVMODE copy moves to the node and the state's pointer is cleared, so
  // FreePageList frees the copy once.
  node->lpDevmode = st->lpPageDevmode;
  st->lpPageDevmode = nullptr;
  if (st->lpPageTail != nullptr)
    st->lpPageTail->lpNext = node;
  else
    st->lpPageHead = node;
  st->lpPageTail = node;
  // The flag is set before the start list runs, so a record started by one of its actions goes to
  // this page instead of opening another.
  st->fPageOpen = TRUE;
  RunPageList(pdev, kPageStartList);
  return 0;
}

DWORD CloseJournalPage(PDEVHEADER* pdev, JobFinishState* st) {
  // The end list runs ahead of the end record, so what it writes still belongs to this page.
  RunPageList(pdev, kPageEndList);
  ++pdev->iPageCount;
  FreePaletteCache(st);
  const DWORD error = StartJournalRecord(pdev, st, kRecEndPage);
  if (error != 0) return error;
  ++st->nPages;
  st->fPageOpen = FALSE;
  // StartJournalRecord has opened a page if there was none, so the tail node exists here.
  JfPageEntry& e = st->lpPageTail->Entry;
  // The entry's page number is a WORD: a job of more pages numbers them modulo 65,536.
  e.wPageNo = static_cast<WORD>(st->nPages);
  // The end record's byte is included: a page that starts at 1,000 and leaves the position at
  // 1,500 is 500 bytes long.
  e.dwLength = st->dwJournalPos - e.dwPos;
  PagePaper(pdev, st, &e);
  return FlushJournal(pdev, st);
}

DWORD WriteDocumentHeader(PDEVHEADER* pdev, JobFinishState* st, BOOL forced) {
  const DWORD cbDevmode = RecordedDevmodeSize(pdev);
  if (cbDevmode == 0) return SetJournalError(st, ERROR_INVALID_DATA);
  auto* dm = reinterpret_cast<BYTE*>(pdev->lpDevmode);
  const WCHAR* port = pdev->lpDevmode->szPortName;
  const DWORD cbPort = Chars(port, kPortChars) * 2;
  // Without an output name the port name is written in both places.
  const BYTE* output = st->lpOutputName != nullptr ? st->lpOutputName : reinterpret_cast<const BYTE*>(port);
  const DWORD cbOutput = st->lpOutputName != nullptr ? st->cbOutputName : cbPort;

  WORD flags = 0;
  if (forced) flags |= jl::layout::kDocFlagPassThrough;
  if (HidePlayer(pdev->lpMCB, pdev->lpDevmode)) flags |= jl::layout::kDocFlagHidePlayer;
  BYTE head[jl::layout::kDocHeadSize];
  PutLe16(head + 0, jl::layout::kDocHeadMagic);
  head[2] = jl::layout::kDocHeadVersion;
  head[3] = jl::layout::kDocHeadRevision;
  PutLe16(head + 4, flags);
  PutLe16(head + 6, 0);
  PutLe16(head + 8, static_cast<WORD>(st->cbPrinterName));
  PutLe16(head + 10, static_cast<WORD>(cbPort));
  PutLe16(head + 12, static_cast<WORD>(cbOutput));
  PutLe16(head + 14, static_cast<WORD>(st->cbDocName));
  PutLe16(head + 16, static_cast<WORD>(cbDevmode));
  PutLe32(head + 18, st->cbEscapeBlock);

  SavedMark saved;
  SaveMark(dm, &saved);
  // The mark goes into the live DEVMODE, so nothing between here and RestoreMark may return early;
  // an error is carried along and skips the remaining writes instead.
  MarkDevmodeBytes(dm);
  DWORD error = StartJournalRecord(pdev, st, kRecDocHead);
  // The variable parts follow in the order of their lengths in the header, which is what tells
  // where one ends and the next begins.
  if (error == 0) error = JfWriteBytes(pdev, st, head, sizeof head);
  if (error == 0) error = JfWriteBytes(pdev, st, st->lpPrinterName, st->cbPrinterName);
  if (error == 0) error = JfWriteBytes(pdev, st, port, cbPort);
  if (error == 0) error = JfWriteBytes(pdev, st, output, cbOutput);
  if (error == 0) error = JfWriteBytes(pdev, st, st->lpDocName, st->cbDocName);
  if (error == 0) error = JfWriteBytes(pdev, st, dm, cbDevmode);
  if (error == 0) error = WriteQueuedEscapes(pdev, st);
  FreeQueuedEscapes(st);
  RestoreMark(dm, saved);
  return error;
}

}  // namespace velq::finishing
