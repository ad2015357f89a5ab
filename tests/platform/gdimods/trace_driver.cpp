// A graphics DLL for the GDI client's tests: it records every call of the driver interface in the
// trace, writes a line of output per document step through the spooler handle it was given, and
// answers GDIINFO values that follow the DEVMODE's orientation.
//
// Script: "drv.enablepdev=fail", "drv.startdoc=fail:<error>", "drv.sendpage=fail:<error>",
// "drv.devmode=keep" (escapes 15002 and 15000 answer the size and the bytes of the DEVMODE the
// PDEV was enabled with, as a PostScript core answers with its settings copy),
// "drv.escapedata=1" (a line with each escape's input bytes after its call);
// "drv.fonts=<n>" (default 3) for DEVINFO's cFonts (the recorder describes fonts 1 to 3 only);
// "drv.hooks=<mask>" (default 0x4EB) for the surface's hooks and "drv.gcaps=<mask>" (default
// 0x211F) for DEVINFO's flGraphicsCaps; the drawing entries' keys are in trace_draw.cpp.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/engine/font_objects.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "tests/platform/gdimods/trace.h"
#include "tests/platform/gdimods/trace_draw.h"
#include "tests/platform/gdimods/trace_fonts.h"

// Implements a printer graphics driver whose calls leave a trace line, and whose document steps
// also print text. DrvEnableDriver hands the engine a table of callbacks; EnablePDEV then creates
// a TracePdev, whose address travels as the DHPDEV and comes back through each surface's dhpdev.
// EnableSurface needs that record and the HDEV stored in it, and DisableSurface must run before
// DisablePDEV frees it. Script keys are read at the time of each call, so a test can change an
// answer between calls.
#define GDIMOD_EXPORT extern "C" __attribute__((visibility("default")))

using gdimod::Script;
using gdimod::Trace;

namespace {

constexpr DWORD kMagic = 0x56445054u;  // "TPDV"

// The state behind one DHPDEV, created by EnablePDEV and deleted by DisablePDEV. The printer
// handle is borrowed from the caller and is not closed here. The magic lets PdevOf turn away a
// handle that points to some other structure.
struct TracePdev {
  DWORD magic = kMagic;
  int id = 0;
  HDEV hdev = nullptr;
  HANDLE hPrinter = nullptr;
  HSURF hsurf = nullptr;
  bool landscape = false;
  int pages = 0;
  // Holds the public part and the driver's extra bytes; it stays empty when EnablePDEV got no
  // DEVMODE.
  std::vector<unsigned char> devmode;  // the DEVMODE the PDEV was enabled with
};

// Incremented before use, so the first PDEV is 1 and 0 is free to mean none. An enable that the
// script makes fail uses up a number too.
int g_nextPdev = 0;

TracePdev* PdevOf(DHPDEV d) {
  // The magic is read through the pointer, so a non-null handle must point to readable memory.
  auto* p = reinterpret_cast<TracePdev*>(d);
  return p && p->magic == kMagic ? p : nullptr;
}
TracePdev* PdevOf(SURFOBJ* pso) { return pso ? PdevOf(pso->dhpdev) : nullptr; }
int IdOf(TracePdev* p) { return p ? p->id : 0; }

// A number of the script ("0x" for hex), or fallback when it has none.
ULONG ScriptMask(const char* key, ULONG fallback) {
  // Base 0 accepts decimal, hex and octal: "0x4EB" gives 1259 and "010" gives 8. The fallback
  // applies only to an empty value; text without digits gives 0.
  const std::string v = Script(key);
  return v.empty() ? fallback : static_cast<ULONG>(std::strtoul(v.c_str(), nullptr, 0));
}

// The printer name that the spooler handle names, or "-" when it no longer works.
std::string PrinterOf(HANDLE h) {
  DWORD needed = 0;
  // This call passes no buffer and only asks for the size. If the handle is dead, needed stays 0
  // and the answer is "-".
  GetPrinterW(h, 2, nullptr, 0, &needed);
  if (needed == 0) return "-";
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(h, 2, buf.data(), needed, &needed)) return "-";
  // pPrinterName points into buf, so the name has to become a string of its own before buf is
  // destroyed.
  return gdimod::Ascii(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pPrinterName);
}

// The error of a "fail:<error>" answer, or 0 when the script asks for no failure.
DWORD ScriptedFailure(const char* key) {
  // Only the prefix is tested. "fail:1223" gives 1223, read after the five characters of "fail:",
  // while a bare "fail" or "fail:" gives ERROR_INVALID_FUNCTION. "fail:0" counts as no failure,
  // because callers take 0 that way.
  const std::string v = Script(key);
  if (v.rfind("fail", 0) != 0) return 0;
  return v.size() > 5 ? static_cast<DWORD>(std::strtoul(v.c_str() + 5, nullptr, 10)) : ERROR_INVALID_FUNCTION;
}

// The result of WritePrinter becomes the result of the document step, so a spooler error reaches
// the caller of StartDoc, SendPage or EndDoc. The cast is needed because WritePrinter takes a
// non-const buffer.
BOOL Output(TracePdev* p, const std::string& text) {
  DWORD written = 0;
  return WritePrinter(p->hPrinter, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
}

DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                  ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
  const int id = ++g_nextPdev;
  // Traced before the scripted failure, so a refused enable is still recorded. The caps and
  // devinfo fields show 1 only when the caller's size equals this build's structure exactly.
  Trace("ddi EnablePDEV pdev=%d dm=%s device=%s printer=%s cPat=%u patterns=%d caps=%d devinfo=%d log=%s", id,
        gdimod::Tag(pdm).c_str(), gdimod::Ascii(pwszDeviceName).c_str(), PrinterOf(hDriver).c_str(), cPat,
        phsurfPatterns != nullptr, cjCaps == sizeof(GDIINFO), cjDevInfo == sizeof(DEVINFO),
        pwszLogAddress ? "set" : "NULL");
  // Needs exactly "fail": unlike the keys read by ScriptedFailure, this one takes no error number.
  if (Script("drv.enablepdev") == "fail") {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* p = new TracePdev;
  p->id = id;
  p->hdev = hdev;
  p->hPrinter = hDriver;
  if (pdm) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(pdm);
    // Copied because Escape answers from these bytes long after this call has returned. The length
    // comes from the DEVMODE's own dmSize and dmDriverExtra, so both must be true to the block.
    p->devmode.assign(bytes, bytes + pdm->dmSize + pdm->dmDriverExtra);
  }
  // A missing DEVMODE, one too short to hold dmFields, or one without DM_ORIENTATION leaves the
  // PDEV in portrait.
  p->landscape = pdm && pdm->dmSize >= offsetof(DEVMODEW, dmFields) + 4 && (pdm->dmFields & DM_ORIENTATION) &&
                 pdm->dmOrientation == DMORIENT_LANDSCAPE;

  GDIINFO gi{};
  gi.ulVersion = 0x400;
  gi.ulTechnology = DT_RASPRINTER;
  // A negative size means micrometres in GDIINFO, a positive one millimetres. 203200 micrometres
  // is 8 inches, which matches 4800 pixels at 600 per inch.
  gi.ulHorzSize = static_cast<ULONG>(-203200);  // micrometres
  gi.ulVertSize = 279;                          // millimetres
  gi.ulHorzRes = 4800;
  gi.ulVertRes = 6600;
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  gi.ulNumColors = 8;
  gi.flRaster = 0x0001;
  gi.ulLogPixelsX = 600;
  gi.ulLogPixelsY = 601;
  gi.flTextCaps = 0x19F7;
  gi.ulAspectX = 600;
  gi.ulAspectY = 600;
  // The diagonal of the two aspects: the root of 600² + 600² is about 848.5, cut to 848.
  gi.ulAspectXY = 848;
  // The offsets are equal margins around the printable area: 150 + 4800 + 150 = 5100 and 207 +
  // 6600 + 207 = 7014.
  gi.ptlPhysOffset = {150, 207};
  gi.szlPhysSize = {5100, 7014};
  // Landscape swaps sizes, resolutions, offsets and paper size together, giving 6600 by 4800
  // pixels, but leaves the pixels per inch as they are. The signs move with the sizes, so the
  // micrometre value ends up in ulVertSize.
  if (p->landscape) {
    std::swap(gi.ulHorzSize, gi.ulVertSize);
    std::swap(gi.ulHorzRes, gi.ulVertRes);
    std::swap(gi.ptlPhysOffset.x, gi.ptlPhysOffset.y);
    std::swap(gi.szlPhysSize.cx, gi.szlPhysSize.cy);
  }
  // Copies the smaller of the two sizes, so a caller with a shorter structure is not overrun and
  // the tail of a longer one is left untouched.
  std::memcpy(pdevcaps, &gi, cjCaps < sizeof gi ? cjCaps : sizeof gi);
  DEVINFO di{};
  di.flGraphicsCaps = ScriptMask("drv.gcaps", 0x211F);
  di.cFonts = ScriptMask("drv.fonts", gdimod::kDeviceFontCount);
  di.iDitherFormat = BMF_24BPP;
  std::memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
  return reinterpret_cast<DHPDEV>(p);
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  TracePdev* p = PdevOf(dhpdev);
  // same_hdev is 1 when the engine passes the HDEV it gave EnablePDEV, the one EnableSurface later
  // uses for the association.
  Trace("ddi CompletePDEV pdev=%d same_hdev=%d", IdOf(p), p && p->hdev == hdev);
}

void DisablePDEV(DHPDEV dhpdev) {
  TracePdev* p = PdevOf(dhpdev);
  // The printer is looked up before the record goes, so the trace shows whether the spooler handle
  // still worked at this point.
  Trace("ddi DisablePDEV pdev=%d printer=%s", IdOf(p), p ? PrinterOf(p->hPrinter).c_str() : "-");
  if (p) p->magic = 0;
  delete p;
}

HSURF EnableSurface(DHPDEV dhpdev) {
  TracePdev* p = PdevOf(dhpdev);
  Trace("ddi EnableSurface pdev=%d", IdOf(p));
  if (!p) return nullptr;
  // Must agree with ulHorzRes and ulVertRes from EnablePDEV, including the landscape swap.
  SIZEL size = p->landscape ? SIZEL{6600, 4800} : SIZEL{4800, 6600};
  p->hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), size, BMF_24BPP);
  // If the association fails, hsurf stays in the record, so DisableSurface can still delete the
  // surface.
  if (!p->hsurf || !EngAssociateSurface(p->hsurf, p->hdev, ScriptMask("drv.hooks", 0x4EB))) return nullptr;
  return p->hsurf;
}

void DisableSurface(DHPDEV dhpdev) {
  TracePdev* p = PdevOf(dhpdev);
  Trace("ddi DisableSurface pdev=%d", IdOf(p));
  if (p && p->hsurf) EngDeleteSurface(p->hsurf);
  // Cleared so that a second DisableSurface does not delete the same surface again.
  if (p) p->hsurf = nullptr;
}

BOOL ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  // Nothing is carried over to the new PDEV; its page count starts at 0.
  Trace("ddi ResetPDEV old=%d new=%d", IdOf(PdevOf(oldPdev)), IdOf(PdevOf(newPdev)));
  return TRUE;
}

BOOL StartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  TracePdev* p = PdevOf(pso);
  Trace("ddi StartDoc pdev=%d doc=%s job=%u", IdOf(p), gdimod::Ascii(pwszDocName).c_str(), dwJobId);
  // Checked before any output, so a scripted failure leaves no "startdoc" line in the job.
  if (DWORD err = ScriptedFailure("drv.startdoc")) {
    SetLastError(err);
    return FALSE;
  }
  return p && Output(p, "startdoc " + gdimod::Ascii(pwszDocName) + " pdev " + std::to_string(p->id) + "\n");
}

BOOL EndDoc(SURFOBJ* pso, FLONG fl) {
  TracePdev* p = PdevOf(pso);
  Trace("ddi EndDoc pdev=%d fl=%u", IdOf(p), fl);
  if (!p) return FALSE;
  // An abort succeeds without a closing line and without consulting "drv.enddoc", which takes the
  // same "fail:<error>" form as the other document keys.
  if (fl & ED_ABORTDOC) return TRUE;
  if (DWORD err = ScriptedFailure("drv.enddoc")) {
    SetLastError(err);
    return FALSE;
  }
  // The interface DLL's EndDocPost looks for exactly this line at the end of the output file, so
  // the two texts must change together.
  return Output(p, "enddoc\n");
}

BOOL StartPage(SURFOBJ* pso) {
  TracePdev* p = PdevOf(pso);
  Trace("ddi StartPage pdev=%d", IdOf(p));
  // Succeeds for a known PDEV and writes nothing to the job; the page's line comes from SendPage.
  return p != nullptr;
}

BOOL SendPage(SURFOBJ* pso) {
  TracePdev* p = PdevOf(pso);
  Trace("ddi SendPage pdev=%d", IdOf(p));
  if (!p) return FALSE;
  if (DWORD err = ScriptedFailure("drv.sendpage")) {
    SetLastError(err);
    return FALSE;
  }
  // Counted after the scripted failure and before the write: a page failed by script keeps its
  // number for the next attempt, while one whose write fails has used it. Escape 15004 reads this
  // counter.
  p->pages += 1;
  return Output(p, "page " + std::to_string(p->pages) + " pdev " + std::to_string(p->id) + "\n");
}

// The escape that QUERYESCSUPPORT asks about, or -1.
long Queried(ULONG iEsc, ULONG cjIn, PVOID pvIn) {
  // The number may arrive as a WORD or a DWORD: two or three bytes are read as a WORD, four or
  // more as a DWORD. The bytes 98 3A give 15000. The copies avoid relying on the alignment of
  // pvIn.
  if (iEsc != QUERYESCSUPPORT || !pvIn || cjIn < 2) return -1;
  if (cjIn >= 4) {
    DWORD v;
    std::memcpy(&v, pvIn, 4);
    return static_cast<long>(v);
  }
  WORD w;
  std::memcpy(&w, pvIn, 2);
  return w;
}

// Answers: QUERYESCSUPPORT 1 for escapes from 15000 on, 15004 the pages sent so far plus one,
// 32801 1, 15002 and 15000 as the script says, 15210 1 with "drv.polydraw=1", anything else -1
// (not supported).
ULONG Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  TracePdev* p = PdevOf(pso);
  Trace("ddi Escape %u pdev=%d in=%u out=%u q=%ld", iEsc, IdOf(p), cjIn, cjOut, Queried(iEsc, cjIn, pvIn));
  if (Script("drv.escapedata") == "1") {
    // The input's bytes in hex, up to 64 of them.
    std::string hex;
    static const char kDigits[] = "0123456789abcdef";
    const auto* in = static_cast<const unsigned char*>(pvIn);
    // Each byte becomes two digits, high half first, so 0xAF is "af". A null input leaves the text
    // empty.
    for (ULONG i = 0; in != nullptr && i < cjIn && i < 64; ++i) {
      hex += kDigits[in[i] >> 4];
      hex += kDigits[in[i] & 15];
    }
    Trace("ddi EscapeData %u %s", iEsc, hex.c_str());
  }
  // Without "keep", or with no stored DEVMODE, both escapes fall through to the unsupported
  // answer, as does 15000 without an output buffer.
  if (p && Script("drv.devmode") == "keep" && !p->devmode.empty()) {
    if (iEsc == 15002) return static_cast<ULONG>(p->devmode.size());
    if (iEsc == 15000 && pvOut) {
      // At most cjOut bytes are copied, so a short buffer gets only the start of the DEVMODE and
      // the answer is still 1.
      std::memcpy(pvOut, p->devmode.data(), cjOut < p->devmode.size() ? cjOut : p->devmode.size());
      return 1;
    }
  }
  // Decided by number alone: 14999 gives 0 and 32801 gives 1. Escape 15210 is therefore reported
  // as supported even when the script has not turned it on. A malformed query yields -1 and so 0.
  if (iEsc == QUERYESCSUPPORT) return Queried(iEsc, cjIn, pvIn) >= 15000 ? 1 : 0;
  // The number of the page in progress: after two sent pages the answer is 3.
  if (iEsc == 15004) return p ? static_cast<ULONG>(p->pages + 1) : 0;
  if (iEsc == 32801) return 1;
  if (iEsc == 15210 && Script("drv.polydraw") == "1") return 1;
  return 0xFFFFFFFFu;
}

ULONG DrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  // A missing rectangle or clip shows as -1, which sets it apart from an empty rectangle's 0x0.
  Trace("ddi DrawEscape %u pdev=%d rect=%dx%d clip=%d in=%u q=%ld", iEsc, IdOf(PdevOf(pso)),
        prcl ? prcl->right - prcl->left : -1, prcl ? prcl->bottom - prcl->top : -1, pco ? pco->iDComplexity : -1,
        cjIn, Queried(iEsc, cjIn, pvIn));
  // Differs from the 3 of FontManagement, so the caller's result shows which of the two entries
  // answered.
  return 2;
}

ULONG FontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID) {
  std::string font = "NULL";
  // Gives for example "DEV:2" for a device font's face 2; a font without the DEVICE_FONTTYPE flag
  // is labelled "TT:".
  if (pfo)
    font = std::string((pfo->flFontType & DEVICE_FONTTYPE) ? "DEV:" : "TT:") + std::to_string(pfo->iFace);
  Trace("ddi FontManagement %u pdev=%d in=%u out=%u q=%ld font=%s", iMode, IdOf(PdevOf(pso)), cjIn, cjOut,
        Queried(iMode, cjIn, pvIn), font.c_str());
  return 3;
}

// The cast to PFN drops the function's type, so pairing an index with the wrong function compiles
// without complaint.
template <typename F>
DRVFN Entry(ULONG index, F fn) {
  return DRVFN{index, reinterpret_cast<PFN>(fn)};
}

// DrvEnableDriver gives out this array's address, so it must have static lifetime. A callback that
// is not listed here is not offered to the engine.
DRVFN g_functions[] = {
    Entry(INDEX_DrvEnablePDEV, &EnablePDEV),       Entry(INDEX_DrvCompletePDEV, &CompletePDEV),
    Entry(INDEX_DrvDisablePDEV, &DisablePDEV),     Entry(INDEX_DrvEnableSurface, &EnableSurface),
    Entry(INDEX_DrvDisableSurface, &DisableSurface), Entry(INDEX_DrvResetPDEV, &ResetPDEV),
    Entry(INDEX_DrvStartPage, &StartPage),         Entry(INDEX_DrvStartDoc, &StartDoc),
    Entry(INDEX_DrvEndDoc, &EndDoc),               Entry(INDEX_DrvSendPage, &SendPage),
    Entry(INDEX_DrvEscape, &Escape),               Entry(INDEX_DrvDrawEscape, &DrawEscape),
    Entry(INDEX_DrvFontManagement, &FontManagement),
    Entry(INDEX_DrvStrokePath, &gdimod::DrawStrokePath),
    Entry(INDEX_DrvFillPath, &gdimod::DrawFillPath),
    Entry(INDEX_DrvStrokeAndFillPath, &gdimod::DrawStrokeAndFillPath),
    Entry(INDEX_DrvBitBlt, &gdimod::DrawBitBlt),
    Entry(INDEX_DrvCopyBits, &gdimod::DrawCopyBits),
    Entry(INDEX_DrvStretchBlt, &gdimod::DrawStretchBlt),
    Entry(INDEX_DrvTextOut, &gdimod::DrawTextOut),
    Entry(INDEX_DrvRealizeBrush, &gdimod::DrawRealizeBrush),
    Entry(INDEX_DrvQueryFont, &gdimod::QueryFont),
    Entry(INDEX_DrvQueryFontTree, &gdimod::QueryFontTree),
    Entry(INDEX_DrvQueryFontData, &gdimod::QueryFontData),
    Entry(INDEX_DrvQueryAdvanceWidths, &gdimod::QueryAdvanceWidths),
};

}  // namespace

// Lets the drawing entries number a surface without seeing TracePdev, which is private to this
// translation unit.
int gdimod::PdevId(SURFOBJ* pso) { return IdOf(PdevOf(pso)); }

GDIMOD_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

GDIMOD_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  Trace("ddi EnableDriver version=0x%x cj=%u", iEngineVersion, cj);
  // An engine older than NT4, a short block or a null one is refused before anything is written to
  // pded.
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  // Computed from the array, so a new entry in the table is counted without a change here.
  pded->c = sizeof g_functions / sizeof g_functions[0];
  pded->pdrvfn = g_functions;
  return TRUE;
}
