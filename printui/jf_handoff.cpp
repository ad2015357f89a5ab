// The journal hand-off at STARTDOC, ENDDOCPOST and ABORTDOC.
#include "printui/jf_handoff.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sysinfo.h"
#include "printui/dc_queries.h"
#include "printui/dll_state.h"
#include "printui/mcb_ui.h"

namespace velq::printui {
namespace {

inline constexpr INT kRowPlayer = 13;
// The journal's trailer: its last 24 bytes, opening with "JFDS".
inline constexpr DWORD kTrailerBytes = 24;
inline constexpr char kTrailerMagic[4] = {'J', 'F', 'D', 'S'};

// What the DLL holds for a DC between STARTDOC and its end: the journal it made and the DOCINFO
// output buffer it handed out (which must live until StartDocW has returned).
struct HandOff {
  std::u16string journal;
  void* buffer = nullptr;
};

std::mutex gMu;
std::map<HDC, HandOff>& HandOffs() {
  static std::map<HDC, HandOff> handOffs;
  return handOffs;
}

// Takes the DC's record out of the table (an empty one when it has none).
HandOff TakeHandOff(HDC hdc) {
  std::lock_guard<std::mutex> lock(gMu);
  auto it = HandOffs().find(hdc);
  if (it == HandOffs().end()) return {};
  HandOff h = std::move(it->second);
  HandOffs().erase(it);
  return h;
}

void Debug(const std::u16string& what, const std::u16string& file) {
  const std::u16string line = u"Velq2t4: " + what + (file.empty() ? u"" : u": " + file) + u"\n";
  OutputDebugStringW(line.c_str());
}

size_t Length(LPCWSTR s) {
  size_t n = 0;
  if (s != nullptr)
    while (s[n] != 0) ++n;
  return n;
}

// Sends a name as UTF-16 bytes without its NUL (0 bytes for none).
void SendName(HDC hdc, int escape, LPCWSTR name) {
  const size_t bytes = Length(name) * sizeof(WCHAR);
  if (bytes > 0x7FFFFFFFu) return;
  ExtEscape(hdc, escape, static_cast<int>(bytes), reinterpret_cast<LPCSTR>(name), 0, nullptr);
}

// The journal name the DC's PDEV holds (15220: the size, then the name); empty when it has none.
std::u16string JournalNameOfDc(HDC hdc) {
  const int size = ExtEscape(hdc, JFESC_GETJOURNALNAME, 0, nullptr, 0, nullptr);
  if (size <= 0 || size > 0x100000) return {};
  std::vector<char> buffer(static_cast<size_t>(size) + sizeof(WCHAR), 0);
  if (ExtEscape(hdc, JFESC_GETJOURNALNAME, 0, nullptr, size, buffer.data()) <= 0) return {};
  std::u16string name(static_cast<size_t>(size) / sizeof(WCHAR), u'\0');
  std::memcpy(name.data(), buffer.data(), name.size() * sizeof(WCHAR));
  const size_t nul = name.find(u'\0');
  if (nul != std::u16string::npos) name.resize(nul);
  return name;
}

// TRUE when the file ends with the journal trailer.
bool HasTrailer(const std::u16string& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(h, &high);
  const uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
  bool ok = false;
  if (low != INVALID_FILE_SIZE && size >= kTrailerBytes) {
    const uint64_t at = size - kTrailerBytes;
    LONG atHigh = static_cast<LONG>(at >> 32);
    char trailer[kTrailerBytes] = {};
    DWORD read = 0;
    if (SetFilePointer(h, static_cast<LONG>(at & 0xFFFFFFFFu), &atHigh, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        ReadFile(h, trailer, kTrailerBytes, &read, nullptr) && read == kTrailerBytes)
      ok = std::memcmp(trailer, kTrailerMagic, sizeof kTrailerMagic) == 0;
  }
  CloseHandle(h);
  return ok;
}

bool HoldsAny(const std::u16string& s, const char16_t* chars) { return s.find_first_of(chars) != std::u16string::npos; }

// The DLL's own directory with its trailing separator; empty when its file name cannot be read.
std::u16string DllDirectory() {
  WCHAR path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(DriverModule(), path, MAX_PATH);
  if (DriverModule() == nullptr || n == 0 || n >= MAX_PATH) return {};
  std::u16string dir(path, n);
  const size_t slash = dir.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return {};
  dir.resize(slash + 1);
  return dir;
}

// Starts the player on the journal: FALSE (with the reason on the debug output) when it cannot.
bool StartPlayer(const _MCB* mcb, const std::u16string& journal) {
  const std::u16string dir = DllDirectory();
  LPCWSTR player = ModuleFile(mcb->lpModelData, kRowPlayer);
  LPCWSTR library = ModuleFile(mcb->lpModelData, kRowLanguage);
  if (dir.empty() || player == nullptr || library == nullptr) {
    Debug(u"no player to start for the journal", journal);
    return false;
  }
  std::u16string line = PlayerCommandLine(dir, player, journal, library);
  if (line.empty()) {
    Debug(u"the player's command line cannot be built for the journal", journal);
    return false;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &si, &pi)) {
    Debug(u"the player cannot be started for the journal", journal);
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

}  // namespace

DWORD CreateTempFileName(LPWSTR buffer) {
  WCHAR path[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, path);
  if (n == 0 || n >= MAX_PATH) return 0;
  const DWORD need = 2 * n + 26;
  if (buffer == nullptr) return need;
  if (need > kJournalNameBytes) return 0;
  if (GetTempFileNameW(path, u"ZMT", 0, buffer) == 0) {
    std::memset(buffer, 0, need);
    return 0;
  }
  return need;
}

int JFStartDocEvent(HDC hdc, _MCB* mcb, DOCINFOW* docInfo) {
  (void)mcb;
  if (docInfo == nullptr || !IsJobFinishingAvailable(hdc)) return DOCUMENTEVENT_SUCCESS;
  // A DC starts one document at a time; whatever an earlier start left is given up.
  ForgetDcHandOff(hdc);
  void* buffer = GlobalAlloc(GPTR, kJournalNameBytes);
  if (buffer == nullptr) return DOCUMENTEVENT_FAILURE;
  auto* name = static_cast<LPWSTR>(buffer);
  if (CreateTempFileName(name) == 0) {
    Debug(u"no temporary journal file can be made", u"");
    GlobalFree(buffer);
    return DOCUMENTEVENT_FAILURE;
  }
  SendName(hdc, JFESC_SETOUTPUTNAME, docInfo->lpszOutput);
  SendName(hdc, JFESC_SETDOCUMENTNAME, docInfo->lpszDocName);
  ExtEscape(hdc, JFESC_SETJOURNALNAME, static_cast<int>(kJournalNameBytes), static_cast<LPCSTR>(buffer), 0, nullptr);
  docInfo->lpszOutput = name;
  std::lock_guard<std::mutex> lock(gMu);
  HandOffs()[hdc] = HandOff{std::u16string(name), buffer};
  return DOCUMENTEVENT_SUCCESS;
}

int JFEndDocEvent(HDC hdc, _MCB* mcb, BOOL abort) {
  HandOff mine = TakeHandOff(hdc);
  if (mine.buffer != nullptr) GlobalFree(mine.buffer);
  if (!IsJobFinishingAvailable(hdc)) {
    // The DC is no longer recorded (a reset gave it another PDEV): nothing plays the journal.
    if (!mine.journal.empty()) DeleteFileW(mine.journal.c_str());
    return DOCUMENTEVENT_SUCCESS;
  }
  const std::u16string named = JournalNameOfDc(hdc);
  // Only the file this DLL made for the DC is played or deleted. When the DC names another one, that
  // file is left alone, no player starts, and the DLL's own journal, which nothing would play, goes.
  if (mine.journal.empty() || named != mine.journal) {
    if (!named.empty()) Debug(u"the DC names a journal this driver did not make; left alone", named);
    if (!mine.journal.empty()) DeleteFileW(mine.journal.c_str());
    return DOCUMENTEVENT_SUCCESS;
  }
  if (abort) {
    Debug(u"the document was aborted; the journal is deleted", mine.journal);
    DeleteFileW(mine.journal.c_str());
    return DOCUMENTEVENT_SUCCESS;
  }
  if (!HasTrailer(mine.journal)) {
    Debug(u"the recording is incomplete; the journal is deleted", mine.journal);
    DeleteFileW(mine.journal.c_str());
    return DOCUMENTEVENT_SUCCESS;
  }
  if (!StartPlayer(mcb, mine.journal)) {
    DeleteFileW(mine.journal.c_str());
    return DOCUMENTEVENT_FAILURE;
  }
  return DOCUMENTEVENT_SUCCESS;
}

void ForgetDcHandOff(HDC hdc) {
  HandOff h = TakeHandOff(hdc);
  if (h.buffer != nullptr) GlobalFree(h.buffer);
}

std::u16string PlayerCommandLine(const std::u16string& dllDirectory, const std::u16string& player,
                                 const std::u16string& journal, const std::u16string& library) {
  std::u16string program = dllDirectory + player;
  if (program.empty() || journal.empty() || library.empty()) return {};
  if (HoldsAny(program, u"\"") || program.find(u'\0') != std::u16string::npos) return {};
  for (const std::u16string* value : {&journal, &library})
    if (HoldsAny(*value, u" \t") || value->find(u'\0') != std::u16string::npos) return {};
  if (HoldsAny(program, u" \t")) program = u"\"" + program + u"\"";
  std::u16string line = program + u" -j" + journal + u" -l" + library + u" -d";
  if (line.size() + 1 > kPlayerCommandLineChars) return {};
  return line;
}

}  // namespace velq::printui
