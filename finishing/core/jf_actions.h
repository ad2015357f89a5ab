// The job-finishing core's interpreter of the model's page action lists: the subset of the action
// format that has a meaning without output of its own (return, end, if, add-on actions and the
// model's write callback). Other opcodes are ignored.
#pragma once

#include "model/action_list_format.h"
#include "model/devmode.h"
#include "platform/base/types.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::finishing {

// The depth of the return stack: a list nested deeper stops the run.
#define JF_ACTION_RETURN_DEPTH 50

// Runs `list` (NULL: nothing) on a PDEV of the PostScript core with `dm` as the settings the
// conditions read (buffer A; buffer B is the PDEV's change-detection copy, the extra value its
// page count). FALSE when the run stopped because the lists were nested too deeply.
BOOL jfRunActionList(PDEVHEADER* pdev, const ACTIONENTRY* list, _CDEVMODE* dm);

}  // namespace velq::finishing
