// Random edits of a journal for the mutated-journal smokes: one to four bytes, each set at random,
// with one bit flipped or incremented.
#pragma once

#include <random>

#include "tests/support/journal_builder.h"

namespace velq::test {

inline void MutateJournal(ByteVec& j, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const size_t at = rng() % j.size();
    switch (rng() % 3) {
      case 0: j[at] = static_cast<uint8_t>(rng()); break;
      case 1: j[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      default: j[at] = static_cast<uint8_t>(j[at] + 1); break;
    }
  }
}

}  // namespace velq::test
