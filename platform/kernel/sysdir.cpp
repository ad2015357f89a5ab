// The system directory: where the layer keeps stored files such as a printer's user papers.
#include <cerrno>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "platform/kernel/internal/file_object.h"

PLATFORM_API UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  try {
    std::string root = velq::plat::SystemRoot();
    errno = 0;
    if (!velq::plat::MakeDirs(root, 0700)) {
      // Something other than a folder in the way counts as a missing path.
      SetLastError(errno == 0 || errno == EEXIST ? ERROR_PATH_NOT_FOUND : velq::plat::ErrorFromErrno(errno));
      return 0;
    }
    std::u16string path = velq::plat::FromUtf8(root);
    auto len = static_cast<UINT>(path.size());
    if (!lpBuffer || uSize <= len) return len + 1;
    path.copy(lpBuffer, len);
    lpBuffer[len] = 0;
    return len;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
