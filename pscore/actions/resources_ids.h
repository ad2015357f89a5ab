// Ids of the PostScript core's own PostScript resources (type 259, PSResource framing). Shared by
// the core's resource script and its code.
#pragma once

#define PSRES_PROCSET 1          // the main procset, dictionary QVZ_PS_97
#define PSRES_PROCSET_EPS 2      // the same for encapsulated output, dictionary QVZ_EPS_97
#define PSRES_UTILITIES 3        // utilities of the pattern fills (QVZ_WinNT_Utils)
#define PSRES_PATTERNS 4         // the pattern fills prf and pbf (QVZ_WinNT_Pattern)
#define PSRES_IMAGES 5           // the image procedures beginimage, doimg, imsk, endimage
#define PSRES_REENCODE 7         // reencode, MapCh and LATENC
#define PSRES_HATCH 8            // the hatch lines htxh, htxv, htxbd, htxfd
#define PSRES_SCREEN 9           // format (F, A, F, A in tenths): the screen with _QvzSpot
#define PSRES_TYPE42 10          // Check42, AddGlyf, AddChar and RedefineFont of Type 42 fonts
#define PSRES_COMPOSITE 11       // format (name, base fonts, name, base font 0): a Type 0 font
#define PSRES_TEXT_PATTERN 21    // mypattern, the pattern of pattern text
#define PSRES_SPOT_FIRST 50      // 50 + iSpotFunction: a spot function defining _QvzSpot
#define PSRES_SPOT_LAST 63
