// Message boxes: recorded, answered by the tests' handlers, and otherwise ended with their cancel
// answer and one line on the debug output.
#include "platform/windowing/message_box.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/sysinfo.h"
#include "platform/windowing/internal/desktop.h"

namespace velq::plat::win {

namespace {

// Answers message boxes without showing anything. MessageBoxW checks the type and the owner,
// copies out the first registered handler that matches, calls it with the lock released, and
// appends the outcome to the records. Handlers and records share one process-wide Boxes object
// behind one mutex, and the Velq functions register, read and clear them. A handler has to be
// registered before the box it should answer is shown.
struct Handler {
  bool anyText, anyCaption;
  std::u16string text, caption;
  VELQ_MESSAGEBOX_HANDLER fn;
  void* context;
};

struct Box {
  HWND owner;
  UINT type;
  int answer;
  bool answered;
  std::u16string text, caption;
};

struct Boxes {
  std::mutex mu;
  std::vector<Handler> handlers;
  std::vector<Box> records;
};

Boxes& State() {
  static Boxes* s = new Boxes;  // kept for the life of the process
  return *s;
}

// The buttons of each type, the cancel answer first.
const std::vector<int>& Buttons(UINT buttons) {
  static const std::vector<int> kButtons[] = {
      {IDOK}, {IDCANCEL, IDOK}, {IDABORT, IDRETRY, IDIGNORE}, {IDCANCEL, IDYES, IDNO}, {IDNO, IDYES},
      {IDCANCEL, IDRETRY},
  };
  // The index must already be at most MB_RETRYCANCEL. MB_YESNO is 4 and picks {IDNO, IDYES}, whose
  // front is the cancel answer IDNO.
  return kButtons[buttons];
}

void CopyCut(WCHAR* out, size_t room, const std::u16string& s) {
  // Room counts the terminator and must be at least 1, since 0 - 1 would wrap. A 300-character
  // caption in room for 256 keeps 255 characters and the null.
  const size_t n = std::min(room - 1, s.size());
  std::copy_n(s.data(), n, out);
  out[n] = 0;
}

// One line: no line break of the text survives.
std::u16string DebugLine(const std::u16string& caption, const std::u16string& text) {
  std::u16string line = u"MessageBox \"" + caption + u"\": " + text;
  std::replace_if(line.begin(), line.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  return line + u"\n";
}

}  // namespace

}  // namespace velq::plat::win


using namespace velq::plat::win;

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  const UINT buttons = uType & MB_TYPEMASK;
  // The mask lets 0 to 15 through, but the button table ends at 5.
  if (buttons > MB_RETRYCANCEL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (hWnd != nullptr && !FindWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Box box{hWnd, uType, 0, false, lpText != nullptr ? std::u16string(lpText) : std::u16string(),
          lpCaption != nullptr ? std::u16string(lpCaption) : std::u16string(u"Error")};
  Boxes& s = State();
  std::optional<Handler> found;
  {
    // The handler is copied so that the lock can be dropped before the call: a handler may itself
    // show a box or use the Velq functions, which lock the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(s.mu);
    for (const Handler& h : s.handlers) {
      if ((h.anyText || h.text == box.text) && (h.anyCaption || h.caption == box.caption)) {
        found = h;
        break;
      }
    }
  }
  const std::vector<int>& offered = Buttons(buttons);
  // This stands when no handler matches or when a handler returns a button the box lacks; answered
  // then stays false.
  box.answer = offered.front();
  if (found) {
    const int answer = found->fn(hWnd, box.text.c_str(), box.caption.c_str(), uType, found->context);
    if (std::find(offered.begin(), offered.end(), answer) != offered.end()) {
      box.answer = answer;
      box.answered = true;
    }
  } else {
    OutputDebugStringW(DebugLine(box.caption, box.text).c_str());
  }
  const int answer = box.answer;
  std::lock_guard<std::mutex> lock(s.mu);
  // Recorded after the handler has returned, so a box shown from inside a handler comes before the
  // outer one in the records.
  s.records.push_back(std::move(box));
  return answer;
}

BOOL VelqAddMessageBoxHandler(LPCWSTR text, LPCWSTR caption, VELQ_MESSAGEBOX_HANDLER handler, void* context) {
  if (handler == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The flags keep NULL apart from an empty string: NULL matches any text, while "" matches just
  // an empty one.
  Handler h{text == nullptr, caption == nullptr, text != nullptr ? std::u16string(text) : std::u16string(),
            caption != nullptr ? std::u16string(caption) : std::u16string(), handler, context};
  Boxes& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.handlers.push_back(std::move(h));
  return TRUE;
}

void VelqClearMessageBoxHandlers(void) {
  Boxes& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.handlers.clear();
}

DWORD VelqMessageBoxCount(void) {
  Boxes& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return static_cast<DWORD>(s.records.size());
}

BOOL VelqGetMessageBoxRecord(DWORD index, VELQ_MESSAGEBOX_RECORD* record) {
  Boxes& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (record == nullptr || index >= s.records.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The reference holds while the lock does, as another thread's box could make the vector
  // reallocate.
  const Box& b = s.records[index];
  record->hwndOwner = b.owner;
  record->uType = b.type;
  record->iAnswer = b.answer;
  record->bAnswered = b.answered ? TRUE : FALSE;
  CopyCut(record->szText, VELQ_MESSAGEBOX_TEXT, b.text);
  CopyCut(record->szCaption, VELQ_MESSAGEBOX_CAPTION, b.caption);
  return TRUE;
}

void VelqClearMessageBoxRecords(void) {
  Boxes& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.records.clear();
}
