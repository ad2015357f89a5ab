// The eexec sections of a stream read back: the hex digits after "currentfile eexec" up to the
// zeros that end the section, decrypted with the Type 1 cipher.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velq::pscore::test {

// The Type 1 cipher backwards.
inline std::string Decrypt(const std::string& cipher, uint16_t key, size_t skip = 4) {
  std::string plain;
  uint32_t r = key;
  for (unsigned char c : cipher) {
    plain.push_back(static_cast<char>(c ^ (r >> 8)));
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
  }
  return plain.size() >= skip ? plain.substr(skip) : std::string();
}

// Every eexec section of the stream (hex), decrypted.
inline std::vector<std::string> EexecSections(const std::string& ps) {
  std::vector<std::string> out;
  const std::string start = "currentfile eexec\n", zeros = "\n" + std::string(64, '0');
  for (size_t at = ps.find(start); at != std::string::npos; at = ps.find(start, at + 1)) {
    const size_t from = at + start.size();
    const size_t end = ps.find(zeros, from);
    if (end == std::string::npos) break;
    std::string bytes;
    int high = -1;
    for (size_t i = from; i < end; ++i) {
      const char c = ps[i];
      int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
    }
    out.push_back(Decrypt(bytes, 55665));
  }
  return out;
}

}  // namespace velq::pscore::test
