// velq-spool, run as a program: its commands, their output and exit codes, and what they leave in
// the spool root for other processes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/base/internal/text.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"


namespace {

using velq::test::ScratchDir;

using Result = velq::test::ProgramResult;

// Runs the spooler tool as a program and checks its effects from two sides: the text and exit code
// it gives, and the state that this process then reads through the spooler API. SetUp points both
// at one scratch spool root and registry root through environment variables, so it must run before
// a command or an API call. Add installs a printer with the tool, and Data reads a value back
// without it. The jobs test goes the other way: it creates jobs here and lets the tool list them.
Result Spool(const std::vector<std::string>& args) {
  return velq::test::RunProgram(VELQ_BINARY_DIR "/bin/velq-spool", args);
}

// Each test gets fresh roots and its own driver folder, so no printer carries over from one test
// to another.
class SpoolAdmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("spooladm");
    root_ = *scratch_ / "spool";
    setenv("VELQ_SPOOL_ROOT", root_.c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    // A driver folder in the project's layout: <name>.DLL and <name>4.DLL.
    driver_ = *scratch_ / "Velq9t";
    ASSERT_EQ(mkdir(driver_.c_str(), 0700), 0);
    // Plain text stands in for the graphics DLL, so adding a printer must work without loading it.
    // The interface DLL below is a real module, because its printer event has to run.
    ASSERT_TRUE(velq::test::WriteFileBytes(driver_ + "/Velq9t.DLL", "graphics"));
    std::filesystem::copy_file(VELQ_TEST_MODULE_DIR "/SpoolEventUi.DLL", driver_ + "/Velq9t4.DLL");
  }
  void TearDown() override {
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
  }
  // Neither --port nor --ui is given, so printers made here also show the defaults: port LPT1: and
  // the interface DLL Velq9t4.DLL.
  Result Add(const std::string& name) {
    return Spool({"add", name, "--driver-dir", driver_, "--model", "TOVAR QN-450 PS"});
  }
  // Failures come back as marker texts, so a test can tell an unknown printer from a missing
  // value. If the printer cannot be opened, *type is left as it was. The names are copied because
  // the API takes pointers to non-const characters.
  static std::string Data(const std::string& printer, const std::u16string& value, DWORD* type = nullptr) {
    std::u16string p = velq::plat::FromUtf8(printer), v = value;
    HANDLE h = nullptr;
    if (!OpenPrinterW(p.data(), &h, nullptr)) return "<no printer>";
    BYTE buf[4096];
    DWORD needed = 0, t = 0;
    const DWORD rc = GetPrinterDataW(h, v.data(), &t, buf, sizeof buf, &needed);
    ClosePrinter(h);
    if (type) *type = t;
    // The string is built from the returned length, so zero bytes inside a value are kept.
    return rc == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(buf), needed) : "<missing>";
  }
  std::unique_ptr<ScratchDir> scratch_;
  std::string root_, driver_;
};

TEST_F(SpoolAdmTest, BadCommandLinesAndFailuresHaveTheirExitCodes) {
  // The rows that set values on Office or try to add it again need this printer to exist.
  ASSERT_EQ(Add("Office").code, 0);
  // Code 2 marks a command line that makes no sense, code 1 a well-formed command that could not
  // be carried out. 4294967296 is 2 to the power 32, one more than a DWORD holds, and "abc" has an
  // odd number of hexadecimal digits. Adding "OFFICE" must clash with "Office", since case does
  // not tell printers apart.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;  // in stderr
  } cases[] = {
      {{}, 2, "no command"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"--colour"}, 2, "unknown option"},
      {{"add"}, 2, "one printer name"},
      {{"add", "P", "--model", "M"}, 2, "--driver-dir"},
      {{"add", "P", "--driver-dir", "d", "--model"}, 2, "needs a value"},
      {{"add", "P", "--driver-dir", "d", "--model", "M", "--speed", "9"}, 2, "unknown option"},
      {{"list", "extra"}, 2, "no arguments"},
      {{"show"}, 2, "one printer name"},
      {{"set", "Office", "V", "dword", "12x"}, 2, "not a 32-bit"},
      {{"set", "Office", "V", "dword", "4294967296"}, 2, "not a 32-bit"},
      {{"set", "Office", "V", "hex", "abc"}, 2, "hexadecimal"},
      {{"set", "Office", "V", "float", "1.5"}, 2, "unknown value type"},
      {{"show", "Nobody"}, 1, "no such printer"},
      {{"jobs"}, 2, "one printer name"},
      {{"jobs", "Office", "extra"}, 2, "one printer name"},
      {{"jobs", "Nobody"}, 1, "no such printer"},
      {{"remove", "Nobody"}, 1, "no such printer"},
      {{"set", "Nobody", "V", "dword", "1"}, 1, "no such printer"},
      {{"set", "Office", "V", "binary", "ABSENT/file"}, 1, "cannot read"},
      {{"add", "Office", "--driver-dir", "ABSENT", "--model", "M"}, 1, "driver folder does not exist"},
      {{"add", "OFFICE", "--driver-dir", "DIR", "--model", "M"}, 1, "exists"},
      {{"add", "Bad\\Name", "--driver-dir", "DIR", "--model", "M"}, 1, "not a valid printer name"},
      {{"add", "P", "--driver-dir", "DIR", "--model", "M", "--graphics", "../x.DLL"}, 1, "inside the driver folder"},
  };
  // The case is copied so that its placeholders can be replaced with paths known only at run time.
  // "DIR" must be the whole argument, while "ABSENT/file" keeps its tail and becomes absent/file
  // under the scratch folder.
  for (auto c : cases) {
    for (auto& a : c.args) {
      if (a == "DIR") a = driver_;
      if (a.rfind("ABSENT", 0) == 0) a = *scratch_ / ("absent" + a.substr(6));  // never made
    }
    const Result r = Spool(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.code, c.code) << line << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << line << "\n" << r.err;
    // Messages belong on stderr, so a caller that reads stdout gets nothing from a failed command.
    EXPECT_EQ(r.out, "") << line;
  }
  const Result help = Spool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: velq-spool"), std::string::npos);
  EXPECT_EQ(Spool({"set", "--help"}).code, 0);
}

TEST_F(SpoolAdmTest, AddListSetShowRemove) {
  // SetUp only names the spool root and does not create it, so listing must also succeed before
  // the folder exists.
  const Result empty = Spool({"list"});
  EXPECT_EQ(empty.code, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
  const Result added = Add("Office");
  ASSERT_EQ(added.code, 0) << added.err;
  // The root is passed as an option ahead of the command this time. The empty --ui installs the
  // printer without an interface DLL, and --port replaces the default.
  ASSERT_EQ(Spool({"--spool-root", root_, "add", "Lab", "--driver-dir", driver_, "--model", "TOVAR QN-410 PS",
                   "--ui", "", "--port", "COM2:"})
                .code,
            0);
  // The tool's process ran the printer event; its data are here for this process.
  DWORD type = 0;
  // One installation must run the event once, so the stored value is the 4 bytes of a DWORD 1.
  const DWORD one = 1;
  EXPECT_EQ(Data("Office", u"EventCount", &type), std::string(reinterpret_cast<const char*>(&one), 4));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(Data("Lab", u"EventCount"), "<missing>");  // installed without a printer interface DLL

  const Result list = Spool({"list"});
  EXPECT_EQ(list.code, 0);
  // The list is sorted by name: Lab comes first although Office was added before it.
  EXPECT_EQ(list.out, "Lab\tTOVAR QN-410 PS\tCOM2:\nOffice\tTOVAR QN-450 PS\tLPT1:\n");

  // The explicit length is needed because the text starts with a zero byte, where a plain literal
  // would end.
  ASSERT_TRUE(velq::test::WriteFileBytes(*scratch_ / "blob", std::string("\x00\x01\xFF", 3)));
  // Each row pairs the tool's arguments with the stored bytes and the line that show prints. 764
  // is 0x02FC, kept low byte first as FC 02 00 00. "/fonts/db" has 9 characters, which with the
  // closing zero make 10 UTF-16 units, or 20 bytes. Hexadecimal input may have spaces and mixed
  // case, but is shown in lower case.
  struct Case {
    std::vector<std::string> args;
    const char16_t* value;
    DWORD type;
    std::string bytes;
    const char* shown;
  } cases[] = {
      {{"PrinterDataSize", "dword", "764"}, u"PrinterDataSize", REG_DWORD, std::string("\xFC\x02\x00\x00", 4),
       "PrinterDataSize = REG_DWORD 764"},
      {{"Mask", "dword", "0x10"}, u"Mask", REG_DWORD, std::string("\x10\x00\x00\x00", 4), "Mask = REG_DWORD 16"},
      {{"FontDataBase", "string", "/fonts/db"}, u"FontDataBase", REG_SZ,
       std::string("/\0f\0o\0n\0t\0s\0/\0d\0b\0\0\0", 20), "FontDataBase = REG_SZ \"/fonts/db\""},
      {{"Table", "hex", "0a 0B ff"}, u"Table", REG_BINARY, std::string("\x0a\x0b\xff", 3),
       "Table = REG_BINARY 3 bytes: 0a 0b ff"},
      {{"Blob", "binary", *scratch_ / "blob"}, u"Blob", REG_BINARY, std::string("\x00\x01\xFF", 3),
       "Blob = REG_BINARY 3 bytes: 00 01 ff"},
  };
  for (const auto& c : cases) {
    // The printer is addressed as "office" but was added as "Office", so each set also checks that
    // case is ignored.
    std::vector<std::string> args{"set", "office"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Spool(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Data("Office", c.value, &type), c.bytes) << c.shown;
    EXPECT_EQ(type, c.type) << c.shown;
  }
  const Result show = Spool({"show", "Office"});
  EXPECT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("Model:          TOVAR QN-450 PS\n"), std::string::npos) << show.out;
  // show prints the resolved path, so the expected one is resolved too, in case the scratch folder
  // is reached through a symbolic link.
  const std::string real = std::filesystem::canonical(driver_);
  EXPECT_NE(show.out.find("Interface DLL:  " + real + "/Velq9t4.DLL\n"), std::string::npos) << show.out;
  for (const auto& c : cases) EXPECT_NE(show.out.find("  " + std::string(c.shown) + "\n"), std::string::npos) << c.shown;

  const Result removed = Spool({"remove", "office"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(Data("Office", u"Mask"), "<no printer>");
  EXPECT_EQ(Spool({"list"}).out, "Lab\tTOVAR QN-410 PS\tCOM2:\n");
}

// The jobs of a printer, as another process ran them: one line per job, oldest first, with the
// document name's tab and newline written so that the line keeps its four fields.
TEST_F(SpoolAdmTest, JobsListsThePrintersJobsOldestFirst) {
  ASSERT_EQ(Add("Office").code, 0);
  // A printer without jobs gives an empty list and code 0, unlike an unknown printer, which gives
  // 1.
  Result r = Spool({"jobs", "Office"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::u16string name = u"Office";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  struct Job {
    std::u16string document;
    const char* shown;
    std::string output;
    bool abort;
  };
  const Job jobs[] = {
      {u"Report", "Report", *scratch_ / "report.ps", false},
      {u"Tab\tand\nnewline", "Tab\\tand\\nnewline", *scratch_ / "second.ps", true},
  };
  std::string expected;
  for (const Job& j : jobs) {
    // DOC_INFO_1W holds pointers to non-const characters, so both texts are copied into locals
    // that live until the job has started.
    std::u16string doc = j.document, out = velq::plat::FromUtf8(j.output);
    DOC_INFO_1W di{doc.data(), out.data(), nullptr};
    const DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(id, 0u);
    // Each job is ended or aborted before the next one starts on the same handle, which gives one
    // job of each final state.
    ASSERT_TRUE(j.abort ? AbortPrinter(h) : EndDocPrinter(h));
    // The expected lines are built in the order the jobs start, which is the oldest-first order
    // that the tool must print. The id is taken from the spooler, so the test does not assume
    // where numbering begins.
    expected += std::to_string(id) + "\t" + j.shown + "\t" + j.output + "\t" + (j.abort ? "aborted" : "done") + "\n";
  }
  ClosePrinter(h);
  r = Spool({"jobs", "office"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

}  // namespace
