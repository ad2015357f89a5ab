// Document and page control: GDI's document calls (slots 12-15 of the function table) turned into
// the frame of the job stream. The job start (job-control prolog and DSC header) is written once
// per document, at StartDoc when the model asks for it, else with the first page; every page is
// started when its first output arrives (BeginPageIfNeeded) and ended at SendPage; EndDoc ends an
// open sheet, writes the document end and the job end.
//
// A write that does not reach the printer does not stop the sequence: every call still runs to
// its end, and StartPage, SendPage and EndDoc then answer FALSE (the last error says why), so
// that lost output is never reported as success.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/ddi_types.h"
#include "pscore/output/output_record.h"

namespace velq::pscore {

struct PDEV;

// More bits of the job flag word that the document and page control owns.
constexpr DWORD kJobPostScriptIgnore = 0x200000;  // POSTSCRIPT_IGNORE is on
constexpr DWORD kJobStartPageCalled = 0x8000000;  // StartPage was called for the current page

// More page flags.
constexpr DWORD kPagePathBracket = 0x8;  // path-bracket mode
constexpr DWORD kPagePathBracketStarted = 0x10;  // the bracket's first path was written (its "n")
constexpr DWORD kPageFlag20 = 0x20;       // ended with the document (no other use in the core)

// The hooks the output writer calls (BeginPageIfNeeded); StartDoc and StartPage install them.
const CoreOutputHooks& DocumentControlHooks();

// Starts the page when output arrives and the page has not begun yet: the job start on the job's
// first logical page, the physical and logical page-start events, the page counters. FALSE when
// the PDEV is being disabled.
BOOL BeginPageIfNeeded(PDEV* pdev);
// Whether the next page starts a new physical sheet.
BOOL IsNewSheet(PDEV* pdev);
// EPS output (iOutputDestination 2), an overlay (iMacroMode 1) or EPS printing.
BOOL IsEncapsulatedOrEPS(const PDEV* pdev);

// The job start, once per document: the events before the job start, the job-control prolog
// (unless the job controls itself, or the output is EPS or an overlay) and the start of the
// document, then the landscape rotation of an EPS-printing job. TRUE.
BOOL WriteJobStart(PDEV* pdev);
// Whether the job-control prolog (the PJL job header) is written for the job.
BOOL JobControlPrologWritten(const PDEV* pdev);
// "-90 rotate -<width> 0 translate\n" when rotated, else "90 rotate 0 -<length> translate\n" (24.8).
void WriteLandscapeRotation(PDEV* pdev, BOOL rotated, LONG paperLength, LONG paperWidth);

// The DOWNLOADHEADER procset download: the procset (the encapsulated one for EPS and overlay
// output) and, when asked and the job has the error handler, resource 6, with the dictionary and
// resource ends, when the job sends the header; then the colour-space selection.
void SendProcset(PDEV* pdev, BOOL withErrorHandler);

// The document title from the StartDoc name: 8-bit characters, each one outside 32-126 becoming
// "*" and the characters that would end a PJL value or a PostScript string made harmless ('"'
// becomes "'", "(", ")" and "\" get a "\" before them, never split from it); at most
// kTitleLength characters and a NUL. An absent name gives an empty title.
constexpr size_t kTitleLength = 158;
void MakeDocumentTitle(const WCHAR* name, CHAR* title, size_t capacity);

// Answers a document or page call: FALSE (with the last error) once a write of the job failed.
BOOL ReportOutput(const PDEV* pdev);

}  // namespace velq::pscore

// Slots 12-15.
BOOL pdlStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL pdlStartPage(SURFOBJ* pso);
BOOL pdlSendPage(SURFOBJ* pso);
BOOL pdlEndDoc(SURFOBJ* pso, FLONG fl);
