// The spool plug-in: its lookup, its entry points and its job.
#include "pscore/output/spool_plugin.h"

#include <cstring>

#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/kernel/module.h"
#include "platform/spooler/spooler.h"

namespace velq::pscore {
namespace {

constexpr size_t kValueChars = kPlugInValueSize / sizeof(WCHAR);

template <typename F>
F Entry(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// No plug-in takes the job: the binding is empty, and the output goes to the spooler unframed.
BOOL DropPlugIn(CoreOutput& out) {
  if (out.plugIn.hModule != nullptr) FreeLibrary(out.plugIn.hModule);
  out.plugIn = SplPlugInBinding{};
  out.records.fFraming = FALSE;
  return FALSE;
}

bool Separator(WCHAR c) { return c == u'/' || c == u'\\' || c == u':'; }

// The probe itself: the value, the module from the core's directory, its seven entry points and
// its job handle.
BOOL Bind(CoreOutput& out, const WCHAR* directory, const WCHAR* modelPlugIn, DWORD jobId) {
  SplPlugInBinding& b = out.plugIn;
  BYTE value[kPlugInValueSize] = {};
  DWORD type = 0, needed = 0;
  size_t length = 0;
  if (GetPrinterDataW(out.hPrinter, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), &type, value, sizeof value,
                      &needed) != ERROR_SUCCESS ||
      !PlugInNameAcceptable(value, needed, modelPlugIn, &length)) {
    return DropPlugIn(out);
  }
  WCHAR path[MAX_PATH] = {};
  size_t d = 0;
  while (directory != nullptr && directory[d] != 0 && d < MAX_PATH) ++d;
  if (d == 0 || d + length >= MAX_PATH) return DropPlugIn(out);
  std::memcpy(path, directory, d * sizeof(WCHAR));
  std::memcpy(path + d, value, length * sizeof(WCHAR));
  b.hModule = LoadLibraryW(path);
  if (b.hModule == nullptr) return DropPlugIn(out);
  b.pfnAbort = Entry<PFN_DrvSplAbort>(b.hModule, "DrvSplAbort");
  b.pfnClose = Entry<PFN_DrvSplClose>(b.hModule, "DrvSplClose");
  b.pfnEndDoc = Entry<PFN_DrvSplEndDoc>(b.hModule, "DrvSplEndDoc");
  b.pfnEndPage = Entry<PFN_DrvSplEndPage>(b.hModule, "DrvSplEndPage");
  b.pfnStartDoc = Entry<PFN_DrvSplStartDoc>(b.hModule, "DrvSplStartDoc");
  b.pfnStartPage = Entry<PFN_DrvSplStartPage>(b.hModule, "DrvSplStartPage");
  b.pfnWritePrinter = Entry<PFN_DrvSplWritePrinter>(b.hModule, "DrvSplWritePrinter");
  if (b.pfnAbort == nullptr || b.pfnClose == nullptr || b.pfnEndDoc == nullptr || b.pfnEndPage == nullptr ||
      b.pfnStartDoc == nullptr || b.pfnStartPage == nullptr || b.pfnWritePrinter == nullptr) {
    return DropPlugIn(out);
  }
  b.hJob = b.pfnStartDoc(out.hPrinter, jobId);
  if (b.hJob == nullptr) return DropPlugIn(out);
  return TRUE;
}

}  // namespace

BOOL PlugInNameAcceptable(const BYTE* value, DWORD cb, const WCHAR* modelPlugIn, size_t* length) {
  if (value == nullptr || modelPlugIn == nullptr || modelPlugIn[0] == 0) return FALSE;
  WCHAR name[kValueChars + 1] = {};
  const size_t chars = (cb < kPlugInValueSize ? cb : kPlugInValueSize) / sizeof(WCHAR);
  std::memcpy(name, value, chars * sizeof(WCHAR));
  size_t n = 0;
  while (n < chars && name[n] != 0) ++n;
  if (n == 0 || n == chars) return FALSE;  // empty, or not ended inside the value
  for (size_t i = 0; i < n; ++i) {
    if (Separator(name[i]) || name[i] < 32) return FALSE;
    if (name[i] == u'.' && i + 1 < n && name[i + 1] == u'.') return FALSE;
  }
  if (lstrcmpiW(name, modelPlugIn) != 0) return FALSE;
  if (length != nullptr) *length = n;
  return TRUE;
}

BOOL LoadSplPlugIn(CoreOutput& out, const WCHAR* directory, const WCHAR* modelPlugIn, DWORD jobId) {
  if (out.plugIn.hModule != nullptr) return TRUE;
  if (!out.plugIn.fProbe) return DropPlugIn(out);
  // Looking for the plug-in leaves the caller's last error as it was.
  const DWORD error = GetLastError();
  const BOOL bound = Bind(out, directory, modelPlugIn, jobId);
  SetLastError(error);
  return bound;
}

void SplStartPage(CoreOutput& out) {
  SplPlugInBinding& b = out.plugIn;
  if (b.hModule == nullptr || b.pfnStartPage == nullptr) return;
  b.pfnStartPage(b.hJob);
  b.fPageOpen = TRUE;
}

// Ends the page the plug-in saw start, once: the page calls it gets stay paired whatever road the
// page end takes.
void SplEndPage(CoreOutput& out) {
  SplPlugInBinding& b = out.plugIn;
  if (b.hModule == nullptr || b.pfnEndPage == nullptr || !b.fPageOpen) return;
  b.fPageOpen = FALSE;
  b.pfnEndPage(b.hJob);
}

void CloseSplPlugIn(CoreOutput& out, BOOL abort) {
  SplPlugInBinding& b = out.plugIn;
  if (b.hModule != nullptr) {
    if (abort && b.pfnAbort != nullptr) {
      b.pfnAbort(b.hJob);
    } else if (b.pfnEndDoc != nullptr) {
      b.pfnEndDoc(b.hJob);
    }
    if (b.pfnClose != nullptr) b.pfnClose(b.hJob);
    b.hJob = nullptr;
    FreeLibrary(b.hModule);
  }
  b = SplPlugInBinding{};
}

}  // namespace velq::pscore
