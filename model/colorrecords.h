// The two platform colour records that live inside the private DEVMODE: the colour adjustment
// (setting 1031) and the device halftone record (setting 2006). They are stored formats, so their
// layouts are fixed here with the platform's field meanings; the GDI engine's own records of the
// same names have the same bytes.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

typedef LONG CDM_LDECI4;  // a fixed-point value with four decimals (10000 = 1.0)

typedef struct _CDM_COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} CDM_COLORADJUSTMENT;

typedef struct _CDM_CIECHROMA {
  CDM_LDECI4 x;
  CDM_LDECI4 y;
  CDM_LDECI4 Y;
} CDM_CIECHROMA;

typedef struct _CDM_COLORINFO {
  CDM_CIECHROMA Red;
  CDM_CIECHROMA Green;
  CDM_CIECHROMA Blue;
  CDM_CIECHROMA Cyan;
  CDM_CIECHROMA Magenta;
  CDM_CIECHROMA Yellow;
  CDM_CIECHROMA AlignmentWhite;
  CDM_LDECI4 RedGamma;
  CDM_LDECI4 GreenGamma;
  CDM_LDECI4 BlueGamma;
  CDM_LDECI4 MagentaInCyanDye;
  CDM_LDECI4 YellowInCyanDye;
  CDM_LDECI4 CyanInMagentaDye;
  CDM_LDECI4 YellowInMagentaDye;
  CDM_LDECI4 CyanInYellowDye;
  CDM_LDECI4 MagentaInYellowDye;
} CDM_COLORINFO;

typedef struct _CDM_DEVHTINFO {
  DWORD HTFlags;
  DWORD HTPatternSize;
  DWORD DevPelsDPI;
  CDM_COLORINFO ColorInfo;
} CDM_DEVHTINFO;

static_assert(sizeof(CDM_COLORADJUSTMENT) == 24 && alignof(CDM_COLORADJUSTMENT) == 2);
static_assert(offsetof(CDM_COLORADJUSTMENT, caContrast) == 16);
static_assert(sizeof(CDM_COLORINFO) == 120);
static_assert(offsetof(CDM_COLORINFO, RedGamma) == 84 && offsetof(CDM_COLORINFO, MagentaInCyanDye) == 96);
static_assert(sizeof(CDM_DEVHTINFO) == 132 && offsetof(CDM_DEVHTINFO, ColorInfo) == 12);
