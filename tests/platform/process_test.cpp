/*
 * Starts real child programs and checks what each received, how it ended and which error a refused
 * start gives. For the tests about arguments, folder, environment and descriptors, the command
 * line names a report file; the child writes key=value lines there, and they are parsed once the
 * child has exited. Waiting comes before reading, since the report is complete only then. Other
 * tests work on the process handles directly, or spawn the child with posix_spawn to see how it
 * behaves when the layer did not start it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "platform/kernel/process.h"
#include "tests/support/scratch_dir.h"

using velq::test::ReadFileBytes;
using velq::test::ScratchDir;
using velq::test::WriteFileBytes;

extern char** environ;

namespace {

// Many command lines below use this path unquoted, so it must hold no blanks: a space would split
// argv[0] and shift every later index.
const std::string kChild = VELQ_CHILD_PATH;

std::u16string W(const std::string& s) { return velq::plat::FromUtf8(s); }

// What the child reported: its command line, argv, descriptors, folder and probe variable.
struct Report {
  // A field stays empty if the child wrote no such line, so a missing line and an empty value look
  // the same here.
  std::string cmdline, cmdlineA, fds, cwd, probe;
  std::vector<std::string> argv;
};

// Splits each line at its first '=' only, so a value may hold more of them: "probe=a=b" gives the
// value "a=b". Repeated argv lines add up in order, while for the other keys the last line wins.
// Lines without '=' and unknown keys are skipped.
Report ParseReport(const std::string& text) {
  Report r;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then lands past the end and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "cmdline") r.cmdline = value;
    else if (key == "cmdlineA") r.cmdlineA = value;
    else if (key == "argv") r.argv.push_back(value);
    else if (key == "fds") r.fds = value;
    else if (key == "cwd") r.cwd = value;
    else if (key == "probe") r.probe = value;
  }
  return r;
}

// exitCode means something only when started is TRUE; error is the value read straight after the
// start call.
struct Outcome {
  BOOL started = FALSE;
  DWORD error = 0;
  DWORD exitCode = 0;
};

// Starts a command line, waits for the child and closes its handles.
Outcome Start(const std::u16string& line, LPCWSTR application = nullptr, LPCWSTR cwd = nullptr, LPVOID env = nullptr,
          DWORD flags = 0) {
  Outcome run;
  // CreateProcessW takes a writable command line, so it gets a copy and the caller's string stays
  // as it was.
  std::u16string buf = line;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  // wShowWindow counts only when this flag is set.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi = {};
  SetLastError(0);
  // An empty line is passed as a null pointer, not as an empty string. With no application name
  // either, that is the "nothing to start" case which StartFailuresAreReported checks.
  run.started = CreateProcessW(application, buf.empty() ? nullptr : buf.data(), nullptr, nullptr, FALSE,
                               flags | NORMAL_PRIORITY_CLASS, env, cwd, &si, &pi);
  // Read at once, before another call can replace the thread's last error.
  run.error = GetLastError();
  // A failed start hands out no handles, so there is nothing to wait for or close.
  if (!run.started) return run;
  // The exit code is final only after this wait; earlier it would read as STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &run.exitCode));
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  return run;
}

// Each test gets a fresh fixture and so its own scratch folder. Runs within one test share a
// single report path, so a report has to be read before the next child starts.
class ProcessTest : public ::testing::Test {
 protected:
  std::string ReportPath() const { return scratch_ / "report.txt"; }
  // Runs the child with "report" and the given argument text; returns what it saw.
  Report RunReport(const std::string& program, const std::string& args, std::string* line = nullptr) {
    // The word "report" becomes argv[1] and the path argv[2], which is why the tests look for
    // their own arguments from argv[3] on. Program and args are pasted in without quoting; a
    // caller that needs quotes supplies them.
    std::string full = program + " report " + ReportPath() + (args.empty() ? "" : " " + args);
    if (line) *line = full;
    // Without this, a child that fails to write would be judged by the report of the run before
    // it.
    unlink(ReportPath().c_str());
    Outcome run = Start(W(full));
    EXPECT_TRUE(run.started) << "error " << run.error;
    EXPECT_EQ(run.exitCode, 0u);
    return ParseReport(ReadFileBytes(ReportPath()));
  }
  ScratchDir scratch_{"proc"};
};

TEST_F(ProcessTest, ArgumentsArriveByThePlatformRulesAndTheLineVerbatim) {
  struct Case {
    const char* args;
    std::vector<std::string> argv;
  } cases[] = {
      {"plain words  here", {"plain", "words", "here"}},
      {"\"quoted arg\" x", {"quoted arg", "x"}},
      {"a\\\"b", {"a\"b"}},                             // a\"b
      {"\"tail\\\\\" z", {"tail\\", "z"}},              // "tail\\" z
      {"back\\\\slash c:\\dir\\", {"back\\\\slash", "c:\\dir\\"}},  // literal backslashes
      {"\"x\"\"y\"", {"x\"y"}},                         // a doubled quote inside quotes
      {"\"\" \"\"", {"", ""}},                          // empty arguments
      {"tab\there", {"tab", "here"}},
      {"mid\"dle part\"s", {"middle parts"}},
      {"\xC3\xA9\xE2\x82\xAC", {"\xC3\xA9\xE2\x82\xAC"}},  // non-ASCII text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string line;
    Report r = RunReport(kChild, c.args, &line);
    // The raw line must survive too, including details that splitting loses, such as the double
    // blank in the first case.
    EXPECT_EQ(r.cmdline, line);
    // Guards the indexing and the begin() + 3 below, which would run past the end of a shorter
    // list.
    ASSERT_GE(r.argv.size(), 3u);
    EXPECT_EQ(r.argv[0], kChild);
    EXPECT_EQ(r.argv[2], ReportPath());
    EXPECT_EQ(std::vector<std::string>(r.argv.begin() + 3, r.argv.end()), c.argv);
  }
}

TEST_F(ProcessTest, TheProgramIsFoundWithoutAShell) {
  // A bare name is found in this program's own folder.
  std::string line;
  Report r = RunReport("velq_child", "one", &line);
  EXPECT_EQ(r.cmdline, line);
  // argv[0] is the name as typed, not the full path at which the program was found.
  EXPECT_EQ(r.argv.at(0), "velq_child");
  // A quoted program token.
  r = RunReport("\"" + kChild + "\"", "two", &line);
  EXPECT_EQ(r.cmdline, line);
  // The quotes are gone from argv[0], although the line checked just above still has them.
  EXPECT_EQ(r.argv.at(0), kChild);
  // Backslashes separate in the program's path too.
  std::string back = kChild;
  for (char& c : back)
    if (c == '/') c = '\\';
  r = RunReport(back, "three", &line);
  EXPECT_EQ(r.argv.at(3), "three");
  // Shell syntax is plain text: nothing runs it.
  std::u16string folder = W(scratch_.path());
  // The scratch folder is the child's current folder, so a shell that ran any of this would create
  // its pwned files where the loop below looks.
  std::string shellish = kChild + " report " + ReportPath() +
                         " ; touch pwned1 | touch pwned2 $(touch pwned3) `touch pwned4` >pwned5";
  Outcome run = Start(W(shellish), nullptr, folder.c_str());
  ASSERT_TRUE(run.started);
  r = ParseReport(ReadFileBytes(ReportPath()));
  EXPECT_EQ(r.cmdline, shellish);
  // Three leading entries, then eleven blank-separated pieces: ; touch pwned1 | touch pwned2
  // $(touch pwned3) `touch pwned4` >pwned5.
  EXPECT_EQ(r.argv.size(), 3u + 11u);
  for (const char* f : {"pwned1", "pwned2", "pwned3", "pwned4", "pwned5"}) EXPECT_FALSE(access((scratch_ / f).c_str(), F_OK) == 0) << f;
}

TEST_F(ProcessTest, ThePathVariableIsSearchedForBareNames) {
  std::string bin = scratch_ / "bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  ASSERT_EQ(symlink(kChild.c_str(), (bin + "/velq_child_alias").c_str()), 0);
  const char* oldPath = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = oldPath ? oldPath : "";
  // The first entry does not exist, so the search has to pass over it and go on to bin. The alias
  // exists only there, under a name that differs from the child's own.
  setenv("PATH", (scratch_ / "nothing-here:" + bin).c_str(), 1);
  Report r = RunReport("velq_child_alias", "x");
  Outcome missing = Start(u"velq_no_such_program x");
  // Put back before the checks, so that a failing check cannot leave the changed PATH to later
  // tests.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(r.argv.at(0), "velq_child_alias");
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, NoDescriptorIsInherited) {
  // A file opened through the layer and left open, a descriptor opened without close-on-exec,
  // and a pipe: none reaches the child.
  HANDLE h = CreateFileW(W(scratch_ / "held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // No O_CLOEXEC here, nor on the pipe below: an ordinary exec would hand these descriptors to the
  // child.
  int raw = open((scratch_ / "raw").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(raw, 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // Everything opened above must still be open while the child runs, so the closes come after the
  // checks.
  Report r = RunReport(kChild, "fds");
  EXPECT_EQ(r.fds, "0,1,2");
  close(raw);
  close(p[0]);
  close(p[1]);
  CloseHandle(h);
}

TEST_F(ProcessTest, FolderAndEnvironmentAreHonoured) {
  std::string folder = scratch_ / "work";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string line = kChild + " report " + ReportPath() + " e";
  // A block that also carries a stale command line: the child's own wins.
  std::u16string block = u"VELQ_CHILD_PROBE=hello";
  block.push_back(0);
  block += u"VELQ_COMMAND_LINE=forged line";
  block.push_back(0);
  block.push_back(0);
  std::u16string wfolder = W(folder);
  // CREATE_UNICODE_ENVIRONMENT says that the block holds 16-bit characters; the ANSI call further
  // down passes no such flag.
  Outcome run = Start(W(line), nullptr, wfolder.c_str(), block.data(), CREATE_UNICODE_ENVIRONMENT);
  ASSERT_TRUE(run.started) << run.error;
  Report r = ParseReport(ReadFileBytes(ReportPath()));
  char real[4096];
  // The child may report its folder with symbolic links resolved, so the expected path is resolved
  // as well.
  ASSERT_NE(realpath(folder.c_str(), real), nullptr);
  EXPECT_EQ(r.cwd, real);
  EXPECT_EQ(r.probe, "hello");
  EXPECT_EQ(r.cmdline, line);

  // An ANSI block through the ANSI form, and the application name given apart.
  std::string ablock = std::string("VELQ_CHILD_PROBE=caf\xE9") + '\0' + '\0';
  // The application name picks the program, so "anything" is merely argv[0]. The byte E9 is é in
  // code page 1252 and comes back as UTF-8 C3 A9 in the wide values, but as the same single byte
  // in cmdlineA.
  std::string aline = "anything report " + ReportPath() + " \xE9";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(kChild.c_str(), aline.data(), nullptr, nullptr, FALSE, 0, ablock.data(), nullptr, &si,
                             &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  r = ParseReport(ReadFileBytes(ReportPath()));
  EXPECT_EQ(r.probe, "caf\xC3\xA9");
  EXPECT_EQ(r.argv.at(0), "anything");
  EXPECT_EQ(r.argv.at(3), "\xC3\xA9");
  EXPECT_EQ(r.cmdline, "anything report " + ReportPath() + " \xC3\xA9");
  EXPECT_EQ(r.cmdlineA, aline);
}

// The errors tell apart how far a start got: no such file, no such parent folder, a file that may
// not be executed, and an executable file whose content is no program.
TEST_F(ProcessTest, StartFailuresAreReported) {
  ASSERT_TRUE(WriteFileBytes(scratch_ / "notexec", "data"));
  ASSERT_EQ(chmod((scratch_ / "notexec").c_str(), 0644), 0);
  ASSERT_TRUE(WriteFileBytes(scratch_ / "garbage", "this is not a program\n"));
  // The execute bit gets this file past the permission check, so only its content can make the
  // start fail.
  ASSERT_EQ(chmod((scratch_ / "garbage").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string line;
    DWORD error;
  } cases[] = {
      {"missing file", scratch_ / "none", ERROR_FILE_NOT_FOUND},
      {"missing folder", scratch_ / "none/prog", ERROR_PATH_NOT_FOUND},
      {"not executable", scratch_ / "notexec", ERROR_ACCESS_DENIED},
      {"a folder", scratch_.path(), ERROR_ACCESS_DENIED},
      {"not a program", scratch_ / "garbage", ERROR_BAD_EXE_FORMAT},
      {"blank line", "   ", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = Start(W(c.line));
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, c.error);
  }
  Outcome noLine = Start(u"");
  EXPECT_FALSE(noLine.started);
  EXPECT_EQ(noLine.error, ERROR_INVALID_PARAMETER);
  // The program itself is valid here, which leaves the folder as the only reason to fail.
  std::u16string missingFolder = W(scratch_ / "nowhere");
  Outcome badCwd = Start(W(kChild + " exit 0"), nullptr, missingFolder.c_str());
  EXPECT_FALSE(badCwd.started);
  EXPECT_EQ(badCwd.error, ERROR_DIRECTORY);
}

// 255 is the largest value an exit status can carry on POSIX. A signal death shares that range:
// SIGTERM is 15, so it reads as 143.
TEST_F(ProcessTest, ExitCodes) {
  struct Case {
    const char* args;
    DWORD code;
  } cases[] = {
      {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255},
      {"signal 15", 128 + SIGTERM},  // a signal death: 128 + the signal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome run = Start(W(kChild + " " + c.args));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, c.code);
  }
}

TEST_F(ProcessTest, WaitsTimeOutAndTerminateGivesItsCode) {
  std::u16string line = W(kChild + " sleep 20000");
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  // A timeout of 0 only polls the state and returns at once.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 20), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The code given here must be what the handle reports later, not the 128 + signal form that
  // ExitCodes expects for a child killed by a signal.
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 77));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);  // signalled with the process
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);  // and it stays signalled
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 77u);
  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // already gone
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// True once pid is gone from the process table (reaped), false if it lingers for 10 s.
bool Reaped(pid_t pid) {
  // A zombie keeps its /proc entry until its parent collects it, so the entry vanishing proves
  // more than the exit itself.
  std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 1000; ++i) {
    if (access(stat.c_str(), F_OK) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The two children are meant to cover both orders: one exits at once, the other should still be
// running when its handles are closed. The test never calls waitpid, so the layer has to collect
// them.
TEST_F(ProcessTest, ChildrenWhoseHandlesAreClosedWithoutAWaitLeaveNoZombie) {
  std::vector<pid_t> pids;
  for (const char* args : {" exit 0", " sleep 200"}) {
    std::u16string line = W(kChild + args);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Kept because the handles, the other way to reach the child, are closed next.
    pids.push_back(static_cast<pid_t>(pi.dwProcessId));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
  }
  for (pid_t pid : pids) EXPECT_TRUE(Reaped(pid)) << pid;
}

// Spawns the child directly (not through the layer) with the given argv and an environment that
// carries a stale VELQ_COMMAND_LINE; returns its report.
Report SpawnDirect(const std::vector<std::string>& args) {
  std::vector<std::string> env = {"VELQ_COMMAND_LINE=a stale line from elsewhere"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("VELQ_COMMAND_LINE=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  // These vectors only borrow the characters, so args and env must stay alive and unchanged until
  // posix_spawn returns. Both lists end with a null pointer.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The caller has to put the report path at index 2, as the child's "report" command expects.
  unlink(args.at(2).c_str());
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, kChild.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return ParseReport(ReadFileBytes(args.at(2)));
}

// With no command line handed over, the child has to rebuild one from argv. Quotes appear only
// where needed: c:\dir\file stays bare, while an argument with a blank, a quote or nothing in it
// is wrapped. In x\"y the backslash is doubled and the quote gets its own, giving "x\\\"y"; a
// trailing backslash is doubled because the closing quote follows it.
TEST_F(ProcessTest, ProgramsStartedOtherwiseGetTheirArgvQuoted) {
  struct Case {
    std::vector<std::string> extra;
    const char* quoted;
  } cases[] = {
      {{"simple", "c:\\dir\\file"}, "simple c:\\dir\\file"},
      {{"two words"}, "\"two words\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"ends with\\"}, "\"ends with\\\\\""},
      {{"x\\\"y"}, "\"x\\\\\\\"y\""},
      {{""}, "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    std::vector<std::string> args = {kChild, "report", ReportPath()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Report r = SpawnDirect(args);
    // This also shows that the stale variable from SpawnDirect was not taken for the command line.
    EXPECT_EQ(r.cmdline, kChild + " report " + ReportPath() + " " + c.quoted);
    // The quoted line, started through the layer, gives the same argv back.
    Report again = RunReport(kChild, c.quoted);
    EXPECT_EQ(again.argv, args);
  }
}

TEST_F(ProcessTest, WinMainGetsTheShowCommandOfTheStartupInfo) {
  const std::string gui = VELQ_GUI_CHILD_PATH, report = ReportPath();
  struct Case {
    const char* name;
    DWORD flags;
    WORD show;
    const char16_t* environment;  // a block with a forged show command, or none
    std::string expected;
  };
  const Case cases[] = {
      {"hidden", STARTF_USESHOWWINDOW, SW_HIDE, nullptr, "show=0"},
      {"minimised", STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE, nullptr, "show=7"},
      {"no flag: the default", 0, SW_HIDE, nullptr, "show=10"},
      {"a show command in the environment is not the parent's", 0, 0, u"VELQ_SHOW_WINDOW=7\0", "show=10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(report.c_str());
    // Two blanks follow the program and two sit inside the tail. The expected line starts at the
    // report path, so the first pair is dropped and the second is kept.
    std::u16string line = W("\"" + gui + "\"  " + report + " rest  of it");
    std::u16string block;
    if (c.environment != nullptr) {
      // Assigning from a pointer stops at the first NUL, so the terminator is added back below;
      // the string's own closing NUL then ends the block.
      block = c.environment;
      block.push_back(0);
    }
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = c.flags;
    si.wShowWindow = c.show;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                               block.empty() ? nullptr : block.data(), nullptr, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    // A start value other than the expected 0, so the check cannot pass unless the call stored a
    // code.
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadFileBytes(report), c.expected + "\nline=" + report + " rest  of it\n");
  }
  // A program started by other means with the variable set takes the default too.
  unlink(report.c_str());
  pid_t pid = 0;
  std::string env = "VELQ_SHOW_WINDOW=0";
  // The child's whole environment is this one variable, so nothing else can influence the result.
  char* envp[] = {env.data(), nullptr};
  std::string prog = gui;
  char* argv[] = {prog.data(), const_cast<char*>(report.c_str()), nullptr};
  ASSERT_EQ(posix_spawn(&pid, gui.c_str(), nullptr, nullptr, argv, envp), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(ReadFileBytes(report), "show=10\nline=" + report + "\n");
}

}  // namespace
