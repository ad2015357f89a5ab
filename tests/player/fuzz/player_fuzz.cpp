// libFuzzer target over the journal player: each input is a journal file, played as the player's
// threads play a job (open, trailer check, loading, the record loop, the report, the clean-up) into
// a DC of the recording printer "P". Whatever the input, the play ends with the player's error 0, 1
// or 2, the journal file is left as it was, and a failed play leaves no output behind.
//
// The target runs in a work folder named by VELQ_FUZZ_WORK: its spool root, registry, temporary
// folder and the recording modules live there, the printer's port is a file there, and it is the
// working folder, the only one a journal's output may name.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "platform/kernel/sysinfo.h"
#include "platform/spooler/spooler.h"
#include "tests/player/confined_play.h"

namespace {

std::string g_play;     // the folder the player works in
std::string g_journal;  // the input's file
std::string g_port;     // the printer's port file

// The longest job played: a journal may ask for many copies of its sides, which are printed, and
// take their time, as they should; beyond this many sides the play is stopped as a closed window
// stops it, so that the per-input time limit finds loops rather than long jobs.
constexpr uint64_t kMaxSides = 500;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "player_fuzz: %s\n", what.c_str());
  std::abort();
}

void Require(bool ok, const char* what) {
  if (!ok) Die(what);
}

void MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) Die("cannot make " + path);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Die("cannot write " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
  const std::string bytes = ReadAll(from);
  if (bytes.empty()) Die("cannot read " + from);
  WriteAll(to, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Discard(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* work = std::getenv("VELQ_FUZZ_WORK");
  if (work == nullptr || *work == 0) Die("VELQ_FUZZ_WORK names no work folder");
  g_play = std::string(work) + "/play";
  MakeDir(g_play);
  for (const char* sub : {"home", "spool", "registry", "tmp", "driver"}) MakeDir(g_play + "/" + sub);
  setenv("VELQ_HOME", (g_play + "/home").c_str(), 1);
  setenv("VELQ_SPOOL_ROOT", (g_play + "/spool").c_str(), 1);
  setenv("VELQ_REGISTRY_ROOT", (g_play + "/registry").c_str(), 1);
  setenv("VELQ_TEMP_DIR", (g_play + "/tmp").c_str(), 1);
  unsetenv("VELQ_GDI_TRACE");
  unsetenv("VELQ_GDI_SCRIPT");
  if (chdir(g_play.c_str()) != 0) Die("cannot enter " + g_play);

  const std::string driver = g_play + "/driver";
  CopyFile(VELQ_TEST_MODULE_DIR "/GdiTraceDrv.DLL", driver + "/TraceDrv.DLL");
  CopyFile(VELQ_TEST_MODULE_DIR "/GdiTraceUi.DLL", driver + "/TraceUi.DLL");
  g_port = g_play + "/port.prn";
  g_journal = g_play + "/job.jnl";
  const std::u16string dir = velq::plat::FromUtf8(driver), port = velq::plat::FromUtf8(g_port);
  // The modules stay loaded from before the printer's install loads its interface DLL: a later
  // unload would leave the fuzzer counting coverage in unmapped code.
  for (const char16_t* m : {u"/TraceDrv.DLL", u"/TraceUi.DLL"})
    Require(LoadLibraryW((dir + m).c_str()) != nullptr, "cannot load a recording module");
  if (!VelqInstallPrinter(u"P", u"Trace Model", dir.c_str(), u"TraceDrv.DLL", u"TraceUi.DLL", nullptr, port.c_str(),
                          nullptr) &&
      GetLastError() != ERROR_PRINTER_ALREADY_EXISTS)
    Die("cannot install the recording printer");
  VelqSetDebugSink(&Discard, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteAll(g_journal, data, size);
  unlink(g_port.c_str());
  const velq::test::ConfinedPlay play = velq::test::PlayConfined(g_journal.c_str(), kMaxSides);
  if (play.refused) return -1;  // not kept in the corpus
  Require(play.error == 0 || play.error == 1 || play.error == 2, "an error code outside 0, 1 and 2");
  const std::string after = ReadAll(g_journal);
  Require(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0), "the journal file changed");
  const std::string output = play.output.empty() ? g_port : g_play + "/" + play.output;
  if (play.error != 0 && !play.outputExisted) Require(!Exists(output), "a failed play left its output");
  if (output != g_journal) unlink(output.c_str());
  return 0;
}
