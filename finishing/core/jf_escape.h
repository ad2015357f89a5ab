// The escape services of the job-finishing core: the support test with the model's answers, the
// escape records (queued while the document header is not written), and the job's names.
#pragma once

#include "finishing/core/jf_state.h"

namespace velq::finishing {

// Whether the PostScript core, and then the model (code 2, asked until it once does not answer),
// support an escape; the model's answers are kept for the document.
BOOL IsEscapeSupported(PDEVHEADER* pdev, SURFOBJ* pso, JobFinishState* st, ULONG escape);
// The answer to QUERYESCSUPPORT for an escape on a recording PDEV.
BOOL jfQueryEscSupport(PDEVHEADER* pdev, SURFOBJ* pso, JobFinishState* st, ULONG escape);
// Records an escape for the player; before the document header it joins the header's escape
// block. FALSE with the sticky error set when it cannot be recorded.
BOOL WriteEscapeRecord(PDEVHEADER* pdev, JobFinishState* st, WORD escape, const void* data, DWORD size);
// The queue as the document header's escape block ({WORD escape, DWORD size, data} each, in the
// order they came); 0 or the sticky error. The queue stays until FreeQueuedEscapes.
DWORD WriteQueuedEscapes(PDEVHEADER* pdev, JobFinishState* st);
void FreeQueuedEscapes(JobFinishState* st);
// Stores (15221, 15223, 15225, 15228) or reads (15220, 15222, 15224, 15227) a name of the job.
DWORD SetJobString(JobFinishState* st, ULONG escape, DWORD size, const void* data);
DWORD GetJobString(JobFinishState* st, ULONG escape, DWORD size, void* buffer);

// Starts the document when it has not started (with `forced`, for data that comes before the
// first page) and begins a page.
BOOL BeginJournalPage(PDEVHEADER* pdev, BOOL forced);

}  // namespace velq::finishing
