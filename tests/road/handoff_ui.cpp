// A printer interface DLL for the recording road's tests: it plays the journal hand-off of the
// family-A printer interface DLL and nothing else, so that a recorded job reaches its journal file
// without the player.
//   STARTDOC     when the PDEV records (QUERYESCSUPPORT for 15226): the output and document names
//                (15223, 15225), a new "ZMT" file of the per-user temporary folder named in a
//                520-byte buffer (15221), and that buffer as the document's output;
//   ENDDOCPOST   the journal name read back (15220) and handed to the test in the trace;
//   ABORTDOC     the journal name read back and the file deleted.
// Trace lines (trace.h):
//   "ev STARTDOC recording=<0|1> journal=<name>"
//   "ev JOURNAL <name>"                   the finished journal, the test's to read and remove
//   "ev ABORTDOC deleted=<0|1> <name>"
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"
#include "tests/platform/gdimods/trace.h"

#define HANDOFF_EXPORT extern "C" __attribute__((visibility("default")))

using gdimod::Trace;

namespace {

constexpr int kJournalNameBytes = 520;
// One document at a time per process is all the tests print; the buffer stays valid until the
// spooler has taken the output name at StartDocPrinter.
char16_t g_journal[kJournalNameBytes / 2];

bool Recording(HDC hdc) {
  DWORD e = 15226;
  return ExtEscape(hdc, QUERYESCSUPPORT, sizeof e, reinterpret_cast<LPCSTR>(&e), 0, nullptr) > 0;
}

int Bytes(const char16_t* s) {
  return s ? static_cast<int>(std::char_traits<char16_t>::length(s) * sizeof(char16_t)) : 0;
}

int SendName(HDC hdc, int esc, const char16_t* s) {
  return ExtEscape(hdc, esc, Bytes(s), reinterpret_cast<LPCSTR>(s), 0, nullptr);
}

int OnStartDoc(HDC hdc, ULONG cbIn, PVOID pvIn) {
  auto* di = static_cast<DOCINFOW*>(pvIn);
  if (!hdc || !di || cbIn < sizeof *di) return DOCUMENTEVENT_FAILURE;
  if (!Recording(hdc)) {
    Trace("ev STARTDOC recording=0 journal=");
    return DOCUMENTEVENT_SUCCESS;
  }
  const int r23 = SendName(hdc, 15223, di->lpszOutput);
  const int r25 = SendName(hdc, 15225, di->lpszDocName);
  std::memset(g_journal, 0, sizeof g_journal);
  char16_t dir[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, dir);
  if (n == 0 || n >= MAX_PATH || GetTempFileNameW(dir, u"ZMT", 0, g_journal) == 0) {
    Trace("ev STARTDOC recording=1 journal= error=%u", GetLastError());
    return DOCUMENTEVENT_FAILURE;
  }
  const int r21 = ExtEscape(hdc, 15221, kJournalNameBytes, reinterpret_cast<LPCSTR>(g_journal), 0, nullptr);
  di->lpszOutput = g_journal;
  Trace("ev STARTDOC recording=1 journal=%s r15223=%d r15225=%d r15221=%d", gdimod::Ascii(g_journal).c_str(), r23,
        r25, r21);
  return DOCUMENTEVENT_SUCCESS;
}

// The journal name as the PDEV gives it back: a size query, then the name; "" when it has none.
std::u16string JournalName(HDC hdc) {
  const int size = ExtEscape(hdc, 15220, 0, nullptr, 0, nullptr);
  if (size <= 0 || size > 0x10000) return {};
  std::u16string name(static_cast<size_t>(size) / 2 + 1, u'\0');
  if (ExtEscape(hdc, 15220, 0, nullptr, size, reinterpret_cast<LPSTR>(name.data())) <= 0) return {};
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  return name;
}

int EndDocPost(HDC hdc) {
  if (!hdc || !Recording(hdc)) return DOCUMENTEVENT_SUCCESS;
  Trace("ev JOURNAL %s", gdimod::Ascii(JournalName(hdc).c_str()).c_str());
  return DOCUMENTEVENT_SUCCESS;
}

int OnAbortDoc(HDC hdc) {
  if (!hdc || !Recording(hdc)) return DOCUMENTEVENT_SUCCESS;
  const std::u16string name = JournalName(hdc);
  const bool deleted = !name.empty() && DeleteFileW(name.c_str());
  Trace("ev ABORTDOC deleted=%d %s", deleted, gdimod::Ascii(name.c_str()).c_str());
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace

HANDOFF_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);

HANDOFF_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG, PVOID) {
  if (!hPrinter) return DOCUMENTEVENT_FAILURE;
  switch (iEsc) {
    case DOCUMENTEVENT_STARTDOC: return OnStartDoc(hdc, cbIn, pvIn);
    case DOCUMENTEVENT_ENDDOCPOST: return EndDocPost(hdc);
    case DOCUMENTEVENT_ABORTDOC: return OnAbortDoc(hdc);
    default: return DOCUMENTEVENT_SUCCESS;
  }
}
