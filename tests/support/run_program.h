// Runs a program of the build directly (no shell) and collects its exit code and output.
#pragma once

#include <string>
#include <vector>

namespace velq::test {

struct ProgramResult {
  int code = -1;  // exit status; 128 + signal for a signal death; -1 when it could not start
  std::string out, err;
};

// program: a path; args: its arguments; workDir: the child's working folder ("" keeps ours).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir = "");

}  // namespace velq::test
