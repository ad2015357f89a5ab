// The parameters of the DCT (JPEG) compressor, given to PushFilter with kFilterDct.
#pragma once

#include "platform/base/types.h"

namespace velq::pscore {

struct DctParams {
  INT width;      // pixels per row
  INT height;     // rows
  BOOL colour;    // TRUE: three components (RGB), FALSE: one (grey)
  INT quality;    // 0-100 as libjpeg takes it
  BOOL fastDct;   // the fast integer DCT, else the accurate one
  INT smoothing;  // libjpeg's smoothing factor, 0-100
  // Colour rows arrive blue first (blue, green, red); libjpeg takes them as they are and makes
  // the same stream as from the exchanged rows.
  BOOL blueFirst = FALSE;
};

}  // namespace velq::pscore
