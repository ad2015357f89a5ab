// MulDiv: a scaled product with the platform's rounding.
#include <cstdint>

#include "platform/base/strings.h"

PLATFORM_API int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  int64_t product = static_cast<int64_t>(nNumber) * nNumerator;  // exact: |product| <= 2^62
  int64_t den = nDenominator;
  if (den < 0) {
    den = -den;
    product = -product;
  }
  // Round half away from zero on the magnitude, then put the sign back.
  bool negative = product < 0;
  uint64_t mag = negative ? 0u - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  uint64_t q = (mag + static_cast<uint64_t>(den) / 2) / static_cast<uint64_t>(den);
  if (negative ? q > 0x80000000ull : q > 0x7FFFFFFFull) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}
