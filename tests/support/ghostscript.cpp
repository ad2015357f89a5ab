// The Ghostscript runner: gs started with posix_spawn (no shell), output read through pipes under
// a deadline, pages read back from binary PNM files.
#include "tests/support/ghostscript.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/base/internal/roots.h"
#include "tests/support/scratch_dir.h"

// POSIX leaves the declaration of environ to the program; RunGhostscript copies the list to build
// the child's environment.
extern char** environ;

namespace velq::test {
namespace {

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 0.9 ms left returns 0 and counts as expired. A passed deadline
// gives 0 too, never a negative value, which poll would take as a wait without limit.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads both pipes to their end or to the deadline; false on timeout.
bool Drain(int outFd, int errFd, std::string* out, std::string* err, Clock::time_point deadline) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    int left = RemainingMs(deadline);
    if (left == 0) return false;
    int r = poll(fds, 2, left);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    for (int i = 0; i < 2; ++i) {
      // Hang-up and error also lead to a read, because data may still be buffered and the end
      // shows as a read of 0.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // poll ignores negative descriptors, so a finished pipe no longer wakes the loop while the
        // other is still being read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

// Waits for the child until the deadline; -1 on timeout.
int WaitChild(pid_t pid, Clock::time_point deadline, int* status) {
  for (;;) {
    // WNOHANG returns 0 while the child runs, which lets the loop test the deadline between 5 ms
    // sleeps.
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return 0;
    if (r < 0 && errno != EINTR) return -1;
    if (RemainingMs(deadline) == 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string ReadAll(const std::string& path) { return ReadFileBytes(path); }

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Skips blanks and comments of a PNM header and reads one decimal number.
bool PnmNumber(const std::string& b, size_t* pos, long* value) {
  size_t p = *pos;
  for (;;) {
    while (p < b.size() && (b[p] == ' ' || b[p] == '\t' || b[p] == '\n' || b[p] == '\r')) ++p;
    if (p < b.size() && b[p] == '#') {
      while (p < b.size() && b[p] != '\n') ++p;
      // Blanks may follow a comment and another comment may follow them, so the scan starts over.
      continue;
    }
    break;
  }
  if (p >= b.size() || b[p] < '0' || b[p] > '9') return false;
  long v = 0;
  while (p < b.size() && b[p] >= '0' && b[p] <= '9') {
    v = v * 10 + (b[p] - '0');
    // The cap keeps v from overflowing and bounds the size that ParsePnm multiplies out: at most
    // 1000000 x 1000000 x 3 bytes, which fits a 64-bit size_t.
    if (v > 1000000) return false;
    ++p;
  }
  *pos = p;
  *value = v;
  return true;
}

}  // namespace

std::string GsRun::Transcript() const {
  std::ostringstream s;
  s << "gs exit " << exitCode << (timedOut ? " (timed out)" : "") << "\n--- stdout\n" << out << "\n--- stderr\n" << err;
  return s.str();
}

bool GhostscriptAvailable() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/gs").c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Starts gs, collects its output and waits for it, with one deadline shared by reading and
// waiting. A failed start leaves exitCode at -1 with the reason in err; a timeout keeps the output
// read so far.
GsRun RunGhostscript(const std::vector<std::string>& args, const std::string& jobFile, const GsOptions& options) {
  GsRun run;
  std::vector<std::string> argv = {"gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q"};
  for (const auto& f : options.readable) argv.push_back("--permit-file-read=" + f);
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  // gs handles its arguments in order, so the switches have to stand before the job file.
  if (!jobFile.empty()) argv.push_back(jobFile);
  std::vector<char*> cargv;
  // The pointers refer into the strings of argv, so argv must not change from here until the
  // spawn.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    run.err = "pipe failed";
    return run;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    run.err = "pipe failed";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the copies 1 and 2, so they survive the exec while the pipe
  // descriptors opened with O_CLOEXEC do not.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Ghostscript lets SAFER jobs read its temporary folder (TMPDIR, else /tmp): give it a private
  // one, so that only the files a test names are readable wherever the build tree lives.
  std::string tmp = velq::plat::HomeRoot() + "/gs-tmp";
  velq::plat::MakeDirs(tmp, 0700);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("TMPDIR=") || v.starts_with("TEMP=") || v.starts_with("TMP=")) continue;
    env.emplace_back(v);
  }
  env.push_back("TMPDIR=" + tmp);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "gs", &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or the pipes would not reach their end after gs exits
  // and Drain would run to the deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    run.err = std::string("cannot start gs: ") + std::strerror(rc);
    return run;
  }
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  // Reading comes before waiting, because a child blocked on a full pipe would not exit.
  bool drained = Drain(outPipe[0], errPipe[0], &run.out, &run.err, deadline);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  if (!drained || WaitChild(pid, deadline, &status) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    run.timedOut = true;
    return run;
  }
  // Death by a signal has no exit status and is reported as -1 with timedOut still false.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

int Raster::Channel(int x, int y, int c) const {
  if (x < 0 || y < 0 || x >= width || y >= height || channels <= 0) return 255;
  // Rows follow one another without padding: in an RGB raster 10 wide, pixel (2, 1) starts at (1 *
  // 10 + 2) * 3 = 36 and its green value is at 37.
  size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * channels;
  return pixels[at + (channels == 1 ? 0 : static_cast<size_t>(c % channels))];
}

int Raster::Grey(int x, int y) const {
  if (channels == 1) return Channel(x, y, 0);
  // A plain integer mean, so pure red gives (255 + 0 + 0) / 3 = 85 and counts as dark at threshold
  // 128.
  return (Channel(x, y, 0) + Channel(x, y, 1) + Channel(x, y, 2)) / 3;
}

// An empty or reversed rectangle counts 0. The comparison is strict: at threshold 128 a grey of
// 127 counts and 128 does not.
long Raster::CountDark(int x0, int y0, int x1, int y1, int threshold) const {
  long n = 0;
  for (int y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y) {
    for (int x = x0 < 0 ? 0 : x0; x < x1 && x < width; ++x) {
      if (Grey(x, y) < threshold) ++n;
    }
  }
  return n;
}

bool ParsePnm(const std::string& bytes, Raster* raster) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return false;
  int channels = bytes[1] == '5' ? 1 : 3;
  size_t pos = 2;
  long w = 0, h = 0, maxval = 0;
  if (!PnmNumber(bytes, &pos, &w) || !PnmNumber(bytes, &pos, &h) || !PnmNumber(bytes, &pos, &maxval)) return false;
  if (maxval != 255 || w <= 0 || h <= 0 || pos >= bytes.size()) return false;
  ++pos;  // the single blank after the maximum value
  size_t need = static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels);
  // Too few pixel bytes fail and surplus bytes are ignored. The raster is written after the
  // checks, so a failure leaves it as it was.
  if (bytes.size() - pos < need) return false;
  raster->width = static_cast<int>(w);
  raster->height = static_cast<int>(h);
  raster->channels = channels;
  raster->pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                        bytes.begin() + static_cast<std::ptrdiff_t>(pos + need));
  return true;
}

RenderResult RenderPostScript(const std::string& job, int dpi, bool colour, const GsOptions& options) {
  RenderResult result;
  ScratchDir dir("gs");
  std::string jobFile = dir / "job.ps";
  if (!WriteFileBytes(jobFile, job)) {
    result.run.err = "cannot write the job file";
    return result;
  }
  std::string pattern = dir / "page-%04d.pnm";
  result.run = RunGhostscript({colour ? "-sDEVICE=ppmraw" : "-sDEVICE=pgmraw", "-r" + std::to_string(dpi),
                               "-sOutputFile=" + pattern},
                              jobFile, options);
  // gs numbers its output pages from 1. The first missing or malformed page ends the list, and
  // pages are gathered even when the run failed, so callers should check run as well.
  for (int page = 1;; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.pnm", page);
    std::string path = dir / name;
    if (!FileExists(path)) break;
    Raster r;
    if (!ParsePnm(ReadAll(path), &r)) break;
    result.pages.push_back(std::move(r));
  }
  return result;
}

BBoxResult BoundingBoxes(const std::string& job, const GsOptions& options) {
  BBoxResult result;
  ScratchDir dir("gs");
  std::string jobFile = dir / "job.ps";
  if (!WriteFileBytes(jobFile, job)) {
    result.run.err = "cannot write the job file";
    return result;
  }
  result.run = RunGhostscript({"-sDEVICE=bbox"}, jobFile, options);
  // The bbox device writes its results to standard error, so they are parsed from there.
  std::istringstream lines(result.run.err);
  std::string line;
  const std::string key = "%%HiResBoundingBox:";
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    BoundingBox b;
    // A line with the numbers 72 90.5 144 100.25 after the key yields llx 72, lly 90.5, urx 144
    // and ury 100.25; a line with fewer than four numbers adds no page.
    if (std::sscanf(line.c_str() + key.size(), "%lf %lf %lf %lf", &b.llx, &b.lly, &b.urx, &b.ury) == 4) {
      result.pages.push_back(b);
    }
  }
  return result;
}

GsRun ExtractText(const std::string& job, const GsOptions& options) {
  ScratchDir dir("gs");
  std::string jobFile = dir / "job.ps";
  if (!WriteFileBytes(jobFile, job)) {
    GsRun run;
    run.err = "cannot write the job file";
    return run;
  }
  // An output file of - sends the text to standard output, so it comes back in out.
  return RunGhostscript({"-sDEVICE=txtwrite", "-sOutputFile=-"}, jobFile, options);
}

}  // namespace velq::test
