/*
 * Maps a record's type byte to its name in the journal's table, with the three destroy types
 * sharing one name. The views refer to string literals, so they stay valid for the whole program.
 */
#include "finishing/journal/format.h"

namespace velq::journal {

std::string_view RecordName(unsigned type) {
  switch (type) {
    case JR_DEBUG: return "JR_DEBUG";
    case JR_DOCHEAD: return "JR_DOCHEAD";
    case JR_RESETDEV: return "JR_RESETDEV";
    case JR_PAGESTART: return "JR_PAGESTART";
    case JR_JOBFINISH: return "JR_JOBFINISH";
    case JR_ENDPAGE: return "JR_ENDPAGE";
    case JR_DFONT: return "JR_DFONT";
    case JR_FONT: return "JR_FONT";
    case 12: case 13: case 14: return "JR_DESTROYOBJECT";
    case JR_CREATEBRUSH: return "JR_CREATEBRUSH";
    case JR_COSMETICPEN: return "JR_COSMETICPEN";
    case JR_GEOMETRICPEN: return "JR_GEOMETRICPEN";
    case JR_EXTTEXTOUT: return "JR_EXTTEXTOUT";
    case JR_STRETCHDIB: return "JR_STRETCHDIB";
    case JR_DIBPALETTE: return "JR_DIBPALETTE";
    case JR_STROKEANDFILL: return "JR_STROKEANDFILL";
    case JR_EMBEDDEDFONT: return "JR_EMBEDDEDFONT";
    case JR_PAGEESCAPE: return "JR_PAGEESCAPE";
    case JR_ESCAPE: return "JR_ESCAPE";
    case JR_WRITEDEV: return "JR_WRITEDEV";
    // IsKnownRecord tests for this empty view, so a type added to the enum but not to this switch
    // counts as unknown.
    default: return {};
  }
}

}  // namespace velq::journal
