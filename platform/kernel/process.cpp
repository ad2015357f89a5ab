// Processes started from a command-line string, without a shell.
//
// The program is the application name when one is given, else the command line's first token; a
// name without a separator is looked up in this program's own folder, then in PATH (the current
// folder is not searched). The child's argv is the command line split by the platform's rules, and
// the line itself reaches it verbatim through VELQ_COMMAND_LINE, and STARTUPINFO's show command
// (when STARTF_USESHOWWINDOW is set) through VELQ_SHOW_WINDOW. The child inherits no descriptor
// beyond standard input, output and error, starts with the default signal dispositions and an
// empty signal mask, and is spawned directly (posix_spawn) with the file as its image.
//
// Every child has a waiter thread of its own that reaps it, so a child whose handles are closed
// without a wait leaves no zombie. The exit code is the child's exit status; a child ended by
// TerminateProcess gives the code passed there, and a child killed by another signal gives
// 128 + the signal number. hThread names a Thread-kind object that is signalled with the process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/internal/command_line.h"
#include "platform/kernel/internal/file_object.h"
#include "platform/kernel/internal/waitable.h"
#include "platform/kernel/process.h"

extern char** environ;

namespace {

using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KindMask;

struct ProcessState {
  std::mutex mu;
  std::condition_variable cv;
  pid_t pid = 0;
  bool started = false;    // pid is valid
  bool cancelled = false;  // the spawn failed: the waiter leaves
  bool exited = false;     // reaped, exitCode valid
  DWORD exitCode = 0;
  bool terminated = false;  // TerminateProcess sent SIGKILL
  DWORD terminateCode = 0;

  bool WaitExit(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mu);
    auto done = [this] { return exited; };
    if (timeoutMs == INFINITE) {
      cv.wait(lock, done);
      return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
  }
};

// Both the process handle and the thread handle wait for the process to end.
struct ProcessObject : velq::plat::Waitable {
  std::shared_ptr<ProcessState> state;
  bool Wait(uint32_t timeoutMs) override { return state->WaitExit(timeoutMs); }
};
struct ProcessThreadObject : velq::plat::Waitable {
  std::shared_ptr<ProcessState> state;
  bool Wait(uint32_t timeoutMs) override { return state->WaitExit(timeoutMs); }
};

void Reap(std::shared_ptr<ProcessState> s) {
  pid_t pid;
  {
    std::unique_lock<std::mutex> lock(s->mu);
    s->cv.wait(lock, [&] { return s->started || s->cancelled; });
    if (!s->started) return;
    pid = s->pid;
  }
  // Wait without reaping, so that the pid stays ours until exited is set under the lock and
  // TerminateProcess can never signal a recycled pid.
  siginfo_t info{};
  int rc;
  do {
    rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  {
    std::lock_guard<std::mutex> lock(s->mu);
    DWORD code = 1;  // reaped by someone else: the status is lost
    if (rc == 0) {
      if (info.si_code == CLD_EXITED) code = static_cast<DWORD>(info.si_status);
      else if (s->terminated && info.si_status == SIGKILL) code = s->terminateCode;
      else code = 128u + static_cast<DWORD>(info.si_status);
      siginfo_t ignored{};
      while (waitid(P_PID, static_cast<id_t>(pid), &ignored, WEXITED) != 0 && errno == EINTR) {
      }
    }
    s->exitCode = code;
    s->exited = true;
  }
  s->cv.notify_all();
}

BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
  buf.resize(buf.find('\0'));
  return buf;
}

std::string ProgramDirectory() {
  std::string buf(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
  buf.resize(static_cast<size_t>(n));
  size_t cut = buf.find_last_of('/');
  return cut == std::string::npos ? std::string() : buf.substr(0, cut == 0 ? 1 : cut);
}

// The file of the program named name; empty with the last error set when there is none.
std::string ResolveProgram(const std::string& name, bool search) {
  if (name.empty()) return SetLastError(ERROR_FILE_NOT_FOUND), std::string();
  if (name.find('/') != std::string::npos || !search) {
    if (name[0] == '/') return name;
    std::string cwd = CurrentDirectory();
    if (cwd.empty()) return SetLastError(ERROR_PATH_NOT_FOUND), std::string();
    return cwd + "/" + name;
  }
  std::vector<std::string> dirs;
  std::string own = ProgramDirectory();
  if (!own.empty()) dirs.push_back(own);
  if (const char* path = getenv("PATH")) {
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) dirs.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& dir : dirs) {
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return std::string();
}

bool IsHandedVariable(const std::string& entry) {
  for (const char* name : {velq::plat::kCommandLineVariable, velq::plat::kShowWindowVariable}) {
    std::string key = std::string(name) + "=";
    if (entry.compare(0, key.size(), key) == 0) return true;
  }
  return false;
}

// The child's environment: the given block (UTF-16 or ANSI, double-NUL terminated) or this
// process's, without any inherited command line or show command, followed by the child's own.
std::vector<std::string> ChildEnvironment(LPVOID block, bool unicode, const std::u16string& line,
                                          std::optional<WORD> show) {
  std::vector<std::string> env;
  if (!block) {
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  } else if (unicode) {
    for (auto* p = static_cast<const char16_t*>(block); *p;) {
      size_t len = velq::plat::WideLength(p);
      env.push_back(velq::plat::ToUtf8(std::u16string_view(p, len)));
      p += len + 1;
    }
  } else {
    for (auto* p = static_cast<const char*>(block); *p;) {
      std::u16string wide = velq::plat::AnsiToWide(p);
      env.push_back(velq::plat::ToUtf8(wide));
      while (*p) ++p;
      ++p;
    }
  }
  std::erase_if(env, IsHandedVariable);
  env.push_back(std::string(velq::plat::kCommandLineVariable) + "=" + velq::plat::ToUtf8(line));
  if (show) env.push_back(std::string(velq::plat::kShowWindowVariable) + "=" + std::to_string(*show));
  return env;
}

struct SpawnRequest {
  std::optional<std::u16string> application;
  std::optional<std::u16string> commandLine;
  std::optional<std::u16string> currentDirectory;
  LPVOID environment = nullptr;
  bool unicodeEnvironment = false;
  std::optional<WORD> show;  // STARTUPINFO's wShowWindow when its flag asks for it
};

template <typename StartupInfo>
std::optional<WORD> ShowCommandOf(const StartupInfo* si) {
  if (si == nullptr || (si->dwFlags & STARTF_USESHOWWINDOW) == 0) return std::nullopt;
  return si->wShowWindow;
}

BOOL Spawn(const SpawnRequest& req, LPPROCESS_INFORMATION pi) {
  std::u16string line;
  std::vector<std::u16string> args;
  std::string program;
  if (req.application) {
    std::u16string app = *req.application;
    line = req.commandLine ? *req.commandLine : velq::plat::JoinCommandLine({app});
    args = velq::plat::SplitCommandLine(line);
    if (args.empty()) args.push_back(app);
    program = ResolveProgram(velq::plat::NativePath(app.c_str()), false);
  } else {
    if (!req.commandLine) return Fail(ERROR_INVALID_PARAMETER);
    line = *req.commandLine;
    args = velq::plat::SplitCommandLine(line);
    if (args.empty()) return Fail(ERROR_INVALID_PARAMETER);
    program = ResolveProgram(velq::plat::NativePath(args[0].c_str()), true);
  }
  if (program.empty()) return FALSE;
  struct stat st;
  if (stat(program.c_str(), &st) != 0) return Fail(errno == ENOENT ? velq::plat::MissingFileError(program)
                                                                   : velq::plat::ErrorFromErrno(errno));
  std::string cwd;
  if (req.currentDirectory) {
    cwd = velq::plat::NativePath(req.currentDirectory->c_str());
    if (stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  }

  std::vector<std::string> argv8;
  for (const auto& a : args) argv8.push_back(velq::plat::ToUtf8(a));
  std::vector<std::string> env = ChildEnvironment(req.environment, req.unicodeEnvironment, line, req.show);
  std::vector<char*> argvp, envp;
  for (auto& a : argv8) argvp.push_back(a.data());
  argvp.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The objects and the waiter exist before the child does, so no child is ever left without one.
  auto state = std::make_shared<ProcessState>();
  auto proc = std::make_shared<ProcessObject>();
  proc->state = state;
  auto thread = std::make_shared<ProcessThreadObject>();
  thread->state = state;
  std::thread(Reap, state).detach();

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  int rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (rc == 0 && !cwd.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  if (rc == 0) rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argvp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  {
    std::lock_guard<std::mutex> lock(state->mu);
    if (rc == 0) {
      state->pid = pid;
      state->started = true;
    } else {
      state->cancelled = true;
    }
  }
  state->cv.notify_all();
  if (rc != 0) return Fail(rc == ENOENT ? velq::plat::MissingFileError(program) : velq::plat::ErrorFromErrno(rc));

  HandleTable& table = HandleTable::Instance();
  HANDLE hProcess = table.Insert(HandleKind::Process, proc);
  HANDLE hThread = hProcess ? table.Insert(HandleKind::Thread, thread) : nullptr;
  if (!hThread) {
    if (hProcess) table.Remove(hProcess, KindMask(HandleKind::Process));
    kill(pid, SIGKILL);  // still unreaped: the waiter holds the pid
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  pi->hProcess = hProcess;
  pi->hThread = hThread;
  pi->dwProcessId = static_cast<DWORD>(pid);
  pi->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

std::optional<std::u16string> Wide(LPCWSTR s) {
  if (!s) return std::nullopt;
  return std::u16string(s, velq::plat::WideLength(s));
}
std::optional<std::u16string> Ansi(LPCSTR s) {
  if (!s) return std::nullopt;
  return velq::plat::AnsiToWide(s);
}

std::shared_ptr<ProcessState> FindProcess(HANDLE h) {
  auto p = HandleTable::Instance().Find<ProcessObject>(h, KindMask(HandleKind::Process));
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return p->state;
}

}  // namespace

PLATFORM_API BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                                 LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                                 LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                                 LPPROCESS_INFORMATION lpProcessInformation) {
  try {
    if (!lpProcessInformation) return Fail(ERROR_INVALID_PARAMETER);
    SpawnRequest req{Wide(lpApplicationName), Wide(lpCommandLine), Wide(lpCurrentDirectory), lpEnvironment,
                     (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0, ShowCommandOf(lpStartupInfo)};
    return Spawn(req, lpProcessInformation);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                                 LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                                 LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                                 LPPROCESS_INFORMATION lpProcessInformation) {
  try {
    if (!lpProcessInformation) return Fail(ERROR_INVALID_PARAMETER);
    SpawnRequest req{Ansi(lpApplicationName), Ansi(lpCommandLine), Ansi(lpCurrentDirectory), lpEnvironment,
                     (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0, ShowCommandOf(lpStartupInfo)};
    return Spawn(req, lpProcessInformation);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto s = FindProcess(hProcess);
  if (!s) return FALSE;
  if (!lpExitCode) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(s->mu);
  *lpExitCode = s->exited ? s->exitCode : STILL_ACTIVE;
  return TRUE;
}

PLATFORM_API BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto s = FindProcess(hProcess);
  if (!s) return FALSE;
  std::lock_guard<std::mutex> lock(s->mu);
  if (s->exited) return Fail(ERROR_ACCESS_DENIED);
  if (!s->terminated) {
    s->terminated = true;
    s->terminateCode = uExitCode;
  }
  if (kill(s->pid, SIGKILL) != 0) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}
