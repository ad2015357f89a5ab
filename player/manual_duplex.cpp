// The pause between the two passes of a manual duplex job: the driver marks the place in its
// output, and a message box owned by the main window tells the user to turn the printed sheets.
// The message may come from the journal: it is never used as a format, only its first "%d" is
// replaced by the number of sides printed so far and "%%" by "%".
#include <string>

#include "platform/windowing/message_box.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {
constexpr int kEscManualDuplexPause = 15202;
constexpr int kStrDefaultManualDuplex = 805;
}  // namespace

const WCHAR* GetManualDuplexString(PlayerGlobals* g) {
  const WORD flags = JobFinishOf(g).wJobFinishFlags;
  // String ids are 16-bit: a larger one names no string.
  if ((flags & jl::kJfMessageId) != 0)
    return jfGetStringFromID(g, kStrManualDuplex, g->iMessageId <= 0xFFFF ? static_cast<int>(g->iMessageId) : 0);
  if ((flags & jl::kJfMessageText) != 0 && g->lpszMessage != nullptr) return g->lpszMessage;
  return jfGetStringFromID(g, kStrManualDuplex, kStrDefaultManualDuplex);
}

std::u16string FormatManualDuplexText(const WCHAR* text, int32_t count) {
  std::u16string out;
  if (text == nullptr) return out;
  bool replaced = false;
  for (const WCHAR* c = text; *c != 0; ++c) {
    if (c[0] == u'%' && c[1] == u'%') {
      out += u'%';
      ++c;
    } else if (!replaced && c[0] == u'%' && c[1] == u'd') {
      const std::string digits = std::to_string(count);
      out.append(digits.begin(), digits.end());
      replaced = true;
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

void ManualDuplexMessage(PlayerGlobals* g, int32_t count) {
  const std::u16string text = FormatManualDuplexText(GetManualDuplexString(g), count);
  ExtEscape(g->hdc, kEscManualDuplexPause, 0, nullptr, 0, nullptr);
  MessageBoxW(static_cast<HWND>(g->hwnd), text.c_str(), g->lpszDocument, MB_OK);
}

}  // namespace velq::player
