// Resolving field references: setting id -> VALUEREF (`ModelGetOffsetUICB`) and VALUEREF -> the
// field in a `_CDEVMODE` (`GetDevmodeEntry`).
#pragma once

#include "model/devmode.h"
#include "model/fieldtable.h"
#include "platform/base/types.h"

struct _MCB;

// The VALUEREF of a setting's field; 0 for an id that names no setting. Takes no control block:
// ids and references are the same for every model.
INT ModelGetOffsetUICB(INT settingId);

// The field that `ref` names in `dm`: part 1 adds the block's iOffsetPS, part 3 its iOffsetSS,
// parts 0 and 2 add nothing; a zero reference gives NULL. With a block the two offsets are
// remembered process-wide; without one the remembered offsets serve, and one still unknown (0)
// is reported on the debugger output ("ASSERT upmcbk 438" / "439") and taken as 0.
void* GetDevmodeEntry(const _MCB* mcb, _CDEVMODE* dm, VALUEREF ref);

namespace velq::model {
// The remembered offsets back to "unknown", for tests that start from a fresh process state.
void ResetRememberedOffsetsForTesting();
}  // namespace velq::model
