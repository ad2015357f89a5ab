// The output writer: writes with section brackets, flush, formatted, hex and integer writes.
#include "pscore/output/writer.h"

#include <climits>
#include <cstdarg>
#include <cstring>

#include "pscore/output/filter_stack.h"
#include "pscore/output/formatter.h"
#include "pscore/output/framed_records.h"
#include "pscore/pool/core_pool.h"

namespace velq::pscore {

// Text, formatted output, hex and integers are all turned into bytes here, and each of these
// writers ends in WriteBytes, the one gate to the top filter. The gate checks the job flags, lets
// the page start if needed, brackets a change of data mode, and only then passes the bytes down.
// Flushing takes a separate road that skips the page check and empties the filters before the
// record buffer. The current mode and the flags live in CoreOutput, so one call's mode holds for
// the next.
const char kBeginDataSection[] = "%%BeginDocument: Postscript_Data\n";
const char kEndDataSection[] = "%%EndDocument\n";

namespace {

constexpr size_t kLocalBuffer = 512;

bool PageMayFlow(const CoreOutput& out) { return (out.dwPageFlags & (kPageBegun | kDocumentEnding)) != 0; }

BOOL BeginPage(CoreOutput& out) {
  if (out.hooks == nullptr || out.hooks->BeginPageIfNeeded == nullptr) return TRUE;
  return out.hooks->BeginPageIfNeeded(&out);
}

// Whether output may go out now: the page is running, or the page start let it through. A page
// whose output is suppressed does not begin, and what it writes is refused.
bool MayWrite(CoreOutput& out) {
  if (PageMayFlow(out)) return true;
  if (!BeginPage(out)) return false;
  // The flags are read again because the page start may have set them. With no hook and neither
  // flag set, output still passes unless the suppressed bit is on.
  return PageMayFlow(out) || (out.dwJobFlags & kJobPageSuppressed) == 0;
}

// The bracket of a mode change; FALSE when it could not be written.
BOOL ChangeMode(CoreOutput& out, INT mode) {
  if (mode == out.iDataMode || out.fDataModeLocked || mode == kModeKeep) return TRUE;
  INT old = out.iDataMode;
  // The new mode is stored before the bracket is written, because the bracket goes through
  // WriteBytes, which calls back here. Seeing the mode already equal, that inner call returns at
  // once; stored later, the two would recurse without end.
  out.iDataMode = mode;
  if (!MayWrite(out)) return TRUE;
  if (old == kModePostScript && mode == kModeData) {
    return WriteBytes(out, kBeginDataSection, sizeof kBeginDataSection - 1, kModeData);
  }
  if (old == kModeData && mode == kModePostScript) {
    return WriteBytes(out, kEndDataSection, sizeof kEndDataSection - 1, kModePostScript);
  }
  return TRUE;
}

// A buffer of n bytes: the local one when it is large enough, else one from the pool.
class ScratchBuffer {
 public:
  // Leaves data_ null when the pool has no memory, so callers test data() before use.
  explicit ScratchBuffer(size_t n) : data_(n <= kLocalBuffer ? local_ : static_cast<char*>(CoreHeapAlloc(n))) {}
  ~ScratchBuffer() {
    if (data_ != local_) CoreHeapFree(data_);
  }
  // A copy would point into the other object's local_ or free the same pool block twice.
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  char* data() { return data_; }

 private:
  char local_[kLocalBuffer];
  char* data_;
};

bool TokensInForce(const CoreOutput& out) { return out.fBinaryTokens && out.fBinaryTokensPage; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Any other character counts as 0, so "4G" gives 0x40.
  return 0;
}

// One integer as a binary token or decimal text; returns the bytes written (at most 11).
size_t PutInteger(char* out, INT v, bool binary) {
  if (binary) return PutBinaryInteger(reinterpret_cast<BYTE*>(out), v);
  return PutDecimal(out, v);
}

constexpr size_t kMaxIntegerText = 12;  // "-2147483648" and a blank

}  // namespace

BOOL WriteBytes(CoreOutput& out, const void* data, DWORD length, INT mode) {
  if ((out.dwJobFlags & kJobDisabling) != 0) return FALSE;
  // Comes before the mode change, so a refused write leaves the mode as it was and a bracket never
  // precedes the page start.
  if (!MayWrite(out)) return FALSE;
  if (!ChangeMode(out, mode)) return FALSE;
  return WriteTop(out, data, length);
}

void SetDataMode(CoreOutput& out, INT mode) { ChangeMode(out, mode); }

BOOL FlushOutput(CoreOutput& out) {
  if ((out.dwJobFlags & kJobDisabling) != 0) return FALSE;
  // The filters go first because the sink's flush may append its bytes to the record buffer, which
  // is sent next.
  if (!FlushFilters(out)) return FALSE;
  if (out.records.fFraming) return FlushRecords(out);
  return TRUE;
}

BOOL WriteString(CoreOutput& out, const char* text, INT mode) {
  // A null text counts as empty, but the call still goes on and can change the mode.
  size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n > UINT32_MAX) return FALSE;
  return WriteBytes(out, text, static_cast<DWORD>(n), mode);
}

int WritePrintf(CoreOutput& out, const char* format, ...) {
  bool binary = TokensInForce(out) && !(format[0] == '%' && format[1] == '%');
  auto engine = binary ? FormatBinary : FormatText;
  va_list measure;
  va_start(measure, format);
  va_list args;
  // The measuring pass uses up its argument list, so the second pass needs its own copy.
  va_copy(args, measure);
  size_t n = engine(nullptr, 0, format, measure);
  va_end(measure);
  int result = -1;
  if (n == 0) {
    result = 0;
  } else if (n <= INT_MAX) {
    ScratchBuffer buffer(n);
    if (buffer.data() != nullptr) {
      // The same engine must run in both passes, since the buffer holds exactly the n bytes
      // measured.
      engine(buffer.data(), n, format, args);
      if (WriteBytes(out, buffer.data(), static_cast<DWORD>(n), kModePostScript)) result = static_cast<int>(n);
    }
  }
  va_end(args);
  return result;
}

BOOL WriteHex(CoreOutput& out, DWORD length, const void* data, INT mode) {
  static const char kDigits[] = "0123456789ABCDEF";
  const BYTE* p = static_cast<const BYTE*>(data);
  char line[128];
  size_t n = 0;
  for (DWORD i = 0; i < length; ++i) {
    line[n++] = kDigits[p[i] >> 4];
    line[n++] = kDigits[p[i] & 0xF];
    // 128 digits are 64 input bytes: 65 bytes give one full line, a line break and two digits in
    // the caller's mode, while 64 leave nothing for that last write.
    if (n == sizeof line) {
      if (!WriteBytes(out, line, sizeof line, kModePostScript)) return FALSE;
      if (!WriteBytes(out, "\n", 1, kModePostScript)) return FALSE;
      n = 0;
    }
  }
  if (n == 0) return TRUE;
  return WriteBytes(out, line, static_cast<DWORD>(n), mode);
}

int WriteHexText(CoreOutput& out, const char* text, DWORD length) {
  size_t n = length != 0 ? length : std::strlen(text);
  // The input length is enough, since each character yields at most one byte: "A<1B45>B" shrinks
  // from 8 to 4.
  ScratchBuffer buffer(n);
  if (buffer.data() == nullptr) return 0;
  char* dst = buffer.data();
  size_t used = 0;
  bool hex = false;
  for (size_t i = 0; i < n;) {
    char c = text[i];
    if (!hex) {
      if (c == '<') {
        hex = true;
      } else {
        dst[used++] = c;
      }
      ++i;
    } else if (c == '>') {
      hex = false;
      ++i;
    } else {
      // A pair; a digit missing at the end of the text counts as 0.
      int high = HexValue(c);
      // A run needs an even number of digits before its ">", as one in second place is taken as a
      // digit of value 0.
      int low = i + 1 < n ? HexValue(text[i + 1]) : 0;
      dst[used++] = static_cast<char>(high << 4 | low);
      i += 2;
    }
  }
  if (!WriteBytes(out, dst, static_cast<DWORD>(used), kModePostScript)) return 0;
  return 1;
}

BOOL WriteIntegers(CoreOutput& out, int count, ...) {
  if (count <= 0) return TRUE;
  bool binary = TokensInForce(out);
  ScratchBuffer buffer(static_cast<size_t>(count) * kMaxIntegerText);
  if (buffer.data() == nullptr) return FALSE;
  char* dst = buffer.data();
  size_t used = 0;
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) {
    if (i > 0) dst[used++] = ' ';
    // The arguments must be ints and at least count in number, as nothing here can check them.
    used += PutInteger(dst + used, va_arg(args, int), binary);
  }
  va_end(args);
  return WriteBytes(out, dst, static_cast<DWORD>(used), kModePostScript);
}

BOOL WriteIntegerArray(CoreOutput& out, const INT* values, DWORD count) {
  if (count == 0) return TRUE;
  // Keeps the byte total within a DWORD, so the size product and the cast below cannot wrap; the
  // limit is 357,913,941 values.
  if (count > UINT32_MAX / kMaxIntegerText) return FALSE;
  bool binary = TokensInForce(out);
  ScratchBuffer buffer(static_cast<size_t>(count) * kMaxIntegerText);
  if (buffer.data() == nullptr) return FALSE;
  char* dst = buffer.data();
  size_t used = 0;
  for (DWORD i = 0; i < count; ++i) {
    used += PutInteger(dst + used, values[i], binary);
    dst[used++] = ' ';
  }
  return WriteBytes(out, dst, static_cast<DWORD>(used), kModePostScript);
}

BOOL WriteDev(CoreOutput& out, DWORD, const void* data, DWORD length) {
  return WriteBytes(out, data, length, kModePostScript);
}

}  // namespace velq::pscore
