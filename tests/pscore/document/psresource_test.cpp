// The procset download of the DOWNLOADHEADER escape: the core's procset (the encapsulated one for
// EPS output), the language library's error handler when asked and the job has it, the ends of the
// dictionary and the resource, then the colour-space selection; Ghostscript runs what it writes.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/module.h"
#include "pscore/document/document_control.h"
#include "tests/pscore/fixtures/pdev_fixture.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

HMODULE DataModule(const std::string& path) {
  const std::u16string wide(path.begin(), path.end());
  return LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

class ProcsetDownloadTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    // The core's resources come from the core's module, the error handler from the language library.
    core = DataModule(std::string(VELQ_TEST_MODULE_DIR) + "/VelqCorePs.DLL");
    lang = DataModule(std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL");
    ASSERT_NE(core, nullptr);
    ASSERT_NE(lang, nullptr);
    GetFuncTable(core);
    velq::test::McbSpec spec;
    spec.langRes = lang;
    UseModel(spec);
  }
  void TearDown() override {
    PdevTest::TearDown();
    GetFuncTable(nullptr);
    FreeLibrary(lang);
    FreeLibrary(core);
  }
  HMODULE core = nullptr;
  HMODULE lang = nullptr;
};

TEST_F(ProcsetDownloadTest, SendsTheProcsetAsTheJobAsks) {
  const struct {
    bool eps, sendHeader, errHandler, asked;
  } cases[] = {
      {false, true, true, true}, {false, true, true, false}, {false, true, false, true},
      {false, false, true, true}, {true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.eps) + std::to_string(c.sendHeader) + std::to_string(c.errHandler) +
                 std::to_string(c.asked));
    printer->StartJob();
    std::vector<BYTE> image = DefaultImage();
    StoreNamed(image.data(), "iOutputDestination", c.eps ? 1 : 0);
    StoreNamed(image.data(), "fSendHeader", c.sendHeader);
    StoreNamed(image.data(), "fErrHandler", c.errHandler);
    PDEV* pdev = Enable(AsDevmode(image));
    ASSERT_NE(pdev, nullptr);
    SendProcset(pdev, c.asked);
    const std::string out = Output(pdev);
    Disable(pdev);

    const std::string dict = c.eps ? "QVZ_EPS_97" : "QVZ_PS_97";
    const std::string selection = dict + " begin 0 select_cspace end \n";
    if (!c.sendHeader) {
      EXPECT_EQ(out, selection);
      continue;
    }
    const std::string head = "%%BeginResource: procset " + dict + "\n";
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out.substr(0, 60);
    const std::string tail = "end\n%%EndResource\n" + selection;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(out.find("/ErrHandler {") != std::string::npos, c.errHandler && c.asked);

    // The download defines its dictionary and leaves the stacks as it found them.
    const velq::test::RenderResult r = velq::test::RenderPostScript(
        out + "(dicts ) print countdictstack = (operands ) print count = (known ) print " + dict + " type =\n");
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_NE(r.run.out.find("dicts 3\noperands 0\nknown dicttype"), std::string::npos) << r.run.out;
  }
}

}  // namespace
}  // namespace velq::pscore::test
