// The family-A action lists: what the PostScript core writes for the model around the drawing.
// The PJL job header, the DSC header and setup, the page and logical-page framing, and the device
// setup commands of each option (paper source, page size, duplex, resolution).
//
// Event lists end with ACTION_END; the device-setup groups, which the core runs as sub-lists,
// end with ACTION_RETURN. The model record and the PostScript record point here.
#pragma once

#include <cstddef>

#include "model/action_list_format.h"

// Through the model record (model data 11-15).
extern const ACTIONENTRY ActStartDoc[];
extern const ACTIONENTRY ActEndDoc[];
extern const ACTIONENTRY ActAbortDoc[];  // empty
extern const ACTIONENTRY ActStartPage[];
extern const ACTIONENTRY ActEndPage[];

// Through the PostScript record.
extern const ACTIONENTRY ActJCLProlog[];        // the PJL job header
extern const ACTIONENTRY ActPrologPPD[];        // group 0, empty
extern const ACTIONENTRY ActStartDocPPD[];      // group 1
extern const ACTIONENTRY ActStartPagePPD[];     // group 2
extern const ACTIONENTRY ActEndPagePPD[];       // group 3, empty
extern const ACTIONENTRY ActEndDocPPD[];        // group 4, empty
extern const ACTIONENTRY ActAbortDocPPD[];      // group 5, empty
extern const ACTIONENTRY ActStartLogicalPage[];
extern const ACTIONENTRY ActEndLogicalPage[];
// pdl_Reset, pdl_JCLStart and pdl_JCLtoPS: lists that hold nothing but their end. (The job-end
// text pdl_PStoJCL is a text, empty: the job end writes nothing of its own.)
extern const ACTIONENTRY ActPdlEmpty[];

namespace velq::model {

struct ProgramInfo;

// The condition programs the action lists use, for the model-data lint.
const ProgramInfo* ActionListPrograms(size_t* count);

}  // namespace velq::model
