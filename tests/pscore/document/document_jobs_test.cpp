// Whole jobs of the family-A models through the real core and language library: the PJL job
// header and the DSC skeleton of the default stream, jobs of 0, 1 and 3 pages, each rendered by
// Ghostscript with the right number of pages at the right size and no error page.
#include "tests/pscore/fixtures/document_jobs_fixture.h"

namespace velq::pscore::test {
namespace {

// The PJL job header of the default settings (the universal exit before the first line).
const std::vector<std::string> kDefaultHeader = {
    "@PJL JOB\n",
    "@PJL SET JOBBOOKLET = OFF\r\n",
    "@PJL SET OUTTRAY = TRAY1\r\n",
    "@PJL SET OUTFACEMODE = FACEUP\r\n",
    "@PJL SET JOBORDER = ORDERNTO1\r\n",
    "@PJL SET JOBSTAPLE=STAPLENON\r\n",
    "@PJL SET RET = ON\r\n",
    "@PJL SET ECONOMODE = OFF\r\n",
    "@PJL SET HALFTONEENHANCE = OFF\r\n",
    "@PJL SET RESOLUTION = 600\r\n",
    "@PJL SET BINDING=SHORTEDGE\r\n",
    "@PJL SET ORIENTATION = PORTRAIT\r\n",
    "@PJL SET INTERLEAVE = OFF\r\n",
    "@PJL SET SUSPEND=OFF\r\n",
    "@PJL SET NOTIFYJOBEND=OFF\r\n",
    "@PJL SET JOBNAME=\"Test Job\"\r\n",
    "@PJL SET DRIVERNAME=\"\"\r\n",
    "@PJL SET TANDEM=OFF\r\n",
    "@PJL ENTER LANGUAGE = POSTSCRIPT \n",
};

// The DSC comments of a default job of n pages, by keyword.
std::vector<std::string> Skeleton(int pages) {
  std::vector<std::string> k = {"Creator",    "Title",         "BoundingBox", "DocumentNeededResources",
                                "DocumentSuppliedResources", "Pages", "BeginResource", "EndResource",
                                "EndProlog",  "BeginSetup",    "EndSetup"};
  for (int i = 0; i < pages; ++i) {
    for (const char* c : {"BeginPageSetup", "EndPageSetup", "Page", "PageResources"}) k.push_back(c);
  }
  for (const char* c : {"Trailer", "Pages", "DocumentNeededFonts", "DocumentSuppliedFonts", "EOF"}) k.push_back(c);
  return k;
}

// Lines of the default stream, in this order, each one whole (line ends other than LF dropped).
const std::vector<std::string> kDefaultSetup = {
    "%!PS-Adobe-3.0",
    "%%Creator: QVZ PS NT",
    "%%Title: Test Job",
    "%%BoundingBox: 13 13 598 778",
    "%%DocumentNeededResources: (atend)",
    "%%DocumentSuppliedResources: (atend)",
    "%%Pages: (atend)",
    "%%BeginResource: procset QVZ_PS_97",
    "/ErrHandler {",
    "end",
    "%%EndResource",
    "%%EndProlog",
    "%%BeginSetup",
    "QVZ_PS_97 begin",
    "userdict begin",
    "/ErrHandler where {pop ErrHandler} if",
    "statusdict begin statusdict /jobname (Test Job) put end",
    "statusdict begin statusdict /JobTimeout 0 put end",
    "statusdict begin statusdict /WaitTimeout 0 put end",
    "<</DeferredMediaSelection true /MediaPosition 9 /ManualFeed false>> setpagedevice",
    "<</DeferredMediaSelection true /PageSize [612 792] /ImagingBBox null>> setpagedevice",
    "<</DeferredMediaSelection true /PageSize [612 792] /ImagingBBox null>> setpagedevice",
    "<</Duplex false /Tumble false>> setpagedevice",
    "<< /HWResolution [600 600] >> setpagedevice",
    "[currenttransfer /exec load { 1000 dup 0 eq { pop 1000 } if 1000 div exp } /exec load] cvx settransfer",
    "%%EndSetup",
    "%%BeginPageSetup",
    "%%EndPageSetup",
    "%%Page:1 1",
    "%%PageResources: (atend)",
    "1 #C",
    "/iRes 600 def",
    "/NupPage 0 def",
    "startpage",
    "/fNUpDone 1 def",
    "rsej",
};

TEST_F(DocumentJobTest, DefaultJobsOfEachModelHaveTheHeaderAndSkeletonAndRender) {
  for (int model = 0; model < 3; ++model) {
    for (int pages : {1, 3}) {
      SCOPED_TRACE("model " + std::to_string(model) + ", " + std::to_string(pages) + " pages");
      JobSpec spec;
      spec.modelIndex = model;
      spec.pages = pages;
      const JobResult job = Run(spec);
      ASSERT_TRUE(job.enabled);
      EXPECT_TRUE(job.startDoc && job.endDoc);
      for (int i = 0; i < pages; ++i) EXPECT_TRUE(job.startPage[i] && job.sendPage[i]);

      const velq::test::JobParts parts = velq::test::SplitJob(job.stream);
      EXPECT_TRUE(parts.problems.empty()) << Join(parts.problems);
      EXPECT_TRUE(parts.hasJobHeader);
      EXPECT_EQ(parts.pjlLines, kDefaultHeader);
      EXPECT_EQ(parts.after, "\x1B%-12345X@PJL EOJ\n\x1B%-12345X");

      const velq::test::DscReport dsc = velq::test::CheckDsc(parts.postscript);
      EXPECT_TRUE(dsc.ok()) << dsc.Describe();
      EXPECT_EQ(Keywords(dsc), Skeleton(pages));
      EXPECT_EQ(dsc.title, "Test Job");
      EXPECT_EQ(dsc.pages, pages);
      EXPECT_EQ(dsc.trailerPages, pages);
      EXPECT_TRUE(HasLinesInOrder(parts.postscript, kDefaultSetup));
      // Every further page: its own setup, page comment, copies and page frame; the trailer.
      std::vector<std::string> rest;
      for (int p = 2; p <= pages; ++p) {
        const std::string n = std::to_string(p);
        for (const std::string& l : {std::string("%%BeginPageSetup"), std::string("%%EndPageSetup"),
                                     "%%Page:" + n + " " + n, std::string("1 #C"), std::string("startpage"),
                                     std::string("/fNUpDone 1 def"), std::string("rsej")})
          rest.push_back(l);
      }
      for (const char* l : {"%%Trailer", "end end ", "%%Pages: ", "%%EOF"}) rest.push_back(l);
      rest[rest.size() - 2] += std::to_string(pages);
      EXPECT_TRUE(HasLinesInOrder(parts.postscript.substr(parts.postscript.find("rsej\n")), rest));

      ExpectRenders(job.stream, pages, kLetterAt36, "Test Job");
    }
  }
}

TEST_F(DocumentJobTest, AJobWithoutPagesWritesNothingAndGhostscriptAcceptsIt) {
  JobSpec spec;
  spec.pages = 0;
  const JobResult job = Run(spec);
  ASSERT_TRUE(job.enabled);
  EXPECT_TRUE(job.startDoc && job.endDoc);
  // No job start; the model's job-end text exists and is empty, so not even the universal exit.
  EXPECT_EQ(job.stream, "");
  const auto render = velq::test::RenderPostScript(job.stream, 36, false, GsArgs());
  EXPECT_TRUE(render.run.ok()) << render.run.Transcript();
  EXPECT_TRUE(render.pages.empty());
}

// The same PDEV prints two documents: each is a whole job with its own setup end.
TEST_F(DocumentJobTest, TwoDocumentsOnOnePdevAreTwoWholeJobs) {
  JobSpec spec;
  spec.pages = 2;
  spec.documents = 2;
  const JobResult job = Run(spec);
  ASSERT_TRUE(job.enabled);
  const size_t second = job.stream.find("\x1B%-12345X@PJL JOB", 1);
  ASSERT_NE(second, std::string::npos);
  for (const std::string& one : {job.stream.substr(0, second), job.stream.substr(second)}) {
    const velq::test::JobParts parts = velq::test::SplitJob(one);
    EXPECT_EQ(parts.pjlLines, kDefaultHeader);
    const velq::test::DscReport dsc = velq::test::CheckDsc(parts.postscript);
    EXPECT_TRUE(dsc.ok()) << dsc.Describe();
    EXPECT_EQ(Keywords(dsc), Skeleton(2));
  }
  ExpectRenders(job.stream, 4, kLetterAt36, "Test Job");
}

// A document changes nothing that the next one on the same PDEV would see: with settings that the
// model's callbacks and page numbers act on, the second job equals the first.
TEST_F(DocumentJobTest, TheSecondDocumentOnOnePdevEqualsTheFirst) {
  const struct {
    const char* what;
    Edit settings;
  } cases[] = {
      {"booklet paper", [](_CDEVMODE* dm) { dm->dm.dmPaperSize = 257, dm->dm.dmFields |= DM_PAPERSIZE; }},
      {"pamphlet paper", [](_CDEVMODE* dm) { dm->dm.dmPaperSize = 262, dm->dm.dmFields |= DM_PAPERSIZE; }},
      {"negative", [](_CDEVMODE* dm) { SetField(dm, "fNegative", 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JobSpec spec;
    spec.pages = 2;
    spec.documents = 2;
    spec.settings = c.settings;
    const JobResult job = Run(spec);
    ASSERT_TRUE(job.enabled);
    const size_t second = job.stream.find("\x1B%-12345X@PJL JOB", 1);
    ASSERT_NE(second, std::string::npos);
    const std::string first = job.stream.substr(0, second), next = job.stream.substr(second);
    EXPECT_EQ(velq::test::SplitJob(next).pjlLines, velq::test::SplitJob(first).pjlLines);
    EXPECT_TRUE(first == next);
    const velq::test::RenderResult a = velq::test::RenderPostScript(first, 36, false, GsArgs());
    const velq::test::RenderResult b = velq::test::RenderPostScript(next, 36, false, GsArgs());
    ASSERT_TRUE(a.run.ok() && b.run.ok()) << a.run.Transcript() << b.run.Transcript();
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t i = 0; i < a.pages.size(); ++i) EXPECT_TRUE(a.pages[i].pixels == b.pages[i].pixels) << i;
  }
}

}  // namespace
}  // namespace velq::pscore::test
