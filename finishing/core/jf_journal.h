// The journal's document records: the start of a record with the lazy start of a page, the
// document header, the page entries and the end of the document (the bitmap-size list, the page
// summary, the model's end-of-document answers, record 4 and the trailer). Every function returns
// 0 or the sticky error; a failure after a type byte always sets it, so a journal that cannot be
// completed never gets a trailer.
#pragma once

#include "finishing/core/jf_state.h"

namespace velq::finishing {

// Record types the document writer knows by name.
constexpr BYTE kRecDocHead = 1, kRecResetDev = 2, kRecPageStart = 3, kRecJobFinish = 4, kRecEndPage = 5,
               kRecEscape = 40;

// The model's block of the user N-up order (end-of-document query 5): asked first with no
// tables for the numbers, then with two tables of columns x rows DWORDs to fill.
struct NupOrderQuery {
  DWORD dwColumns;
  DWORD dwRows;
  DWORD* lpPortrait;
  DWORD* lpLandscape;
};
// The model's block of the manual-duplex message (query 9): a message id, or the size of a text
// (UTF-16, its NUL counted) that a second call writes into lpText.
struct DuplexMessageQuery {
  DWORD cbText;
  DWORD dwMessageId;
  BYTE* lpText;
};

// Opens a page first when none is open and the type is not one of the job-wide records 1-4, then
// writes the type byte. A record other than record 1 before the document header is refused
// (ERROR_INVALID_PARAMETER, nothing written, the journal stays sound).
DWORD StartJournalRecord(PDEVHEADER* pdev, JobFinishState* st, BYTE type);
DWORD OpenJournalPage(PDEVHEADER* pdev, JobFinishState* st);
// Ends the open page with its record 5 (opening one when none is open) and completes its entry.
DWORD CloseJournalPage(PDEVHEADER* pdev, JobFinishState* st);
// Record 1: the names, the marked DEVMODE and the escapes queued before it.
DWORD WriteDocumentHeader(PDEVHEADER* pdev, JobFinishState* st, BOOL forced);
// The end sections after the last page; nothing when the document has no page.
DWORD WriteJournalTrailer(PDEVHEADER* pdev, JobFinishState* st);
// The counters of a new document, in the state and in the PDEV's settings.
void BeginJournalJob(PDEVHEADER* pdev, JobFinishState* st);

// The DEVMODE bytes a record carries (dmSize + dmDriverExtra of the PDEV's copy, which must hold
// the public part, fit the copy and a WORD); 0 when the copy is unusable.
DWORD RecordedDevmodeSize(const PDEVHEADER* pdev);
// The player's mark on a DEVMODE image of at least the public part.
void MarkDevmodeBytes(BYTE* dm);

}  // namespace velq::finishing
