// A TrueType face that covers Cyrillic only: a copy of DejaVu Sans's Cyrillic letters (and the
// space) under a family name of the test's own, whose OS/2 code-page ranges name code page 1251
// alone. The GDI client's mapper tests and the journal player's text tests choose fonts by it.
#pragma once

#include <string>

namespace velq::test {

// The font file's bytes; an empty string (and a test failure) when DejaVu Sans cannot be read.
std::string MakeCyrillicOnlyFont(const std::u16string& family);

}  // namespace velq::test
