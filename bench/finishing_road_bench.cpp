// The job-finishing road end to end, through the print command's own job: an application's job
// of text, vector or image pages printed through the GDI client on a family-A printer with its
// printer interface DLL, once with plain settings (printed directly into the output) and once as
// 4-up and as a booklet on a pamphlet paper (recorded into a journal in this process, handed off
// at the end of the document and replayed by the journal player as a process of its own; the
// print command waits for the player's job through the printer's job list).
//
// Counters: pages_per_second and ms_per_page of the whole job (recording and replay for the
// road), journal_bytes_per_page, the peak resident memory of this process and of the player
// (kB), and for the road's layouts `ratio`: the time of record plus replay over the time of the
// direct print of the same pages. The goal is a ratio of at most 1.5 and a cost per page that does
// not grow with the job (compare ms_per_page of 100 and 1,000 pages).
//
// Everything lives in a scratch folder that the program makes and removes: spool root, registry,
// home, temporary folder (where the journals are made) and the output.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/print/print_job.h"

namespace {

using velq::print::Assignment;
using velq::print::Content;
using velq::print::PrintRequest;

// The scratch folder with the private roots the platform layer reads from the environment.
struct Scratch {
  std::string root;
  std::string temp;
  std::string output;
  bool ready = false;

  Scratch() {
    char pattern[] = "/tmp/velq-road-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root = pattern;
    temp = root + "/tmp";
    output = root + "/job.ps";
    // The temporary folder must be private to the user, as the layer's own is.
    if (mkdir(temp.c_str(), 0700) != 0) return;
    setenv("VELQ_HOME", root.c_str(), 1);
    setenv("VELQ_TEMP_DIR", temp.c_str(), 1);
    setenv("VELQ_SPOOL_ROOT", (root + "/spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (root + "/registry").c_str(), 1);
    ready = true;
  }
  ~Scratch() {
    if (root.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Scratch& TheScratch() {
  static Scratch s;
  return s;
}

// A field in kB of /proc/<pid>/status ("VmHWM:", the peak resident set, or "VmRSS:"), or 0.
long StatusKb(const std::string& pid, const std::string& field = "VmHWM:") {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  return 0;
}

// The program name of a process, as /proc/<pid>/comm gives it.
std::string Comm(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

long ThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

// The living (or not yet reaped) children that thread `tid` of this process started.
std::vector<std::string> ChildrenOf(long tid) {
  std::ifstream in("/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(tid) + "/children");
  std::vector<std::string> pids;
  std::string pid;
  while (in >> pid) pids.push_back(pid);
  return pids;
}

// Waits until the players of earlier jobs have gone, so that none runs beside the next job.
void WaitForChildren(long tid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!ChildrenOf(tid).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Watches a job while it runs, from a thread of its own: the peak memory of the children that the
// watched thread starts (the player, started from the end of the document), read from /proc while
// they live since the layer reaps them, and the largest file of the temporary folder (the job's
// journal, which the player deletes once it has played it).
class JobWatch {
 public:
  explicit JobWatch(std::string folder)
      : folder_(std::move(folder)), tid_(ThreadId()) {
    thread_ = std::thread([this] { Run(); });
  }
  ~JobWatch() { Stop(); }
  void Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    Sample();
  }
  long childPeakKb() const { return childPeakKb_; }
  uint64_t largestFile() const { return largestFile_; }

 private:
  void Run() {
    while (!stop_) {
      Sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void Sample() {
    // A child still sharing this process's memory between its spawn and its exec reads as this
    // process: only a child running another program counts.
    for (const std::string& pid : ChildrenOf(tid_))
      if (Comm(pid) != Comm("self")) childPeakKb_ = std::max(childPeakKb_, StatusKb(pid));
    if (DIR* d = opendir(folder_.c_str())) {
      while (const dirent* e = readdir(d)) {
        struct stat st {};
        const std::string path = folder_ + "/" + e->d_name;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
          largestFile_ = std::max(largestFile_, static_cast<uint64_t>(st.st_size));
      }
      closedir(d);
    }
  }

  std::string folder_;
  long tid_;
  std::atomic<bool> stop_{false};
  long childPeakKb_ = 0;
  uint64_t largestFile_ = 0;
  std::thread thread_;
};

enum Kind { kText, kVector, kImage };
enum Layout { kPlain, kFourUp, kBooklet };

const Content kContents[] = {Content::Text, Content::Vector, Content::Image};

// The document options of each layout: plain; four pages a side; a booklet of A4 pages on the
// pamphlet paper "A4 on A4", which the player fits onto the layout paper and the printer folds.
std::vector<Assignment> LayoutOptions(int layout) {
  switch (layout) {
    case kFourUp:
      return {{"iMultiImage", "2"}};
    case kBooklet:
      return {{"iDuplex", "3"}, {"iPaperSize", "21"}};
    default:
      return {};
  }
}

struct JobRun {
  double seconds = 0;
  uint64_t journalBytes = 0;
  long selfPeakKb = 0;
  long selfRiseKb = 0;  // the peak over the resident set at the start
  long playerPeakKb = 0;
  std::string error;
};

// One job through the print command's work, timed from the start to the end of the player's job.
bool PrintJob(int kind, int layout, int pages, JobRun* run) {
  Scratch& s = TheScratch();
  PrintRequest r;
  r.driverDir = VELQ_DRIVER_DIR_A;
  r.output = s.output;
  r.document = "Finishing road bench";
  r.pages = pages;
  r.content = kContents[kind];
  r.settings.paper = "A4";
  r.settings.document = LayoutOptions(layout);
  r.waitSeconds = 3600;
  WaitForChildren(ThreadId());
  // The peak of this process counts from here.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long startKb = StatusKb("self", "VmRSS:");
  std::ostringstream out, err;
  int rc = 0;
  {
    JobWatch watch(s.temp);
    const auto start = std::chrono::steady_clock::now();
    rc = velq::print::RunPrint(r, out, err);
    run->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    watch.Stop();
    run->journalBytes = watch.largestFile();
    run->playerPeakKb = watch.childPeakKb();
  }
  run->selfPeakKb = StatusKb("self");
  run->selfRiseKb = run->selfPeakKb - startKb;
  std::error_code ec;
  std::filesystem::remove(s.output, ec);
  if (rc != velq::print::kExitOk) {
    run->error = "the print command ended with " + std::to_string(rc) + ": " + err.str();
    return false;
  }
  // The road's layouts must have gone through the player, the plain job must not have.
  const bool replayed = out.str().find("the journal player printed it") != std::string::npos;
  if (replayed != (layout != kPlain)) {
    run->error = std::string(replayed ? "the plain job was recorded: " : "the job was not recorded: ") + out.str();
    return false;
  }
  return true;
}

// The direct print's time of each kind and size, for the road's ratio.
std::map<std::pair<int, int>, double>& DirectSeconds() {
  static std::map<std::pair<int, int>, double> m;
  return m;
}

void BM_FinishingRoad(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int layout = static_cast<int>(state.range(1));
  const int pages = static_cast<int>(state.range(2));
  if (!TheScratch().ready) {
    state.SkipWithError("no scratch folder");
    return;
  }
  // The printer is installed by the first job; its cost belongs to no case.
  static const bool installed = [] {
    JobRun warm;
    return PrintJob(kText, kPlain, 1, &warm);
  }();
  if (!installed) {
    state.SkipWithError("the family-A printer could not be installed (build the Velq2t driver folder)");
    return;
  }
  JobRun run;
  for (auto _ : state) {
    if (!PrintJob(kind, layout, pages, &run)) {
      state.SkipWithError(run.error.c_str());
      return;
    }
  }
  if (layout == kPlain) DirectSeconds()[{kind, pages}] = run.seconds;
  state.counters["pages_per_second"] = pages / run.seconds;
  state.counters["ms_per_page"] = 1000 * run.seconds / pages;
  state.counters["bench_peak_kb"] = static_cast<double>(run.selfPeakKb);
  state.counters["bench_peak_rise_kb"] = static_cast<double>(run.selfRiseKb);
  if (layout == kPlain) return;
  state.counters["journal_bytes_per_page"] = static_cast<double>(run.journalBytes) / pages;
  state.counters["player_peak_kb"] = static_cast<double>(run.playerPeakKb);
  auto direct = DirectSeconds().find({kind, pages});
  if (direct == DirectSeconds().end()) {
    // The plain case was filtered out: print it here, outside the timing.
    state.PauseTiming();
    JobRun plain;
    const bool ok = PrintJob(kind, kPlain, pages, &plain);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError(plain.error.c_str());
      return;
    }
    direct = DirectSeconds().emplace(std::make_pair(kind, pages), plain.seconds).first;
  }
  state.counters["ratio"] = run.seconds / direct->second;
}

BENCHMARK(BM_FinishingRoad)
    ->ArgNames({"kind", "layout", "pages"})
    ->ArgsProduct({{kText, kVector, kImage}, {kPlain, kFourUp, kBooklet}, {100, 1000}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
