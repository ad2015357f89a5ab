// The font objects of the driver interface: the metrics record of a face (IFIMETRICS), the font
// object of one realisation (FONTOBJ), the string object of a text call (STROBJ) with its glyph
// positions, the glyph data the engine hands out, and the small stored records of device fonts.
// IFIMETRICS, EXTTEXTMETRIC, FD_KERNINGPAIR and FD_DEVICEMETRICS travel as bytes (device-font
// records, font resources, descriptor blocks): their layouts are fixed.
#pragma once

#include <cstddef>

#include "platform/engine/ddi_objects.h"
#include "platform/engine/ddi_types.h"

typedef SHORT FWORD;     // a distance in font units
typedef LONG PTRDIFF32;  // an offset from the start of the record that holds it

// PANOSE classification (10 bytes, as the OS/2 table stores it).
typedef struct _PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
} PANOSE;

// The metrics of a face. The dpwsz* fields are offsets from the record's start to NUL-terminated
// UTF-16 strings inside the cjThis bytes; rclFontBox is in font units with y up.
typedef struct _IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF32 dpwszFamilyName;
  PTRDIFF32 dpwszStyleName;
  PTRDIFF32 dpwszFaceName;
  PTRDIFF32 dpwszUniqueName;
  PTRDIFF32 dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;  // tenths of a degree, counter-clockwise from the vertical
  LONG lCharBias;
  PTRDIFF32 dpCharSets;  // the character sets the face covers, ended by DEFAULT_CHARSET
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;  // pitch in bits 0-1 (1 fixed, 2 variable), family in the high nibble
  USHORT usWinWeight;
  ULONG flInfo;        // FM_INFO_*
  USHORT fsSelection;  // FM_SEL_*
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  BYTE ajReserved[2];
} IFIMETRICS, *PIFIMETRICS;

static_assert(offsetof(IFIMETRICS, cjThis) == 0 && offsetof(IFIMETRICS, cjIfiExtra) == 4);
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8 && offsetof(IFIMETRICS, dpwszStyleName) == 12);
static_assert(offsetof(IFIMETRICS, dpwszFaceName) == 16 && offsetof(IFIMETRICS, dpwszUniqueName) == 20);
static_assert(offsetof(IFIMETRICS, dpFontSim) == 24 && offsetof(IFIMETRICS, lEmbedId) == 28);
static_assert(offsetof(IFIMETRICS, lItalicAngle) == 32 && offsetof(IFIMETRICS, lCharBias) == 36);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 40 && offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, jWinPitchAndFamily) == 45 && offsetof(IFIMETRICS, usWinWeight) == 46);
static_assert(offsetof(IFIMETRICS, flInfo) == 48 && offsetof(IFIMETRICS, fsSelection) == 52);
static_assert(offsetof(IFIMETRICS, fsType) == 54 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, fwdLowestPPEm) == 58 && offsetof(IFIMETRICS, fwdWinAscender) == 60);
static_assert(offsetof(IFIMETRICS, fwdWinDescender) == 62 && offsetof(IFIMETRICS, fwdMacAscender) == 64);
static_assert(offsetof(IFIMETRICS, fwdMacDescender) == 66 && offsetof(IFIMETRICS, fwdMacLineGap) == 68);
static_assert(offsetof(IFIMETRICS, fwdTypoAscender) == 70 && offsetof(IFIMETRICS, fwdTypoDescender) == 72);
static_assert(offsetof(IFIMETRICS, fwdTypoLineGap) == 74 && offsetof(IFIMETRICS, fwdAveCharWidth) == 76);
static_assert(offsetof(IFIMETRICS, fwdMaxCharInc) == 78 && offsetof(IFIMETRICS, fwdCapHeight) == 80);
static_assert(offsetof(IFIMETRICS, fwdXHeight) == 82 && offsetof(IFIMETRICS, fwdSubscriptXSize) == 84);
static_assert(offsetof(IFIMETRICS, fwdSubscriptYSize) == 86 && offsetof(IFIMETRICS, fwdSubscriptXOffset) == 88);
static_assert(offsetof(IFIMETRICS, fwdSubscriptYOffset) == 90 && offsetof(IFIMETRICS, fwdSuperscriptXSize) == 92);
static_assert(offsetof(IFIMETRICS, fwdSuperscriptYSize) == 94 && offsetof(IFIMETRICS, fwdSuperscriptXOffset) == 96);
static_assert(offsetof(IFIMETRICS, fwdSuperscriptYOffset) == 98 && offsetof(IFIMETRICS, fwdUnderscoreSize) == 100);
static_assert(offsetof(IFIMETRICS, fwdUnderscorePosition) == 102 && offsetof(IFIMETRICS, fwdStrikeoutSize) == 104);
static_assert(offsetof(IFIMETRICS, fwdStrikeoutPosition) == 106 && offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, chLastChar) == 109 && offsetof(IFIMETRICS, chDefaultChar) == 110);
static_assert(offsetof(IFIMETRICS, chBreakChar) == 111 && offsetof(IFIMETRICS, wcFirstChar) == 112);
static_assert(offsetof(IFIMETRICS, wcLastChar) == 114 && offsetof(IFIMETRICS, wcDefaultChar) == 116);
static_assert(offsetof(IFIMETRICS, wcBreakChar) == 118 && offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, ptlAspect) == 128 && offsetof(IFIMETRICS, ptlCaret) == 136);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144 && offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, cKerningPairs) == 164 && offsetof(IFIMETRICS, ulPanoseCulture) == 168);
static_assert(offsetof(IFIMETRICS, panose) == 172 && sizeof(PANOSE) == 10 && sizeof(IFIMETRICS) == 184);

// flInfo.
#define FM_INFO_TECH_TRUETYPE 0x00000001u
#define FM_INFO_TECH_BITMAP 0x00000002u
#define FM_INFO_TECH_STROKE 0x00000004u
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008u
#define FM_INFO_ARB_XFORMS 0x00000010u
#define FM_INFO_1BPP 0x00000020u
#define FM_INFO_INTEGER_WIDTH 0x00000800u
#define FM_INFO_CONSTANT_WIDTH 0x00001000u
#define FM_INFO_RETURNS_OUTLINES 0x00008000u
#define FM_INFO_RETURNS_STROKES 0x00010000u
#define FM_INFO_RETURNS_BITMAPS 0x00020000u
#define FM_INFO_RIGHT_HANDED 0x00080000u
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000u
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000u

// fsSelection (the same bits as the OS/2 table's).
#define FM_SEL_ITALIC 0x0001u
#define FM_SEL_UNDERSCORE 0x0002u
#define FM_SEL_NEGATIVE 0x0004u
#define FM_SEL_OUTLINED 0x0008u
#define FM_SEL_STRIKEOUT 0x0010u
#define FM_SEL_BOLD 0x0020u
#define FM_SEL_REGULAR 0x0040u

#define FM_PANOSE_CULTURE_LATIN 0u

// Character sets, pitches and families.
#ifndef ANSI_CHARSET
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255
#endif
#ifndef FIXED_PITCH
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#endif

// Extended text metrics of a device font (52 bytes).
typedef struct _EXTTEXTMETRIC {
  SHORT emSize;
  SHORT emPointSize;
  SHORT emOrientation;
  SHORT emMasterHeight;
  SHORT emMinScale;
  SHORT emMaxScale;
  SHORT emMasterUnits;
  SHORT emCapHeight;
  SHORT emXHeight;
  SHORT emLowerCaseAscent;
  SHORT emLowerCaseDescent;
  SHORT emSlant;
  SHORT emSuperScript;
  SHORT emSubScript;
  SHORT emSuperScriptSize;
  SHORT emSubScriptSize;
  SHORT emUnderlineOffset;
  SHORT emUnderlineWidth;
  SHORT emDoubleUpperUnderlineOffset;
  SHORT emDoubleLowerUnderlineOffset;
  SHORT emDoubleUpperUnderlineWidth;
  SHORT emDoubleLowerUnderlineWidth;
  SHORT emStrikeOutOffset;
  SHORT emStrikeOutWidth;
  WORD emKernPairs;
  WORD emKernTracks;
} EXTTEXTMETRIC, *PEXTTEXTMETRIC;

static_assert(sizeof(EXTTEXTMETRIC) == 52 && offsetof(EXTTEXTMETRIC, emKernPairs) == 48);

// A kerning pair in the stored form of device-font records (8 bytes).
typedef struct _FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
  WORD wReserved;
} FD_KERNINGPAIR, *PFD_KERNINGPAIR;

static_assert(sizeof(FD_KERNINGPAIR) == 8 && offsetof(FD_KERNINGPAIR, fwdKern) == 4);

// A 2x2 float transform.
typedef struct _FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
} FD_XFORM, *PFD_XFORM;

// The device metrics of a realised font (QFD_MAXEXTENTS, 124 bytes).
typedef struct _FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
} FD_DEVICEMETRICS, *PFD_DEVICEMETRICS;

static_assert(offsetof(FD_DEVICEMETRICS, pteBase) == 4 && offsetof(FD_DEVICEMETRICS, pteSide) == 12);
static_assert(offsetof(FD_DEVICEMETRICS, lD) == 20 && offsetof(FD_DEVICEMETRICS, fxMaxAscender) == 24);
static_assert(offsetof(FD_DEVICEMETRICS, ptlUnderline1) == 32 && offsetof(FD_DEVICEMETRICS, ptlStrikeOut) == 40);
static_assert(offsetof(FD_DEVICEMETRICS, ptlULThickness) == 48 && offsetof(FD_DEVICEMETRICS, ptlSOThickness) == 56);
static_assert(offsetof(FD_DEVICEMETRICS, cxMax) == 64 && offsetof(FD_DEVICEMETRICS, cjGlyphMax) == 72);
static_assert(offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76 && offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92);
static_assert(offsetof(FD_DEVICEMETRICS, lMinA) == 108 && sizeof(FD_DEVICEMETRICS) == 124);

// A 32.32 fixed-point value: HighPart the integer part, LowPart the fraction.
typedef struct _FIX3232 {
  ULONG LowPart;
  LONG HighPart;
} FIX3232;

typedef struct _POINTQF {
  FIX3232 x;
  FIX3232 y;
} POINTQF, *PPOINTQF;

// A 1-bit glyph bitmap: rows of (cx + 7) / 8 bytes from the top, set bits are ink. ptlOrigin is
// the top left corner's offset from the glyph's origin, in device pixels (y down).
typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
} GLYPHBITS;

typedef union _GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
} GLYPHDEF;

// Where a glyph of a string goes: its handle, its bitmap, its origin on the device.
typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;

// One glyph of FONTOBJ_cGetGlyphs. Distances in 28.4 device units: fxD the advance, fxA the ink's
// start and fxAB its end along the baseline; fxInkTop and fxInkBottom the ink's extent along the
// ascent direction (bottom negative below the baseline). rclInk is the ink box in device pixels
// relative to the origin (y down); ptqD the advance vector.
typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
} GLYPHDATA, *PGLYPHDATA;

// The font of one realisation.
typedef struct _FONTOBJ {
  ULONG iUniq;        // unique per realisation, never reused in the process
  ULONG iFace;        // a device font's number in its driver; 1 for an engine font
  ULONG cxMax;        // the widest glyph in device pixels
  FLONG flFontType;   // *_FONTTYPE and FO_* bits
  ULONG_PTR iTTUniq;  // shared by every realisation of one face of one file
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;  // the driver's
  PVOID pvProducer;  // the engine's
} FONTOBJ, *PFONTOBJ;

#define RASTER_FONTTYPE 0x0001u
#define DEVICE_FONTTYPE 0x0002u
#define TRUETYPE_FONTTYPE 0x0004u
#define FO_TYPE_RASTER RASTER_FONTTYPE
#define FO_TYPE_DEVICE DEVICE_FONTTYPE
#define FO_TYPE_TRUETYPE TRUETYPE_FONTTYPE
#define FO_SIM_BOLD 0x00002000u
#define FO_SIM_ITALIC 0x00004000u

// FONTOBJ_cGetGlyphs modes.
#define FO_GLYPHBITS 1u
#define FO_PATHOBJ 2u

// The string of a text call. pgp holds every glyph position when the string fits one batch;
// otherwise it is NULL and STROBJ_bEnum hands the positions out in batches.
typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;  // SO_*
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;

#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001u
#define SO_HORIZONTAL 0x00000002u
#define SO_VERTICAL 0x00000004u
#define SO_REVERSED 0x00000008u
#define SO_GLYPHINDEX_TEXTOUT 0x00000100u

// Font services. FONTOBJ_cGetGlyphs serves one glyph per call: *ppvGlyph receives a GLYPHDATA
// whose glyph (a PATHOBJ in device space for FO_PATHOBJ, a GLYPHBITS for FO_GLYPHBITS) stays
// valid until the next call on the FONTOBJ. Failures answer 0 or NULL and set the last error.
PLATFORM_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
// The transform from notional space (font units, y in the device's direction) to the device.
PLATFORM_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// The glyph handles (TrueType glyph indexes for engine fonts) into phg; with phg NULL, their number.
PLATFORM_API ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
PLATFORM_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// The whole TrueType file (a whole collection) and its size; NULL for a device font.
PLATFORM_API PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// The glyph set of a device font (the driver's own).
PLATFORM_API FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* pfo);

PLATFORM_API void STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of positions: TRUE while more batches follow; *pc is 0 after the last.
PLATFORM_API BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
// The code page of the text: 0 for the text of the wide calls.
PLATFORM_API DWORD STROBJ_dwGetCodePage(STROBJ* pstro);
