// A printer interface DLL for the GDI client's tests: it records every document event in the
// trace and answers as the test's script says.
//
// Script:
//   ui.createdcpre=0 | -1 | replace    stop the events, fail the call, hand its own DEVMODE
//   ui.resetdcpre=-1 | replace | echo  fail the reset, hand its own block, hand back the given one
//   ui.startdoc=-1 | output:<path>     cancel the document, replace the output name
//   ui.startpage=escape                send escape 15004 on the DC from inside the event
//   ui.escape=forward                  send EPSPRINTING (33) on as 32801 from inside the event
//   ui.mark=1                          answer page-mark requests (15212) with 1 in the DWORD at
//                                      offset 8 of the escape's output buffer
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdimods/trace.h"

#define GDIMOD_EXPORT extern "C" __attribute__((visibility("default")))

using gdimod::Script;
using gdimod::Tag;
using gdimod::Trace;

namespace {

DEVMODEW g_createDevmode;
DEVMODEW g_resetDevmode;
std::u16string g_output;   // the output name handed out at STARTDOC
std::string g_outputFile;  // the job's output file as the application or this DLL named it

const char* Name(int iEsc) {
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE: return "CREATEDCPRE";
    case DOCUMENTEVENT_CREATEDCPOST: return "CREATEDCPOST";
    case DOCUMENTEVENT_RESETDCPRE: return "RESETDCPRE";
    case DOCUMENTEVENT_RESETDCPOST: return "RESETDCPOST";
    case DOCUMENTEVENT_STARTDOC: return "STARTDOC";
    case DOCUMENTEVENT_STARTPAGE: return "STARTPAGE";
    case DOCUMENTEVENT_ENDPAGE: return "ENDPAGE";
    case DOCUMENTEVENT_ENDDOC: return "ENDDOC";
    case DOCUMENTEVENT_ABORTDOC: return "ABORTDOC";
    case DOCUMENTEVENT_DELETEDC: return "DELETEDC";
    case DOCUMENTEVENT_ESCAPE: return "ESCAPE";
    case DOCUMENTEVENT_ENDDOCPOST: return "ENDDOCPOST";
    case DOCUMENTEVENT_STARTDOCPOST: return "STARTDOCPOST";
    default: return "OTHER";
  }
}

void MakeDevmode(DEVMODEW* dm, const char16_t* name, bool landscape) {
  std::memset(dm, 0, sizeof *dm);
  std::memcpy(dm->dmDeviceName, name, (std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmFields = DM_ORIENTATION;
  dm->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// The DEVMODE that a PDEVMODEW-sized pvIn holds.
const DEVMODEW* HeldDevmode(ULONG cbIn, PVOID pvIn) {
  if (!pvIn || cbIn < sizeof(PDEVMODEW)) return nullptr;
  return *static_cast<PDEVMODEW*>(pvIn);
}

int CreateDcPre(ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  const auto* pre = static_cast<DOCEVENT_CREATEDCPRE*>(pvIn);
  if (cbIn < sizeof *pre) return DOCUMENTEVENT_FAILURE;
  Trace("ev CREATEDCPRE hdc=0 driver=%s device=%s dm=%s ic=%d", gdimod::Ascii(pre->pszDriver).c_str(),
        gdimod::Ascii(pre->pszDevice).c_str(), Tag(pre->pdm).c_str(), pre->bIC);
  const std::string answer = Script("ui.createdcpre");
  if (answer == "0") return DOCUMENTEVENT_UNSUPPORTED;
  if (answer == "-1") {
    SetLastError(ERROR_ACCESS_DENIED);
    return DOCUMENTEVENT_FAILURE;
  }
  if (answer == "replace" && pvOut && cbOut >= sizeof(PDEVMODEW)) {
    MakeDevmode(&g_createDevmode, u"FromUi", false);
    *static_cast<PDEVMODEW*>(pvOut) = &g_createDevmode;
  }
  return DOCUMENTEVENT_SUCCESS;
}

int ResetDcPre(ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  Trace("ev RESETDCPRE hdc=1 dm=%s", Tag(HeldDevmode(cbIn, pvIn)).c_str());
  const std::string answer = Script("ui.resetdcpre");
  if (answer == "-1") return DOCUMENTEVENT_FAILURE;
  if (answer == "replace" && pvOut && cbOut >= sizeof(PDEVMODEW)) {
    MakeDevmode(&g_resetDevmode, u"ResetByUi", true);
    *static_cast<PDEVMODEW*>(pvOut) = &g_resetDevmode;
  }
  if (answer == "echo" && pvOut && cbOut >= sizeof(PDEVMODEW) && pvIn && cbIn >= sizeof(PDEVMODEW))
    *static_cast<PDEVMODEW*>(pvOut) = *static_cast<PDEVMODEW*>(pvIn);
  return DOCUMENTEVENT_SUCCESS;
}

int StartDocPre(HDC hdc, ULONG cbIn, PVOID pvIn) {
  auto* di = static_cast<DOCINFOW*>(pvIn);
  if (cbIn < sizeof *di) return DOCUMENTEVENT_FAILURE;
  Trace("ev STARTDOC hdc=%d doc=%s output=%s datatype=%s", hdc != nullptr, gdimod::Ascii(di->lpszDocName).c_str(),
        gdimod::Ascii(di->lpszOutput).c_str(), gdimod::Ascii(di->lpszDatatype).c_str());
  const std::string answer = Script("ui.startdoc");
  if (answer == "-1") return DOCUMENTEVENT_FAILURE;
  if (answer.rfind("output:", 0) == 0) {
    g_output = gdimod::Widen(answer.substr(7));
    di->lpszOutput = g_output.c_str();
  }
  g_outputFile = di->lpszOutput ? gdimod::Ascii(di->lpszOutput) : std::string();
  return DOCUMENTEVENT_SUCCESS;
}

int OnStartPage(HDC hdc) {
  Trace("ev STARTPAGE hdc=%d", hdc != nullptr);
  if (Script("ui.startpage") == "escape") {
    const int r = ExtEscape(hdc, 15004, 0, nullptr, 0, nullptr);
    Trace("ev STARTPAGE escape15004=%d", r);
  }
  return DOCUMENTEVENT_SUCCESS;
}

int EscapeEvent(HDC hdc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  const auto* esc = static_cast<DOCEVENT_ESCAPE*>(pvIn);
  if (cbIn < sizeof *esc) return DOCUMENTEVENT_FAILURE;
  Trace("ev ESCAPE %d hdc=%d in=%d out=%u", esc->iEscape, hdc != nullptr, esc->cjInput, cbOut);
  if (esc->iEscape == EPSPRINTING && Script("ui.escape") == "forward") {
    const int r = ExtEscape(hdc, 32801, esc->cjInput, static_cast<LPCSTR>(esc->pvInData), static_cast<int>(cbOut),
                            static_cast<LPSTR>(pvOut));
    Trace("ev ESCAPE forwarded=%d", r);
  }
  if (esc->iEscape == 15212 && Script("ui.mark") == "1" && pvOut != nullptr && cbOut >= 12) {
    const DWORD answer = 1;
    std::memcpy(static_cast<char*>(pvOut) + 8, &answer, sizeof answer);
  }
  return DOCUMENTEVENT_SUCCESS;
}

// Whether the job's output file is complete on disk: it ends with the driver's last line.
int EndDocPost(HDC hdc) {
  const std::string data = g_outputFile.empty() ? std::string() : gdimod::ReadWhole(g_outputFile);
  const std::string tail = "enddoc\n";
  const bool complete = data.size() >= tail.size() && data.compare(data.size() - tail.size(), tail.size(), tail) == 0;
  Trace("ev ENDDOCPOST hdc=%d complete=%d", hdc != nullptr, complete);
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace

GDIMOD_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                   PVOID pvOut);

GDIMOD_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                   PVOID pvOut) {
  if (!hPrinter) return DOCUMENTEVENT_FAILURE;
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE: return CreateDcPre(cbIn, pvIn, cbOut, pvOut);
    case DOCUMENTEVENT_CREATEDCPOST:
      Trace("ev CREATEDCPOST hdc=%d dm=%s", hdc != nullptr, Tag(HeldDevmode(cbIn, pvIn)).c_str());
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_RESETDCPRE: return ResetDcPre(cbIn, pvIn, cbOut, pvOut);
    case DOCUMENTEVENT_RESETDCPOST:
      Trace("ev RESETDCPOST hdc=%d block=%s", hdc != nullptr, Tag(HeldDevmode(cbIn, pvIn)).c_str());
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC: return StartDocPre(hdc, cbIn, pvIn);
    case DOCUMENTEVENT_STARTPAGE: return OnStartPage(hdc);
    case DOCUMENTEVENT_ESCAPE: return EscapeEvent(hdc, cbIn, pvIn, cbOut, pvOut);
    case DOCUMENTEVENT_ENDDOCPOST: return EndDocPost(hdc);
    default:
      Trace("ev %s hdc=%d", Name(iEsc), hdc != nullptr);
      return DOCUMENTEVENT_SUCCESS;
  }
}
