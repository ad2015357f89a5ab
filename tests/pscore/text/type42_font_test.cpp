// Type 42 fonts of TrueType files, through the real core module.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/pscore/text/text_fixture.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::FontObjectBuilder;
using velq::test::Raster;
using velq::test::StringObjectBuilder;

std::string FileBytes(const std::string& path) {
  velq::plat::FontFileBytes file = velq::plat::ReadFontFile(path);
  return file != nullptr ? std::string(file->begin(), file->end()) : std::string();
}

FontObjectBuilder FaceOf(const std::string& bytes, const velq::plat::FontRealisation& how) {
  auto file = std::make_shared<const std::vector<BYTE>>(bytes.begin(), bytes.end());
  velq::plat::TrueTypeFaceRef face = velq::plat::OpenTrueTypeFace(file, 0);
  EXPECT_TRUE(face != nullptr) << GetLastError();
  return FontObjectBuilder::TrueType(face, how);
}

void Type42(_CDEVMODE* dm) {
  SetField(dm, "iDownloadFontFmt", 2);
  SetField(dm, "DSDownloadFontFmt", 2);
}

TEST_F(TextJobTest, Type42Scratch) {
  const std::string subset =
      velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(u"Hamburgefonstiv", u"Velq Subset").Write();
  FontObjectBuilder font = FaceOf(subset, FontObjectBuilder::Upright(EmAt600(24)));
  StringObjectBuilder text = LaidOut(font, u"Hamburg", POINTL{20, 200}, true);
  StringObjectBuilder more = LaidOut(font, u"fonts", POINTL{20, 400});
  JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) {
    EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
    EXPECT_TRUE(Draw(so, out, more.get(), font.get()));
  }, 1, Type42);
  FILE* f = std::fopen("/tmp/t42/subset.ps", "wb");
  std::fwrite(job.stream.data(), 1, job.stream.size(), f);
  std::fclose(f);
  Render(job.stream);
}

}  // namespace
}  // namespace velq::pscore::test
