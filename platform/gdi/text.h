// Fonts and text of the GDI client: font objects, their realisation in a DC through the font
// mapper, the text metrics and enumeration calls, and text output.
//
// Font objects (CreateFontIndirectW, CreateFontW) keep their LOGFONTW as given; lfFaceName is read
// up to its 32 characters whether or not it ends inside them. Heights and widths beyond
// +-0x7FFFFFF fail with ERROR_INVALID_PARAMETER. GetObjectW answers the LOGFONTW.
//
// The face is chosen when the font is selected into a DC, by the font mapper (font_mapper.cpp
// holds its penalty table) over the DC's device fonts (printer DCs: the driver's DEVINFO cFonts,
// described by DrvQueryFont and DrvQueryFontTree) and the font registry's faces, hidden run-time
// faces included. A selection that finds no face fails (NULL) and selects nothing. The realisation
// belongs to the DC and its PDEV: after ResetDCW, or when the mapping changes, it is made again on
// the next use.
//
// Heights: lfHeight < 0 is the em, > 0 the cell (ascent plus descent), 0 a cell of 12 points at
// the device's LOGPIXELSY; logical units. GM_COMPATIBLE: the em goes through the page scale, the
// escapement turns the baseline and the glyphs, and the glyphs stay upright whatever way the
// mapping turns y. GM_ADVANCED: the font's scale, escapement (the baseline) and orientation (the
// glyphs) go through the world and page transforms together.
//
// Text output (ExtTextOutW, TextOutW) on printer DCs is one DrvTextOut: glyph handles are TrueType
// glyph indexes from the cmap (glyph 0 for a character the face lacks), or a device font's handles
// through its glyph set (a character it lacks takes the default character, else it is left out);
// positions in device pixels; the text colour as pboFore; the
// background (ETO_OPAQUE's rectangle, or the text's box under OPAQUE background mode) as
// prclOpaque and pboOpaque; underline and strike-out as prclExtra rectangles ended by an all-zero
// one; the mix and the clip as for paths. An opaque rectangle without text is a DrvBitBlt
// PATCOPY of a solid brush in the background colour. Strings of more than kMaxTextChars
// characters fail with ERROR_INVALID_PARAMETER; glyph indexes past the font are left out.
#pragma once

#include "platform/engine/logfont.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/gdi_objects.h"

VELQ_DECLARE_HANDLE(HFONT);

#define OBJ_FONT 6

// Stock fonts.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Weights.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

// Output precisions.
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8

// Clip precisions.
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define CLIP_LH_ANGLES 0x10
#define CLIP_TT_ALWAYS 0x20
#define CLIP_EMBEDDED 0x80

// Qualities.
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2

// tmPitchAndFamily: TMPF_FIXED_PITCH set means a variable pitch.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// ExtTextOutW options.
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u
#define ETO_GLYPH_INDEX 0x0010u

// NEWTEXTMETRICW ntmFlags.
#define NTM_REGULAR 0x00000040u
#define NTM_BOLD 0x00000020u
#define NTM_ITALIC 0x00000001u

// The longest string of one text call.
constexpr UINT kMaxTextChars = 65536;

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;

typedef struct tagNEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICW, *PNEWTEXTMETRICW;

typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE;

typedef struct tagNEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;

#define LF_FULLFACESIZE 64

typedef struct tagENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
} ENUMLOGFONTW, *LPENUMLOGFONTW;

typedef struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;

// The callback of the enumerations: the LOGFONTW leads an ENUMLOGFONTW (EnumFontFamiliesW) or an
// ENUMLOGFONTEXW (EnumFontFamiliesExW), the TEXTMETRICW a NEWTEXTMETRICW or NEWTEXTMETRICEXW;
// FontType DEVICE_FONTTYPE or TRUETYPE_FONTTYPE. An answer of 0 stops the enumeration.
typedef int (*FONTENUMPROCW)(const LOGFONTW* lplf, const TEXTMETRICW* lptm, DWORD FontType, LPARAM lParam);

PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* lplf);
PLATFORM_API HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                               DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                               DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                               LPCWSTR pszFaceName);

// The metrics of the DC's font in logical units.
PLATFORM_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// The family name of the realised face into lpName (c characters with the end; longer names are
// cut); with lpName NULL, the length with the end. 0 on failure.
PLATFORM_API int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
// The advance of the string (with the character extra) and the font's height, logical units.
PLATFORM_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);

// Printer DCs list their device fonts, then the TrueType faces; hidden faces never. lpFaceName
// NULL: one entry per family; a name: every face of that family. Answer: the callback's last
// answer, 1 when it was not called, 0 on failure.
PLATFORM_API int EnumFontsW(HDC hdc, LPCWSTR lpFaceName, FONTENUMPROCW lpProc, LPARAM lParam);
PLATFORM_API int EnumFontFamiliesW(HDC hdc, LPCWSTR lpszFamily, FONTENUMPROCW lpProc, LPARAM lParam);
// lfCharSet DEFAULT_CHARSET: an entry per family (or face) and character set; another set: the
// faces that cover it. lfFaceName empty: every family, else the faces of that family.
PLATFORM_API int EnumFontFamiliesExW(HDC hdc, const LOGFONTW* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                     DWORD dwFlags);

// x, y: the reference point (ignored with TA_UPDATECP). lprc: the rectangle of ETO_OPAQUE and
// ETO_CLIPPED. lpDx: the advance of every character, logical units.
PLATFORM_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCWSTR lpString, UINT c,
                              const INT* lpDx);
PLATFORM_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
