// The core's formatting engines.
//
// Directives (each takes one argument of its own C type: int for %d %l %u %x %X %f %b %c, a
// NUL-terminated const char* for %s):
//   %d %l  signed decimal          %u  unsigned decimal
//   %x %X  upper-case hex, at least two digits
//   %f     24.8 fixed point: sign, integer part, up to three rounded decimals, no trailing zeros
//   %b     "true" / "false"        %c  the low byte         %s  the text
// A percent sign before any other character writes that character; one at the end ends the format.
// The binary engine writes %d %l %u as PostScript binary number tokens and drops a single blank
// that directly follows such a directive.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/base/types.h"

namespace velq::pscore {

// Binary number tokens: 136 + 1 byte below a magnitude of 128, 135 + 2 bytes (low byte first)
// below 32768, else 133 + 4 bytes. Writes at most kMaxBinaryToken bytes; returns the count.
constexpr size_t kMaxBinaryToken = 5;
size_t PutBinaryInteger(BYTE* out, INT value);

// Decimal text of a signed value into out (at least 11 bytes, no NUL); returns the count.
size_t PutDecimal(char* out, INT value);

// Both engines write at most cap bytes of the result into buf (no NUL) and return the length of
// the whole result, so that a first call with cap 0 measures.
size_t FormatText(char* buf, size_t cap, const char* format, va_list args);
size_t FormatBinary(char* buf, size_t cap, const char* format, va_list args);

// The text engine into a buffer of size bytes, always NUL-terminated when size > 0. Returns the
// length of the whole result; a result of size or more did not fit and was cut.
size_t FormatString(char* buf, size_t size, const char* format, ...);

}  // namespace velq::pscore
