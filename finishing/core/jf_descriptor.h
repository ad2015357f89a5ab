// The job-finishing core's reading of a model's descriptor: the descriptor of a block, its
// conditions (through the PostScript core's evaluator), its option references and maps with
// every index bounded by the map's length, and the helpers the page and document writers use.
#pragma once

#include "model/jobfinish.h"
#include "model/mcb.h"
#include "platform/base/types.h"

namespace velq::finishing {

// The block's descriptor when it has one of this build's version and size, else NULL.
const JFDATA* JfDescriptor(const _MCB* mcb);

// A NULL condition is false; otherwise slot 29 of the block's lpPDLFuncTable decides on
// (block, condition, dm, no second buffer, 0). Without that slot nothing holds.
BOOL EvalJfCondition(const _MCB* mcb, DEPPROGRAM condition, _CDEVMODE* dm);

// The value an option reference names in dm (part offsets from the block); 0 for no reference.
INT JfValue(const _MCB* mcb, const _CDEVMODE* dm, VALUEREF ref);
// The stored value of a setting, located through the block's pfnModelGetOffsetUICB.
INT JfSetting(const _MCB* mcb, const _CDEVMODE* dm, INT settingId);

// The entry of a map for an option value: false without a map or for a value outside it.
bool JfMapValue(const JFMAP& map, INT index, DWORD* value);

// The page-start (2) or page-end (3) action list; NULL for other numbers.
const ACTIONENTRY* GetJfActionList(const _MCB* mcb, INT which);

// Booklet paper for a page whose DEVMODE has *paper and *orientation: a matching entry of the
// descriptor's booklet-paper list replaces both (TRUE); without one, with `swap` (the record's
// JFREC_LAYOUT flag) an orientation of 1 or 2 is swapped (TRUE); otherwise FALSE, nothing changes.
BOOL BookletPaper(const _MCB* mcb, BOOL swap, SHORT* paper, SHORT* orientation);

// The paper of a page of layout type 2 or 7: entry `index` of the model's paper table, the index
// being the value of vrLayoutPaper, else for type 2 the DEVMODE's iMultiPaperInd, else 0. An index
// outside the table keeps the page's own paper (dmPaperSize).
SHORT LayoutPaper(const _MCB* mcb, const _CDEVMODE* dm, WORD layoutType);

// The document header's hide-player flag: the descriptor's hide-player condition.
BOOL HidePlayer(const _MCB* mcb, _CDEVMODE* dm);

}  // namespace velq::finishing
