// The core's output record: the part of the PDEV that the output writer, the filters and the
// spool output work on. The PDEV embeds one CoreOutput; nothing in it points back at the PDEV, so
// a reset can hand the output state from one PDEV to another.
#pragma once

#include "platform/base/types.h"
#include "pscore/actions/option_access.h"

namespace velq::pscore {

struct CoreOutput;
struct FilterNode;

// Bits of the PDEV's job and page flag words that the writer and the spool output read. The
// document and page control owns the words and the other bits.
constexpr DWORD kJobStartDocCalled = 0x4;
constexpr DWORD kJobDisabling = 0x8;  // the PDEV is being disabled: nothing more is written
constexpr DWORD kJobPageSuppressed = 0x10000000;  // page output suppressed: a page's writes are refused
constexpr DWORD kPageBegun = 0x40;    // output may flow
constexpr DWORD kDocumentEnding = 0x80;

// Write modes of the writer functions.
constexpr INT kModePostScript = 0;
constexpr INT kModeData = 1;
constexpr INT kModeKeep = -1;

// Filter functions receive the output record and their own node.
typedef BOOL (*PFN_FILTER_WRITE)(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length);
typedef BOOL (*PFN_FILTER_INIT)(CoreOutput* out, FilterNode* node, const void* params);
typedef BOOL (*PFN_FILTER_FLUSH)(CoreOutput* out, FilterNode* node);
typedef BOOL (*PFN_FILTER_CLOSE)(CoreOutput* out, FilterNode* node);

// One pushed filter, from the core pool.
struct FilterNode {
  WORD type;
  FilterNode* below;
  PFN_FILTER_WRITE write;
  PFN_FILTER_INIT init;
  PFN_FILTER_FLUSH flush;
  PFN_FILTER_CLOSE close;
  void* state;
};

// Calls out of the output code into the document and page control. A hook receives the output
// record; its owner finds the PDEV from the record's place inside it. A missing hook table or
// entry means there is no page control: the call succeeds.
struct CoreOutputHooks {
  // Starts the page when output arrives before it began; FALSE refuses the output.
  BOOL (*BeginPageIfNeeded)(CoreOutput* out);
};

// The framed-record buffer: records {type, length, 0xADD1} and their payloads, collected in one
// pool buffer and sent whole.
struct RecordBuffer {
  DWORD cbSize;   // 32,768 while the buffer exists, else 0
  BYTE* lpBuffer;
  DWORD iHeader;    // offset of the current record's header
  DWORD iWritePos;  // offset of the write position (bytes in the buffer, headers included)
  DWORD iDataType;  // the type of PostScript data records (14)
  BOOL fFraming;    // output goes out as framed records
  BOOL fCopyShadowAfterRecord;
};

// The entry points of a user-mode spool plug-in, in the order the binding keeps them.
typedef BOOL (*PFN_DrvSplAbort)(HANDLE hJob);
typedef BOOL (*PFN_DrvSplClose)(HANDLE hJob);
typedef BOOL (*PFN_DrvSplEndDoc)(HANDLE hJob);
typedef BOOL (*PFN_DrvSplEndPage)(HANDLE hJob);
typedef HANDLE (*PFN_DrvSplStartDoc)(HANDLE hPrinter, DWORD jobId);
typedef BOOL (*PFN_DrvSplStartPage)(HANDLE hJob);
typedef BOOL (*PFN_DrvSplWritePrinter)(HANDLE hJob, LPVOID data, DWORD length, LPDWORD written);

struct SplPlugInBinding {
  BOOL fProbe;  // the plug-in has still to be looked for (once per PDEV)
  HMODULE hModule;
  PFN_DrvSplAbort pfnAbort;
  PFN_DrvSplClose pfnClose;
  PFN_DrvSplEndDoc pfnEndDoc;
  PFN_DrvSplEndPage pfnEndPage;
  PFN_DrvSplStartDoc pfnStartDoc;
  PFN_DrvSplStartPage pfnStartPage;
  PFN_DrvSplWritePrinter pfnWritePrinter;
  HANDLE hJob;
  BOOL fPageOpen;  // the plug-in was told a page starts and not yet that it ends
};

struct CoreOutput {
  const CoreOutputHooks* hooks;
  HANDLE hPrinter;  // target of WritePrinter

  // The PDEV's job and page flags (bits above; the rest belong to document and page control).
  DWORD dwJobFlags;
  DWORD dwPageFlags;

  INT iOutputProtocol;
  BOOL fWholeJobCompression;
  FilterNode* lpCompressionMark;
  FilterNode* lpFilterTop;
  BOOL fDocumentStarted;
  INT iDataMode;  // 0 PostScript, 1 inside an embedded-data section
  BOOL fDataModeLocked;
  BOOL fBinaryTokens;      // binary number tokens allowed for the job
  BOOL fCompressionRequested;
  BOOL fBinaryTokensPage;  // binary number tokens in force for the current page
  // Set by the first send that did not deliver all its bytes; stays set, so that the document
  // control can report the loss at the end of the job.
  BOOL fOutputFailed;

  RecordBuffer records;
  SplPlugInBinding plugIn;
  // The settings the filters and the output read (the PDEV's job copy and its control block). A
  // PDEV keeps its own when output state moves to it.
  CoreSettings settings;
};

}  // namespace velq::pscore
