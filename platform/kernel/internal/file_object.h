// The kernel file object behind a File handle, and the error mapping that the file, mapping,
// temporary-file and process functions share.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/internal/handle_table.h"

namespace velq::plat {

struct FileObject : KernelObject {
  int fd = -1;
  std::string path;         // native path as opened
  bool canRead = false;
  bool canWrite = false;
  bool deleteOnClose = false;
  // Identity of the file at open time: a delete-on-close file is unlinked only while its name
  // still names this file.
  unsigned long long dev = 0, ino = 0;

  // Closes the descriptor; a delete-on-close file is unlinked first.
  ~FileObject() override;
};

// The platform error code for an errno value from a file operation.
DWORD ErrorFromErrno(int err);
// ERROR_PATH_NOT_FOUND when the folder of path is missing, else ERROR_FILE_NOT_FOUND.
DWORD MissingFileError(const std::string& path);

// Text in the ANSI code page (1252) to and from UTF-16. Characters outside the code page become
// "?" on the way out.
std::u16string AnsiToWide(const char* s);
std::string WideToAnsi(std::u16string_view s);

}  // namespace velq::plat
