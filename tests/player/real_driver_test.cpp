// The player program over the real family-A driver: a journal that carries the installed
// printer's name and its job DEVMODE with the player's mark prints one page that Ghostscript
// renders at the DEVMODE's paper size.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "tests/graphics/job_checks.h"
#include "tests/player/real_driver_fixture.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::PlayerRealDriverTest;
using velq::test::RunPlayer;
using velq::test::MarkedJobDevmode;

TEST_F(PlayerRealDriverTest, OnePagePrintsAtTheJournalsPaperSize) {
  const std::u16string model = u"TOVAR QN-410 PS";
  ASSERT_TRUE(VelqInstallPrinter(model.c_str(), model.c_str(), FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL",
                                 nullptr, nullptr, nullptr, nullptr));
  struct Paper {
    const char* name;
    double w, l;
    uint16_t code;
  };
  for (const Paper& paper : {Paper{"A4", 595, 842, 9}, Paper{"Letter", 612, 792, 1}}) {
    SCOPED_TRACE(paper.name);
    const std::string out = *scratch_ / (std::string(paper.name) + ".ps");
    velq::test::JDocHead doc;
    doc.printer = model;
    doc.output = FromUtf8(out);
    doc.document = u"Replay";
    doc.devmode = MarkedJobDevmode(model, paper.name);
    ASSERT_FALSE(doc.devmode.empty());
    velq::test::JJobFinish jf;
    jf.wLayoutType = 1;
    jf.wNupColumns = 1;
    jf.wNupRows = 1;
    jf.wJobFinishFlags = 0;
    velq::test::JournalBuilder b;
    b.DocHead(doc);
    b.JobFinish(jf);
    // The side is printed with its page's paper.
    b.BeginPage(paper.code);
    b.EndPage();
    const velq::test::ByteVec bytes = b.Build();
    const std::string journal = *scratch_ / "job.jnl";
    ASSERT_TRUE(velq::test::WriteFileBytes(journal, std::string(bytes.begin(), bytes.end())));
    // The command line the printer interface DLL builds: "%s -j%s -l%s -d".
    EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
    EXPECT_NE(access(journal.c_str(), F_OK), 0);
    velq::test::JobExpectation e;
    e.pages = 1;
    e.widthPt = paper.w;
    e.lengthPt = paper.l;
    velq::test::ExpectJob(velq::test::ReadFileBytes(out), e, paper.name);
  }
}

}  // namespace
