// Shared pieces of the procset suites: the core's PostScript resources read from the resource
// module (data load, PSResource framing checked), jobs built around the main procset, and
// Ghostscript runs whose standard output carries the values a job prints.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/resource/resource.h"
#include "pscore/resources_ids.h"
#include "tests/support/ghostscript.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The text of a PostScript resource of a module, after checking its framing: a WORD n, n bytes
// of text, a NUL, and a resource size of n + 3. Empty (with a test failure) when anything is off.
inline std::string PsResourceText(HMODULE module, int id) {
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(259));
  if (!info) {
    ADD_FAILURE() << "no PostScript resource " << id;
    return {};
  }
  DWORD size = SizeofResource(module, info);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, info)));
  if (!bytes || size < 3) {
    ADD_FAILURE() << "resource " << id << " has " << size << " bytes";
    return {};
  }
  size_t n = static_cast<size_t>(bytes[0] | (bytes[1] << 8));
  EXPECT_EQ(n + 3, size) << "resource " << id;
  EXPECT_EQ(bytes[size - 1], 0) << "resource " << id << " ends in a NUL";
  if (n + 3 != size) return {};
  return std::string(reinterpret_cast<const char*>(bytes + 2), n);
}

// The core's resource module, loaded as a data file for the whole program.
inline HMODULE CoreResources() {
  static HMODULE module = [] {
    std::u16string path = Wide(std::string(VELQ_TEST_MODULE_DIR) + "/VelqCorePs.DLL");
    return LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.c_str()), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }();
  return module;
}

inline std::string CoreResource(int id) {
  HMODULE m = CoreResources();
  if (!m) {
    ADD_FAILURE() << "the core's resource module does not load";
    return {};
  }
  return PsResourceText(m, id);
}

// A job with the main procset (or the encapsulated one) downloaded as the prolog does, its
// dictionary closed, and then opened again with userdict above it as the document setup does.
inline std::string ProcsetJob(const std::string& body, bool eps = false) {
  std::string dict = eps ? "QVZ_EPS_97" : "QVZ_PS_97";
  return "%!PS-Adobe-3.0\n" + CoreResource(eps ? PSRES_PROCSET_EPS : PSRES_PROCSET) + "end\n%%EndResource\n" +
         dict + " begin\nuserdict begin\n" + body;
}

// Runs a job on the null device: its standard output, where the job prints with = and ==.
inline velq::test::GsRun RunForOutput(const std::string& job) {
  velq::test::ScratchDir dir("procset");
  std::string file = dir / "job.ps";
  if (!velq::test::WriteFileBytes(file, job)) {
    velq::test::GsRun run;
    run.err = "cannot write the job";
    return run;
  }
  return velq::test::RunGhostscript({"-sDEVICE=nullpage"}, file);
}

// The whitespace-separated words a job printed.
inline std::vector<std::string> Words(const std::string& out) {
  std::istringstream in(out);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The numbers a job printed (one or more per line); words that are not numbers fail the test.
inline std::vector<double> Numbers(const std::string& out) {
  std::vector<double> values;
  for (const std::string& w : Words(out)) {
    size_t used = 0;
    double v = 0;
    try {
      v = std::stod(w, &used);
    } catch (...) {
      used = 0;
    }
    if (used != w.size()) {
      ADD_FAILURE() << "not a number: " << w << " in\n" << out;
      continue;
    }
    values.push_back(v);
  }
  return values;
}

class ProcsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
    ASSERT_NE(CoreResources(), nullptr);
  }
};

}  // namespace velq::pscore::test
