// The enable protocol between the engine and a graphics driver: the driver's function table
// (DRVENABLEDATA of {INDEX_Drv number, function} pairs) and the device's answers (GDIINFO, DEVINFO).
#pragma once

#include "platform/base/devmode.h"
#include "platform/engine/ddi_types.h"
#include "platform/engine/logfont.h"

// Interface versions: the engine passes its own to DrvEnableDriver, the driver answers with the
// version it was written for.
#define DDI_DRIVER_VERSION_NT4 0x00020000u
#define DDI_DRIVER_VERSION_SP3 0x00020003u
#define DDI_DRIVER_VERSION_NT5 0x00030000u
#define DDI_DRIVER_VERSION_NT5_01 0x00030100u

// DrvQueryDriverInfo modes.
#define DRVQUERY_USERMODE 1u

typedef struct _DRVFN {
  ULONG iFunc;  // INDEX_Drv number
  PFN pfn;
} DRVFN, *PDRVFN;

typedef struct tagDRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;         // pairs in pdrvfn
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

// Function numbers of the driver interface.
#define INDEX_DrvEnablePDEV 0u
#define INDEX_DrvCompletePDEV 1u
#define INDEX_DrvDisablePDEV 2u
#define INDEX_DrvEnableSurface 3u
#define INDEX_DrvDisableSurface 4u
#define INDEX_DrvAssertMode 5u
#define INDEX_DrvOffset 6u
#define INDEX_DrvResetPDEV 7u
#define INDEX_DrvDisableDriver 8u
#define INDEX_DrvCreateDeviceBitmap 10u
#define INDEX_DrvDeleteDeviceBitmap 11u
#define INDEX_DrvRealizeBrush 12u
#define INDEX_DrvDitherColor 13u
#define INDEX_DrvStrokePath 14u
#define INDEX_DrvFillPath 15u
#define INDEX_DrvStrokeAndFillPath 16u
#define INDEX_DrvPaint 17u
#define INDEX_DrvBitBlt 18u
#define INDEX_DrvCopyBits 19u
#define INDEX_DrvStretchBlt 20u
#define INDEX_DrvSetPalette 22u
#define INDEX_DrvTextOut 23u
#define INDEX_DrvEscape 24u
#define INDEX_DrvDrawEscape 25u
#define INDEX_DrvQueryFont 26u
#define INDEX_DrvQueryFontTree 27u
#define INDEX_DrvQueryFontData 28u
#define INDEX_DrvSetPointerShape 29u
#define INDEX_DrvMovePointer 30u
#define INDEX_DrvLineTo 31u
#define INDEX_DrvSendPage 32u
#define INDEX_DrvStartPage 33u
#define INDEX_DrvEndDoc 34u
#define INDEX_DrvStartDoc 35u
#define INDEX_DrvGetGlyphMode 37u
#define INDEX_DrvSynchronize 38u
#define INDEX_DrvSaveScreenBits 40u
#define INDEX_DrvGetModes 41u
#define INDEX_DrvFree 42u
#define INDEX_DrvDestroyFont 43u
#define INDEX_DrvQueryFontCaps 44u
#define INDEX_DrvLoadFontFile 45u
#define INDEX_DrvUnloadFontFile 46u
#define INDEX_DrvFontManagement 47u
#define INDEX_DrvQueryTrueTypeTable 48u
#define INDEX_DrvQueryTrueTypeOutline 49u
#define INDEX_DrvGetTrueTypeFile 50u
#define INDEX_DrvQueryFontFile 51u
#define INDEX_DrvMovePanning 52u
#define INDEX_DrvQueryAdvanceWidths 53u
#define INDEX_DrvSetPixelFormat 54u
#define INDEX_DrvDescribePixelFormat 55u
#define INDEX_DrvSwapBuffers 56u
#define INDEX_DrvStartBanding 57u
#define INDEX_DrvNextBand 58u
#define INDEX_DrvGetDirectDrawInfo 59u
#define INDEX_DrvEnableDirectDraw 60u
#define INDEX_DrvDisableDirectDraw 61u
#define INDEX_DrvQuerySpoolType 62u
#define INDEX_DrvIcmCreateColorTransform 64u
#define INDEX_DrvIcmDeleteColorTransform 65u
#define INDEX_DrvIcmCheckBitmapBits 66u
#define INDEX_DrvIcmSetDeviceGammaRamp 67u
#define INDEX_DrvGradientFill 68u
#define INDEX_DrvStretchBltROP 69u
#define INDEX_DrvPlgBlt 70u
#define INDEX_DrvAlphaBlend 71u
#define INDEX_DrvSynthesizeFont 72u
#define INDEX_DrvGetSynthesizedFontFiles 73u
#define INDEX_DrvTransparentBlt 74u
#define INDEX_DrvQueryPerBandInfo 75u
#define INDEX_DrvQueryDeviceSupport 76u
#define INDEX_DrvDeriveSurface 85u
#define INDEX_DrvQueryGlyphAttrs 86u
#define INDEX_DrvNotify 87u
#define INDEX_DrvSynchronizeSurface 88u
#define INDEX_LAST 89u

// The device's capabilities, filled by DrvEnablePDEV (the caller passes its size; a driver fills
// at most that many bytes). Sizes are compared with sizeof(GDIINFO) and sizeof(DEVINFO), never with
// the byte counts of the records' 32-bit forms (304 and 300).
typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;

// The device's drawing and font defaults, filled by DrvEnablePDEV.
typedef struct tagDEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;  // BMF_*
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;


// flGraphicsCaps of DEVINFO: what the device draws itself.
#define GCAPS_BEZIERS 0x00000001u
#define GCAPS_GEOMETRICWIDE 0x00000002u
#define GCAPS_ALTERNATEFILL 0x00000004u
#define GCAPS_WINDINGFILL 0x00000008u
#define GCAPS_HALFTONE 0x00000010u
#define GCAPS_COLOR_DITHER 0x00000020u
#define GCAPS_HORIZSTRIKE 0x00000040u
#define GCAPS_VERTSTRIKE 0x00000080u
#define GCAPS_OPAQUERECT 0x00000100u
#define GCAPS_VECTORFONT 0x00000200u
#define GCAPS_MONO_DITHER 0x00000400u
#define GCAPS_ASYNCCHANGE 0x00000800u
#define GCAPS_ASYNCMOVE 0x00001000u
#define GCAPS_DONTJOURNAL 0x00002000u
#define GCAPS_DIRECTDRAW 0x00004000u
#define GCAPS_ARBRUSHOPAQUE 0x00008000u
#define GCAPS_PANNING 0x00010000u
#define GCAPS_HIGHRESTEXT 0x00040000u
#define GCAPS_PALMANAGED 0x00080000u
