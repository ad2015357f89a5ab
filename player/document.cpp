// The document header, the start of the document and the escape records.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/base/strings.h"
#include "platform/gdi/dc_state.h"
#include "player/objects.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

constexpr size_t kLocalEscapeBuffer = 32;

std::string NativePath(const WCHAR* w) {
  std::string out;
  if (w == nullptr || *w == 0) return out;
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  // The length includes the closing NUL because the input length is -1, so the string is cut by
  // one afterwards. For a\b, n is 4 and the result is the three characters a/b.
  out.resize(static_cast<size_t>(n));
  if (WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr) != n) return {};
  out.resize(static_cast<size_t>(n - 1));
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Goes through UTF-16 so that the journal's name ends in the same UTF-8 form as the output name.
std::string NativePathA(const char* a) {
  if (a == nullptr || *a == 0) return {};
  const int n = MultiByteToWideChar(1252, 0, a, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string w(static_cast<size_t>(n), u'\0');
  if (MultiByteToWideChar(1252, 0, a, -1, w.data(), n) != n) return {};
  return NativePath(w.c_str());
}

// True when the output names the journal's own file.
bool NamesTheJournal(const PlayerGlobals* g) {
  const std::string out = NativePath(g->lpszOutput), jnl = NativePathA(g->lpszJournal);
  if (out.empty() || jnl.empty()) return false;
  struct stat a{}, b{};
  if (stat(out.c_str(), &a) != 0 || stat(jnl.c_str(), &b) != 0) return false;
  // Device and inode are compared, not names, so links and different spellings of one file still
  // match. An output that does not exist yet fails stat above and counts as different.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int32_t StartFailure(PlayerGlobals* g, const char* what) {
  // A cancelled print gives code 2, other failures 1. Call this straight after the failed GDI
  // call, before another call can change the last error.
  return Fail(g, GetLastError() == ERROR_PRINT_CANCELLED ? 2 : 1, what);
}

}  // namespace

bool IsReplayedEscape(uint16_t escape) {
  switch (escape) {
    case 19: case 33: case 37: case 38: case 514: case 4096: case 4097: case 4098: case 4111: case 4115:
    case 4568: case 15005: case 32801:
      return true;
    default:
      return false;
  }
}

int32_t DocHeadRecord(PlayerGlobals* g, const journal::Record& r) {
  // A second header would replace the string buffer that g still owns and points into.
  if (g->fDocHeadSeen) return FailAt(g, 1, "dochead.second: a second document header", r.pos);
  g->fDocHeadSeen = true;
  const journal::DocHead& d = r.doc;
  // The buffer: five strings, each with a NUL, then the DEVMODE on an 8-byte boundary.
  uint64_t chars = 0;
  // The lengths are in bytes. Lengths of 10, 0, 0, 0 and 6 give 6 + 1 + 1 + 1 + 4 = 13 characters
  // or 26 bytes, so the DEVMODE starts at 32.
  for (size_t i = 0; i < jl::kDocHeadStrings; ++i) chars += d.lengths[i] / 2 + 1;
  const uint64_t devmodeAt = (chars * 2 + 7) & ~uint64_t{7};
  const uint64_t total = devmodeAt + d.devmode.size();
  g->lpDocStrings = new (std::nothrow) uint8_t[total]();
  if (g->lpDocStrings == nullptr) return Fail(g, 1, "memory: the document header");
  auto* text = reinterpret_cast<WCHAR*>(g->lpDocStrings);
  const WCHAR* names[jl::kDocHeadStrings];
  for (size_t i = 0; i < jl::kDocHeadStrings; ++i) {
    names[i] = text;
    for (size_t c = 0; c < d.strings[i].size() / 2; ++c) *text++ = journal::Le16(d.strings[i].data() + 2 * c);
    *text++ = 0;
  }
  // These point into lpDocStrings and stay valid until CleanUp frees it and clears them together.
  g->lpszPrinter = names[1];
  g->lpszOutput = names[3];
  g->lpszDocument = names[4];
  std::memcpy(g->lpDocStrings + devmodeAt, d.devmode.data(), d.devmode.size());
  g->wDocFlags = d.flags;
  g->cbEscapes = d.cbEscapes;
  g->dwEscapeOffset = static_cast<DWORD>(d.escapesPos);
  g->qwDocEnd = r.end;

  if (!journal::HasPlayerMarker(d.devmode))
    return FailAt(g, 1, "devmode.marker: the document DEVMODE lacks the player's mark", r.pos);
  // This must come before StartDocW, which could open the output and overwrite the journal being
  // played.
  if (NamesTheJournal(g)) return FailAt(g, 1, "dochead.output: the output name is the journal itself", r.pos);

  // The position is kept across the initialisation and put back, so that play goes on from this
  // record.
  const uint64_t pos = g->qwRecordPos;
  InitialiseJournalPlayer(g);
  g->qwRecordPos = pos;
  if (g->iError == 0) CompletePageLayout(g);
  if (g->iError != 0) return g->iError;

  std::vector<uint8_t> forPrinter;
  try {
    // AskForSimplex is given a copy, so the journal's own bytes stay as they were read.
    forPrinter.assign(d.devmode.begin(), d.devmode.end());
  } catch (const std::bad_alloc&) {
    return Fail(g, 1, "memory: the document DEVMODE");
  }
  AskForSimplex(g, forPrinter.data(), forPrinter.size());
  g->hdc = CreateDCW(u"winspool", g->lpszPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(forPrinter.data()));
  if (g->hdc == nullptr) return Fail(g, 1, "CreateDCW failed");
  // The context is set before the procedure is registered, because GDI passes AbortProc only a DC
  // and an error code.
  SetAbortContext(g);
  SetAbortProc(g->hdc, &AbortProc);
  DoStartDoc(g);
  // If the document has started, the DC is kept even on an error, since DoEndDoc still needs it to
  // close or abort the document.
  if (g->iError != 0 && !g->fDocStarted) {
    DeleteDC(g->hdc);
    g->hdc = nullptr;
  }
  return g->iError;
}

int32_t DoPreStartDocEscapes(PlayerGlobals* g) {
  if (g->cbEscapes == 0) return g->iError;
  std::vector<journal::EscapeEntry> entries;
  journal::ParseError e;
  const journal::Bytes block = g->journal.bytes.subspan(g->dwEscapeOffset, g->cbEscapes);
  // The whole block is parsed before the first escape is sent, so a malformed block sends nothing
  // to the driver.
  if (!journal::ParseEscapeBlock(block, g->dwEscapeOffset, entries, &e)) return FailParse(g, e);
  for (const journal::EscapeEntry& entry : entries)
    if (EscapeRecord(g, entry) != 0) break;
  return g->iError;
}

int32_t DoStartDoc(PlayerGlobals* g) {
  if (DoPreStartDocEscapes(g) != 0) return g->iError;
  DOCINFOW di{};
  di.cbSize = DOCINFOW_SIZE_COMPAT;
  di.lpszDocName = g->lpszDocument;
  // An empty output name is passed as null, which makes GDI print to the DC's own device.
  di.lpszOutput = g->lpszOutput != nullptr && *g->lpszOutput != 0 ? g->lpszOutput : nullptr;
  di.lpszDatatype = u"Raw";
  di.fwType = 0;
  if (StartDocW(g->hdc, &di) <= 0) return StartFailure(g, "StartDocW refused the document");
  g->fDocStarted = true;
  g->fPageOpen = 0;
  SetGraphicsMode(g->hdc, GM_ADVANCED);
  for (const auto& [esc, value] : {std::pair{kEscTotalPhysPages, g->iTotalPhysPages},
                                   std::pair{kEscTotalJobPages, g->iTotalJobPages}}) {
    int32_t in = value, out = 0;
    // The result is ignored: a driver that does not know these escapes does not stop the job.
    ExtEscape(g->hdc, esc, 4, reinterpret_cast<const char*>(&in), 4, reinterpret_cast<char*>(&out));
  }
  return g->iError;
}

int32_t EscapeRecord(PlayerGlobals* g, const journal::EscapeEntry& e) {
  // Only the escapes the recorder writes go back to the driver.
  if (!IsReplayedEscape(e.escape)) return g->iError;
  // DOWNLOADFACE needs its recorded font selected around it.
  if (e.escape == jl::kEscapeDownloadFace) return DownloadFaceRecord(g, e);
  // ExtEscape takes the size as an int, and 0x80000000 would arrive there as a negative number.
  if (e.size > 0x7FFFFFFFu) return FailAt(g, 1, "escape.size: escape data beyond 31 bits", e.pos);
  uint8_t local[kLocalEscapeBuffer];
  // Stays null for an escape without data. Up to 32 bytes go into the local buffer and larger data
  // onto the heap, which the unique_ptr frees on return.
  uint8_t* data = nullptr;
  std::unique_ptr<uint8_t[]> heap;
  if (e.size > 0) {
    if (e.size <= kLocalEscapeBuffer) {
      data = local;
    } else {
      heap.reset(new (std::nothrow) uint8_t[e.size]);
      if (!heap) return Fail(g, 1, "memory: escape data");
      data = heap.get();
    }
    std::memcpy(data, e.data.data(), e.size);
  }
  // The depth follows the path escapes as they are replayed, so it must change here together with
  // the call that opens or closes the path.
  if (e.escape == kEscBeginPath) ++g->iPathDepth;
  if (e.escape == kEscEndPath) --g->iPathDepth;
  ExtEscape(g->hdc, e.escape, static_cast<int>(e.size), reinterpret_cast<const char*>(data), 0, nullptr);
  return g->iError;
}

}  // namespace velq::player
