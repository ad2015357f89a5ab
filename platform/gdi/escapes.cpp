// Escapes: the ESCAPE document event, the escapes the client answers from the GDIINFO, and the
// routing to DrvFontManagement, DrvDrawEscape and DrvEscape.
#include <cstring>

#include "platform/gdi/internal/device_context.h"
#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

namespace {

bool IsFontManagement(ULONG esc) { return esc >= 0x100 && esc <= 0x3FE; }
bool IsAnsweredHere(ULONG esc) { return esc == GETPHYSPAGESIZE || esc == GETPRINTINGOFFSET; }

// The escape that QUERYESCSUPPORT asks about: the input's DWORD, or its WORD for 2 or 3 bytes.
bool QueriedEscape(ULONG cjIn, const void* in, ULONG* out) {
  // With no readable number the answer is false, and RouteEscape then leaves the query to
  // DrvEscape.
  if (!in || cjIn < sizeof(WORD)) return false;
  if (cjIn >= sizeof(DWORD)) {
    // Copied rather than read through a cast pointer, as the caller's buffer need not be aligned
    // for a DWORD.
    DWORD v;
    std::memcpy(&v, in, sizeof v);
    *out = v;
  } else {
    WORD v;
    std::memcpy(&v, in, sizeof v);
    *out = v;
  }
  return true;
}

int AnswerFromGdiInfo(const Pdev& p, ULONG esc, ULONG cjOut, void* out) {
  if (!out || cjOut < sizeof(POINT)) return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);
  POINT pt;
  if (esc == GETPHYSPAGESIZE) {
    pt.x = p.gdi.szlPhysSize.cx;
    pt.y = p.gdi.szlPhysSize.cy;
  } else {
    pt.x = p.gdi.ptlPhysOffset.x;
    pt.y = p.gdi.ptlPhysOffset.y;
  }
  std::memcpy(out, &pt, sizeof pt);
  return 1;
}

int FontManagement(DeviceContext& dc, ULONG mode, ULONG cjIn, void* in, ULONG cjOut, void* out) {
  auto fn = dc.driver->Fn<PFN_DrvFontManagement>(INDEX_DrvFontManagement);
  // 0 says that the driver has no such function, as in the two functions below; SP_ERROR is kept
  // for failures.
  if (!fn) return 0;
  // The FONTOBJ of the DC's selected font (NULL when it cannot be realised).
  FONTOBJ* pfo = nullptr;
  {
    // This scope covers the realisation alone and ends before the driver is called. The FONTOBJ
    // belongs to the DC's realised font, whose destructor deletes it, so it must not be freed
    // here.
    LastErrorKeeper keep;
    if (RealisedFont* rf = RealiseFont(dc)) pfo = rf->pfo;
  }
  return static_cast<int>(fn(dc.pdev.pso, pfo, mode, cjIn, in, cjOut, out));
}

int DrawEscape(DeviceContext& dc, ULONG esc, ULONG cjIn, void* in) {
  auto fn = dc.driver->Fn<PFN_DrvDrawEscape>(INDEX_DrvDrawEscape);
  if (!fn) return 0;
  // The escape gets the whole surface both as its clip and as its rectangle.
  RECTL whole{0, 0, dc.pdev.pso->sizlBitmap.cx, dc.pdev.pso->sizlBitmap.cy};
  CLIPOBJ* pco = CreateTrivialClipObject(&whole);
  if (!pco) return SP_ERROR;
  const int r = static_cast<int>(fn(dc.pdev.pso, esc, pco, &whole, cjIn, in));
  // The clip object is created only once the driver function is known to exist, and it is released
  // here after the call, so no return path leaves it behind.
  DeleteClipObject(pco);
  return r;
}

int DriverEscape(DeviceContext& dc, ULONG esc, ULONG cjIn, void* in, ULONG cjOut, void* out) {
  auto fn = dc.driver->Fn<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!fn) return 0;
  return static_cast<int>(fn(dc.pdev.pso, esc, cjIn, in, cjOut, out));
}

// Direct escapes are matched before queries. A query about an escape goes to the same driver
// function that would carry that escape out, but with esc still QUERYESCSUPPORT and the input
// untouched. Queries about the two escapes answered from the GDIINFO return 1 without asking the
// driver.
int RouteEscape(DeviceContext& dc, ULONG esc, ULONG cjIn, void* in, ULONG cjOut, void* out) {
  if (IsAnsweredHere(esc)) return AnswerFromGdiInfo(dc.pdev, esc, cjOut, out);
  if (IsFontManagement(esc)) return FontManagement(dc, esc, cjIn, in, cjOut, out);
  if (esc == ENCAPSULATED_POSTSCRIPT) return DrawEscape(dc, esc, cjIn, in);
  ULONG queried = 0;
  if (esc == QUERYESCSUPPORT && QueriedEscape(cjIn, in, &queried)) {
    if (IsAnsweredHere(queried)) return 1;
    if (IsFontManagement(queried)) return FontManagement(dc, esc, cjIn, in, cjOut, out);
    if (queried == ENCAPSULATED_POSTSCRIPT) return DrawEscape(dc, esc, cjIn, in);
  }
  return DriverEscape(dc, esc, cjIn, in, cjOut, out);
}

int SendEscape(HDC hdc, int iEscape, int cjIn, const void* in, int cjOut, void* out) {
  // Negative lengths must be refused before the casts to ULONG below, where -1 would become
  // 4294967295.
  if (cjIn < 0 || cjOut < 0 || (cjIn > 0 && !in) || (cjOut > 0 && !out))
    return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);
  auto dc = FindDC(hdc);
  if (!dc) return SP_ERROR;
  // Held through both the event and the driver call; being recursive, it lets the same thread
  // enter again from within them.
  std::lock_guard<std::recursive_mutex> lock(dc->mu);
  if (!dc->pdev.pso || dc->memory) return Fail(SP_ERROR, ERROR_INVALID_HANDLE);
  void* input = const_cast<void*>(in);
  // While eventDepth is not zero no further event is sent. The event's result is not looked at, so
  // the escape is routed whatever the handler answers.
  if (dc->eventDepth == 0) {
    DOCEVENT_ESCAPE ev{iEscape, cjIn, input};
    LastErrorKeeper keep;
    SendEvent(*dc, hdc, DOCUMENTEVENT_ESCAPE, sizeof ev, &ev, static_cast<ULONG>(cjOut), out);
  }
  return RouteEscape(*dc, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjIn), input, static_cast<ULONG>(cjOut),
                     out);
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  return Guarded<int>(SP_ERROR, [&] { return SendEscape(hdc, iEscape, cjInput, lpInData, cjOutput, lpOutData); });
}

PLATFORM_API int Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  return Guarded<int>(SP_ERROR, [&] {
    // This call has no output length, so the size of a POINT is supplied for the two escapes known
    // to write one. The others pass a length of 0 together with the pointer.
    const bool point = iEscape == GETPHYSPAGESIZE || iEscape == GETPRINTINGOFFSET;
    return SendEscape(hdc, iEscape, cjIn, pvIn, point && pvOut ? static_cast<int>(sizeof(POINT)) : 0, pvOut);
  });
}
