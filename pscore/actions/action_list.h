// The action-list interpreter of the PostScript core, its built-in snippets and the
// error-tolerant wrapper.
//
// A run starts by taking the guard switch (fDSC) and the encapsulation state (EPS or overlay
// output) from the settings. Sub-lists nest at most kActionReturnDepth deep: a call beyond that
// stops the whole run. Locations (selector and byte offset) are read only inside their buffer:
// the PDEV's fixed part, or the settings image, whose printer-sticky and state parts are found from
// the control block's offsets. A text read at a location stops at the end of its field.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"
#include "model/action_list_format.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::pscore {

struct PDEV;

constexpr INT kActionReturnDepth = 16;

extern const char kGuardOpen[];   // "/DSC cdd def { "
extern const char kGuardClose[];  // "}stopped { cdd DSC lt { QVZ_PS_97 begin }\n{1 1 cdd DSC sub {pop end } for } ifelse } if \n"

// Interprets a list on a settings image (buffer A; normally the job copy) with a page geometry
// (handed through to the framed-record opcode). FALSE when the run was stopped because its
// sub-lists nested too deep.
BOOL RunActionList(PDEV* pdev, const ACTIONENTRY* list, _CDEVMODE* bufferA, const PAPERGEOMETRY* geometry);

// Opcode 5 and the chosen entry of opcode 6: a PostScript resource, a hex text or a plain text
// (inside the wrapper as its flags ask while the guard is on). Nothing for a text marked
// ACTIONTEXT_NOT_ENCAPSULATED while the job is encapsulated.
void WriteActionText(PDEV* pdev, const ACTIONTEXT* text);
// Opcode 3: built-in snippet number text->dwLength (0-19).
void RunBuiltInSnippet(PDEV* pdev, const ACTIONTEXT* text);

void OpenGuard(PDEV* pdev);
void CloseGuard(PDEV* pdev);

// Forgets what the printer holds: the graphics state, the downloaded fonts, the procedure flags
// and the procset bits; what follows is written as on a fresh page.
void ForgetGraphicsState(PDEV* pdev);

// Whether the output is encapsulated: EPS output (iOutputDestination 2) or an overlay (iMacroMode 1).
BOOL IsEncapsulatedOutput(const PDEV* pdev);

}  // namespace velq::pscore
