// Text from outside never changes the structure of the job: a hostile document title stays one
// PJL value, one DSC title line and one PostScript string; identity fields of a DEVMODE that the
// job-control dialog did not fill are printed only in the forms its builder gives them.
#include <climits>
#include <set>

#include "platform/base/errors.h"
#include "tests/pscore/fixtures/document_jobs_fixture.h"

namespace velq::pscore::test {
namespace {

// The PJL variables a job sets, as a set.
std::set<std::string> Variables(const std::vector<velq::test::PjlCommand>& commands) {
  std::set<std::string> names;
  for (const auto& c : commands) {
    if (c.verb == "SET") names.insert(c.name);
  }
  return names;
}
const std::set<std::string> kDefaultVariables = {
    "JOBBOOKLET", "OUTTRAY",     "OUTFACEMODE", "JOBORDER",     "JOBSTAPLE", "RET",
    "ECONOMODE",  "HALFTONEENHANCE", "RESOLUTION", "BINDING",   "ORIENTATION", "INTERLEAVE",
    "SUSPEND",    "NOTIFYJOBEND", "JOBNAME",    "DRIVERNAME",   "TANDEM"};

// A title as a PostScript string's contents and as the string the interpreter reads from it.
struct TitleCase {
  std::u16string name;
  std::string title;     // in the PJL value and the DSC title
  std::string readBack;  // the jobname string as the interpreter has it
};

// Prints the interpreter's job name on the page: what the statusdict string holds.
void PrintJobName(int, PDEVHEADER* pdev) {
  static const char kShow[] = "(<<) print statusdict /jobname get print (>>) print flush\n";
  Modules().writeDev(pdev, 0, kShow, sizeof kShow - 1);
}

TEST_F(DocumentJobTest, AHostileTitleStaysOneValue) {
  const std::u16string longName = std::u16string(155, u'x') + u"(((";
  const TitleCase cases[] = {
      {u"He said \"print\"", "He said 'print'", "He said 'print'"},
      {u"one\r\n@PJL SET COPIES=99\r\ntwo", "one**@PJL SET COPIES=99**two", "one**@PJL SET COPIES=99**two"},
      {u"\x1B%-12345X@PJL JOB", "*%-12345X@PJL JOB", "*%-12345X@PJL JOB"},
      {u"Title) put end (pwned", "Title\\) put end \\(pwned", "Title) put end (pwned"},
      {u"trailing backslash \\", "trailing backslash \\\\", "trailing backslash \\"},
      {u"%%EOF\n%%Page: 9 9", "%%EOF*%%Page: 9 9", "%%EOF*%%Page: 9 9"},
      {u"r\u00E9sum\u00E9 \u65E5\u672C \U0001F600", "r*sum* ** *", "r*sum* ** *"},
      {longName, std::string(155, 'x') + "\\(", std::string(155, 'x') + "("},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    JobSpec spec;
    spec.title = c.name;
    spec.draw = PrintJobName;
    const JobResult job = Run(spec);
    ASSERT_TRUE(job.enabled);
    const velq::test::JobParts parts = velq::test::SplitJob(job.stream);
    EXPECT_TRUE(parts.problems.empty()) << Join(parts.problems);
    std::vector<std::string> problems;
    const auto commands = velq::test::ParsePjl(parts.pjlLines, &problems);
    EXPECT_TRUE(problems.empty()) << Join(problems);
    EXPECT_EQ(Variables(commands), kDefaultVariables);
    EXPECT_EQ(velq::test::PjlCount(commands, "JOBNAME"), 1);
    EXPECT_EQ(velq::test::PjlValue(commands, "JOBNAME"), c.title);
    const velq::test::DscReport dsc = velq::test::CheckDsc(parts.postscript);
    EXPECT_TRUE(dsc.ok()) << dsc.Describe();
    EXPECT_EQ(dsc.title, c.title);
    EXPECT_EQ(dsc.pages, 1);
    const velq::test::RenderResult r = velq::test::RenderPostScript(job.stream, 36, false, GsArgs());
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_EQ(r.pages.size(), 1u);
    EXPECT_NE(r.run.out.find("<<" + c.readBack + ">>"), std::string::npos) << r.run.out;
  }
}

// A confidential job without a usable PIN would be held with an empty key or printed openly: it is
// refused at its start, and nothing of it reaches the printer.
TEST_F(DocumentJobTest, AConfidentialJobWithoutAUsablePinIsRefused) {
  for (const char* pin : {"", "1234", "123456", "12a45", "1\"\r\n@PJL", "     "}) {
    SCOPED_TRACE(pin);
    JobSpec spec;
    spec.settings = [pin](_CDEVMODE* dm) {
      SetField(dm, "iConfidentialPrint", 1);
      SetText(dm, "szPassword", pin);
    };
    const JobResult job = Run(spec);
    ASSERT_TRUE(job.enabled);
    EXPECT_FALSE(job.startDoc);
    EXPECT_EQ(job.lastError, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(job.stream.empty()) << job.stream.substr(0, 200);
  }
}

TEST_F(DocumentJobTest, IdentityFieldsOutsideTheirFormsAreNotPrinted) {
  JobSpec spec;
  spec.settings = [](_CDEVMODE* dm) {
    SetText(dm, "szPassword", "1\"\r\n@PJL");
    SetText(dm, "szUserName", "@PJL SET USERNAME=\"x\"\r\n@PJL SET COPIES=99\r\n");
    SetText(dm, "szStartTime", "\x1B%-12345X@PJL JOB\r\n");
    SetText(dm, "szDriverName", "QN\"\r\n@PJL SET X=1");
    SetField(dm, "iIPAddressEnable", 1);
    SetField(dm, "iNotifyJobEnd", 1);
    SetText(dm, "szIPAddress", "1.2.3.4\"\r\n@PJL SET Y=2");
    SetField(dm, "iJobAccountEnable", 1);
    SetText(dm, "szJobAccountNumber", std::string(16, '7'));  // no NUL inside the field
  };
  const JobResult job = Run(spec);
  ASSERT_TRUE(job.enabled);
  const velq::test::JobParts parts = velq::test::SplitJob(job.stream);
  EXPECT_TRUE(parts.problems.empty()) << Join(parts.problems);
  std::vector<std::string> problems;
  const auto commands = velq::test::ParsePjl(parts.pjlLines, &problems);
  EXPECT_TRUE(problems.empty()) << Join(problems);
  EXPECT_EQ(Variables(commands), kDefaultVariables);
  EXPECT_EQ(velq::test::PjlValue(commands, "SUSPEND"), "OFF");
  EXPECT_EQ(velq::test::PjlValue(commands, "DRIVERNAME"), "");
  // Without a usable address the notification goes without it.
  EXPECT_EQ(velq::test::PjlValue(commands, "NOTIFYJOBEND"), "OFF");
  ExpectRenders(job.stream, 1, kLetterAt36, "Test Job");

  // The same fields in their forms are printed as they are.
  spec.settings = [](_CDEVMODE* dm) {
    SetField(dm, "iConfidentialPrint", 1);
    SetText(dm, "szPassword", "24680");
    SetText(dm, "szUserName", "@PJL SET USERNAME=\"J\xE9r\xF4me\"\r\n");
    SetText(dm, "szStartTime", "@PJL SET STARTTIME=\"2024/12/31,23:59:58\"\r\n");
    SetText(dm, "szDriverName", "TOVAR QN-490 PS");
    SetField(dm, "iIPAddressEnable", 1);
    SetText(dm, "szIPAddress", "192.168.10.20:9100");
    SetField(dm, "iJobAccountEnable", 1);
    SetText(dm, "szJobAccountNumber", "13579");
  };
  const JobResult sound = Run(spec);
  const auto soundCommands = velq::test::ParsePjl(velq::test::SplitJob(sound.stream).pjlLines, &problems);
  EXPECT_TRUE(problems.empty()) << Join(problems);
  EXPECT_EQ(velq::test::PjlValue(soundCommands, "SUSPENDKEY"), "24680");
  EXPECT_EQ(velq::test::PjlValue(soundCommands, "USERNAME"), "J\xE9r\xF4me");
  EXPECT_EQ(velq::test::PjlValue(soundCommands, "STARTTIME"), "2024/12/31,23:59:58");
  EXPECT_EQ(velq::test::PjlValue(soundCommands, "DRIVERNAME"), "TOVAR QN-490 PS");
  EXPECT_EQ(velq::test::PjlValue(soundCommands, "IPADDRESS"), "192.168.10.20:9100");
  EXPECT_EQ(velq::test::PjlValue(soundCommands, "ACCOUNTNUMBER"), "13579");
  EXPECT_EQ(velq::test::PjlValue(soundCommands, "NOTIFYJOBEND"), "ON");
}

// Stored printer data are outside input: a spot function or screen outside its range takes its
// default, so it never picks another resource or writes a screen the interpreter refuses.
TEST_F(DocumentJobTest, StoredScreenSettingsOutsideTheirRangesAreNotSent) {
  const auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  // The reference: a screen of its own with the default spot function, which a value out of range
  // becomes.
  JobSpec plain;
  plain.settings = [](_CDEVMODE* dm) { SetField(dm, "DSScreenFrequency", 1200); };
  const JobResult reference = Run(plain);
  const struct {
    const char* field;
    INT value;
  } cases[] = {{"iSpotFunction", -49}, {"iSpotFunction", -44}, {"iSpotFunction", 14}, {"iSpotFunction", 27},
               {"iScreenFrequency", 1}, {"iScreenFrequency", -1060}, {"iScreenAngle", INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.value);
    JobSpec spec;
    spec.settings = plain.settings;
    spec.printerOptions = [&c](_CDEVMODE* p) { SetField(p, c.field, c.value); };
    const JobResult job = Run(spec);
    ASSERT_TRUE(job.enabled);
    // The job is the reference job: nothing else was sent, nothing changed.
    EXPECT_EQ(job.stream.size(), reference.stream.size());
    EXPECT_TRUE(job.stream == reference.stream);
    ExpectRenders(job.stream, 1, kLetterAt36, "Test Job");
  }
  // A spot function the core has is sent, once.
  JobSpec spot;
  spot.settings = [](_CDEVMODE* dm) { SetField(dm, "DSScreenFrequency", 1200); };
  spot.printerOptions = [](_CDEVMODE* p) { SetField(p, "iSpotFunction", 13); };
  const JobResult job = Run(spot);
  EXPECT_EQ(count(job.stream, "_QvzSpot setscreen"), 1u);
  ExpectRenders(job.stream, 1, kLetterAt36, "Test Job");
}

}  // namespace
}  // namespace velq::pscore::test
