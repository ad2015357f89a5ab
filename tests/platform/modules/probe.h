// Probes for the loader's test modules: counters and values kept in the process environment, so
// that they survive the unloading of the module that wrote them and can be read by the test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/platform/modules/test_exports.h"

inline std::string ProbeVariable(const char* name) { return std::string("VELQ_PROBE_") + name; }

inline long long ProbeGet(const char* name) {
  const char* v = std::getenv(ProbeVariable(name).c_str());
  return v ? std::strtoll(v, nullptr, 10) : 0;
}

inline void ProbeSet(const char* name, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", value);
  setenv(ProbeVariable(name).c_str(), text, 1);
}

inline void ProbeBump(const char* name) { ProbeSet(name, ProbeGet(name) + 1); }
