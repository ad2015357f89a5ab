// The model defaults: `DocStickyInitial` (the default public DEVMODE and document part) and
// `PrtStickyInitial` (the default printer-sticky part), as one initial image of the layout whose
// state part is zero. These are the raw initial bytes; the default DEVMODE of a control block is
// built from them (dmPaperSize, sizes, names and the state part are set then).
#pragma once

#include "model/devmode.h"

// The initial image of this build's layout.
extern const _CDEVMODE kInitialDevmode;

// Bytes 0 .. iOffsetPS - 1 of the initial image, and its printer-sticky part.
extern const BYTE* const DocStickyInitial;
extern const BYTE* const PrtStickyInitial;
