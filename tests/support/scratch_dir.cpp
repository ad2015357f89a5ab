/*
 * Gives a test its own private folder, deleted with its contents when the object goes, and moves
 * whole files in and out as raw bytes.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/base/internal/roots.h"

namespace velq::test {

ScratchDir::ScratchDir(const std::string& tag) {
  std::string base = velq::plat::HomeRoot() + "/scratch";
  if (!velq::plat::MakeDirs(base, 0700)) throw std::runtime_error("cannot create " + base);
  std::string templ = base + "/" + tag + "-XXXXXX";
  // mkdtemp fills in the six X's in place, so templ then holds the real name.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed in " + base);
  path_ = templ;
}

ScratchDir::~ScratchDir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace velq::test
