// The core's formatting engines: text directives, 24.8 fixed point and binary number tokens.
#include "pscore/output/formatter.h"

#include <cstdint>

namespace velq::pscore {
namespace {

// Collects the result; counts what does not fit.
class Output {
 public:
  Output(char* buf, size_t cap) : buf_(buf), cap_(cap) {}
  void Put(char c) {
    // A character past cap is dropped but still counted, so length() can exceed cap, and with cap
    // 0 buf is never touched.
    if (len_ < cap_) buf_[len_] = c;
    ++len_;
  }
  void Put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(s[i]);
  }
  size_t length() const { return len_; }

 private:
  char* buf_;
  size_t cap_;
  size_t len_ = 0;
};

// Negating as unsigned keeps the lowest INT defined: -2147483648 gives 2147483648.
uint32_t Magnitude(INT v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

size_t PutUnsigned(char* out, uint32_t v) {
  char digits[10];
  size_t n = 0;
  // Digits come out lowest first and are reversed below. The loop runs at least once, so 0 gives
  // "0", and ten digits hold 4294967295.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

void PutHex(Output& o, uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  size_t n = 0;
  do {
    digits[n++] = kDigits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  // Pads a single digit only: 0xA gives "0A" and 0 gives "00".
  if (n < 2) digits[n++] = '0';
  while (n > 0) o.Put(digits[--n]);
}

// 24.8 fixed point: the fraction in rounded thousandths, written without trailing zeros.
void PutFixed(Output& o, INT v) {
  if (v < 0) o.Put('-');
  uint32_t m = Magnitude(v);
  char text[10];
  o.Put(text, PutUnsigned(text, m >> 8));
  uint32_t f = m & 0xFF;
  if (f == 0) return;
  // Scales to hundred-thousandths, then rounds to thousandths: 128 gives 500 (".5") and 1 gives
  // 390, then 4 (".004"). The largest fraction, 255, gives 996, so rounding never carries into the
  // integer part.
  uint32_t r = ((f * 100000u / 256u) + 50u) / 100u;
  o.Put('.');
  o.Put(static_cast<char>('0' + r / 100));
  // The second digit is written even when it is 0 if a third one follows, as in ".004".
  if (r % 100 != 0) o.Put(static_cast<char>('0' + r / 10 % 10));
  if (r % 10 != 0) o.Put(static_cast<char>('0' + r % 10));
}

size_t Format(char* buf, size_t cap, const char* format, va_list args, bool binary) {
  Output o(buf, cap);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      o.Put(*p);
      continue;
    }
    char d = *++p;
    // p already stands on the NUL here; going on would let the loop step past the end of the
    // format.
    if (d == '\0') break;
    switch (d) {
      case 'd':
      case 'l':
      case 'u': {
        INT v = va_arg(args, int);
        // The binary engine ignores the signedness of the directive: %u with 0xFFFFFFFF writes the
        // same token as %d with -1.
        if (binary) {
          BYTE token[kMaxBinaryToken];
          size_t n = PutBinaryInteger(token, v);
          for (size_t i = 0; i < n; ++i) o.Put(static_cast<char>(token[i]));
          // A token has a fixed length given by its first byte, so it needs no blank to separate
          // it from what follows.
          if (p[1] == ' ') ++p;
        } else {
          char text[11];
          o.Put(text, d == 'u' ? PutUnsigned(text, static_cast<uint32_t>(v)) : PutDecimal(text, v));
        }
        break;
      }
      case 'x':
      case 'X':
        PutHex(o, static_cast<uint32_t>(va_arg(args, int)));
        break;
      case 'f':
        PutFixed(o, va_arg(args, int));
        break;
      case 'b':
        if (va_arg(args, int) != 0) {
          o.Put("true", 4);
        } else {
          o.Put("false", 5);
        }
        break;
      case 'c':
        o.Put(static_cast<char>(va_arg(args, int) & 0xFF));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s != nullptr) {
          while (*s != '\0') o.Put(*s++);
        }
        break;
      }
      default:
        o.Put(d);
        break;
    }
  }
  return o.length();
}

}  // namespace

size_t PutBinaryInteger(BYTE* out, INT value) {
  uint32_t m = Magnitude(value);
  uint32_t u = static_cast<uint32_t>(value);
  // The test is on the magnitude, so -1 becomes 136, 255, while -128 already takes the three-byte
  // form. In the same way 300 becomes 135, 44, 1, and -32768 takes five bytes.
  if (m < 128) {
    out[0] = 136;
    out[1] = static_cast<BYTE>(u & 0xFF);
    return 2;
  }
  if (m < 32768) {
    out[0] = 135;
    out[1] = static_cast<BYTE>(u & 0xFF);
    out[2] = static_cast<BYTE>((u >> 8) & 0xFF);
    return 3;
  }
  out[0] = 133;
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<BYTE>((u >> (8 * i)) & 0xFF);
  return 5;
}

size_t PutDecimal(char* out, INT value) {
  size_t n = 0;
  if (value < 0) out[n++] = '-';
  return n + PutUnsigned(out + n, Magnitude(value));
}

size_t FormatText(char* buf, size_t cap, const char* format, va_list args) {
  return Format(buf, cap, format, args, false);
}

size_t FormatBinary(char* buf, size_t cap, const char* format, va_list args) {
  return Format(buf, cap, format, args, true);
}

size_t FormatString(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // One byte is held back for the NUL. With size 8 and a result of 12 characters, 7 are kept, the
  // NUL goes to buf[7] and 12 is returned.
  size_t n = Format(buf, size > 0 ? size - 1 : 0, format, args, false);
  va_end(args);
  if (size > 0) buf[n < size ? n : size - 1] = '\0';
  return n;
}

}  // namespace velq::pscore
