// Where the layer keeps its files. Every root comes from an environment variable so that tests
// and CI never touch a user's files:
//   VELQ_HOME          base of the per-user roots (default $XDG_DATA_HOME/velq or ~/.local/share/velq)
//   VELQ_SYSTEM_DIR    the system directory          (default $VELQ_HOME/system)
//   VELQ_SPOOL_ROOT    the spool root                (default $VELQ_HOME/spool)
//   VELQ_REGISTRY_ROOT the file-backed registry      (default $VELQ_HOME/registry)
//   VELQ_TEMP_DIR      the private temporary folder  (default /tmp/velq-<uid>)
// Paths are returned without a trailing "/"; none of them is created here.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace velq::plat {

PLATFORM_CPP_API std::string HomeRoot();
PLATFORM_CPP_API std::string SystemRoot();
PLATFORM_CPP_API std::string SpoolRoot();
PLATFORM_CPP_API std::string RegistryRoot();
PLATFORM_CPP_API std::string TempRoot();
// mkdir -p with the given mode for each folder it creates; false on failure (errno kept).
PLATFORM_CPP_API bool MakeDirs(const std::string& path, unsigned mode);

}  // namespace velq::plat
