// Ini files as lines of text: reading in the encodings the profile accepts, finding sections and
// keys without regard to case, and editing them in place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace velq::plat::ini {

// UTF-16LE or UTF-8 after a byte-order mark, else code page 1252.
std::u16string DecodeIniBytes(std::string_view bytes);

class IniText {
 public:
  IniText() = default;
  explicit IniText(std::string_view bytes);

  // The value of a key (blanks and one pair of enclosing quotes removed); false when missing.
  bool Find(std::u16string_view section, std::u16string_view key, std::u16string* value) const;
  std::vector<std::u16string> Sections() const;
  std::vector<std::u16string> Keys(std::u16string_view section) const;

  // value NULL deletes the key; key NULL (with any value) deletes the section. True when changed.
  bool Write(std::u16string_view section, const std::u16string* key, const std::u16string* value);

  // UTF-8 with a byte-order mark, one line per "\r\n".
  std::string Serialize() const;

 private:
  // Index of the section's header line, or npos.
  size_t SectionLine(std::u16string_view section) const;
  // One past the last line of the section that starts at header.
  size_t SectionEnd(size_t header) const;

  std::vector<std::u16string> lines_;
};

}  // namespace velq::plat::ini
