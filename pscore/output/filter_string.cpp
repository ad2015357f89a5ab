// The PostScript string encoder: the body of a string literal without its parentheses. Backspace,
// tab, line feed, form feed and carriage return become "\b", "\t", "\n", "\f" and "\r"; "(", ")"
// and "\" get a backslash before them; other bytes below 32 or above 126 become a backslash and
// three octal digits. Output is written below when 4,092 bytes have collected and at the end of
// every write.
#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"

namespace velq::pscore {
namespace {

constexpr DWORD kSendAt = 4092;

struct StringState {
  FilterOutput<4096> out;
};

// The escaped form of one byte; returns its length (1, 2 or 4).
inline DWORD Escape(BYTE b, BYTE* d) {
  char named = 0;
  switch (b) {
    case '\b': named = 'b'; break;
    case '\t': named = 't'; break;
    case '\n': named = 'n'; break;
    case '\f': named = 'f'; break;
    case '\r': named = 'r'; break;
    case '(':
    case ')':
    case '\\': named = static_cast<char>(b); break;
    default: break;
  }
  if (named != 0) {
    d[0] = '\\';
    d[1] = static_cast<BYTE>(named);
    return 2;
  }
  if (b < 32 || b > 126) {
    d[0] = '\\';
    d[1] = static_cast<BYTE>('0' + (b >> 6));
    d[2] = static_cast<BYTE>('0' + ((b >> 3) & 7));
    d[3] = static_cast<BYTE>('0' + (b & 7));
    return 4;
  }
  d[0] = b;
  return 1;
}

BOOL StringInit(CoreOutput*, FilterNode* node, const void*) { return NewFilterState<StringState>(node) != nullptr; }

BOOL StringWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return TRUE;
  auto& o = FilterState<StringState>(node)->out;
  if (o.fill >= kSendAt && !o.Drain(out, node)) return FALSE;
  for (DWORD i = 0; i < length; ++i) {
    o.fill += Escape(data[i], o.bytes + o.fill);
    if (o.fill >= kSendAt && !o.Drain(out, node)) return FALSE;
  }
  return o.Drain(out, node);
}

BOOL StringFlush(CoreOutput* out, FilterNode* node) {
  if (!FilterState<StringState>(node)->out.Drain(out, node)) return FALSE;
  return FlushDown(out, node);
}

BOOL StringClose(CoreOutput* out, FilterNode* node) {
  BOOL ok = FilterState<StringState>(node)->out.Drain(out, node);
  FreeFilterState(node);
  return ok;
}

const FilterOps kStringOps = {StringWrite, StringInit, StringFlush, StringClose};

}  // namespace

const FilterOps& StringFilterOps() { return kStringOps; }

}  // namespace velq::pscore
