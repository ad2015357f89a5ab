// The Cyrillic-only test face.
#include "tests/support/cyrillic_font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/truetype_writer.h"

namespace velq::test {

namespace {

constexpr char kSource[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr size_t kCodePageRange1 = 78;  // ulCodePageRange1 in OS/2 version 1 and up
constexpr uint32_t kCyrillic1251 = 1u << 2;

}  // namespace

std::string MakeCyrillicOnlyFont(const std::u16string& family) {
  std::ifstream in(kSource, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in || bytes.str().empty()) {
    ADD_FAILURE() << "cannot read " << kSource;
    return {};
  }
  // The space and the 64 letters U+0410 to U+044F make 65 characters; U+0401 and U+0451 lie
  // outside this run.
  std::u16string chars = u" ";
  for (char16_t c = 0x410; c <= 0x44F; ++c) chars.push_back(c);  // А .. я
  TrueTypeFont font = TrueTypeFont::Parse(bytes.str()).Subset(chars, family);
  std::string* os2 = font.Find(SfntTag("OS/2"));
  // Both range words, bytes 78 to 85, must be present; a version 0 table does not define them.
  if (!os2 || os2->size() < kCodePageRange1 + 8 || GetU16(*os2, 0) < 1) {
    ADD_FAILURE() << "the source has no OS/2 code-page ranges";
    return {};
  }
  // os2 points into the font's own table, so these edits must come before Write. Bit 2 alone gives
  // the first word the value 4.
  PutU32(*os2, kCodePageRange1, kCyrillic1251);
  PutU32(*os2, kCodePageRange1 + 4, 0);
  return font.Write();
}

}  // namespace velq::test
