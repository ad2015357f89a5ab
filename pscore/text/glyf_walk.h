// The walk of a glyph's TrueType data for the printer: the components of a composite glyph first,
// each once, then the glyph itself. The glyph data is outside input: a component past the font, a
// cycle, a chain deeper than the limit or a component record cut off by the glyph's end makes the
// glyph one that cannot be sent, and it is not tried again.
#pragma once

#include "platform/base/types.h"
#include "pscore/text/truetype_info.h"

namespace velq::pscore {

// Sends the data of one glyph (length bytes inside the info's copy of glyf, never empty); FALSE
// when it could not be sent.
typedef BOOL (*PFN_SENDGLYF)(void* context, DWORD glyph, const BYTE* data, DWORD length);

// The glyph and, first, the components it needs that the printer lacks, through send. The info's
// bit sets record the glyphs sent (an empty glyph counts as sent without a call) and those that
// cannot be; FALSE when the glyph cannot be sent. info must be parsed.
BOOL WalkGlyf(TrueTypeInfo* info, DWORD glyph, void* context, PFN_SENDGLYF send);

}  // namespace velq::pscore
