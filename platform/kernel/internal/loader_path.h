// How the loader turns a module name into a file: the directory of the calling module and names
// matched without regard to case. For the kernel area only.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace velq::plat {

// The main executable's absolute path ("" when /proc/self/exe cannot be read).
std::string ProgramPath();

// The directory part of a native path, without the trailing "/" ("/" for the root).
std::string DirectoryOf(const std::string& path);

// The directory of the module that holds address: the module's own directory, or the program's
// when the address is in the main executable, in the platform library or nullptr.
std::string CallerDirectory(const void* address);

// A name folded for comparisons without regard to case (ASCII and Latin-1 letters).
std::u16string FoldName(std::u16string_view name);
bool SameNameIgnoringCase(std::string_view utf8a, std::string_view utf8b);

// A module name from an interface as a native path ("\" and "/" both separate). A bare name (no
// separator) without an extension gets ".DLL"; a trailing "." marks a name without one.
std::string ModuleNameToNative(LPCWSTR name, bool* bare);

// The file that a native module name names: an absolute path as given, anything else relative to
// baseDir. Each component is matched exactly when it exists, else without regard to case (the
// first match in byte order when several differ only in case). Returns ERROR_SUCCESS with the
// absolute path in *out, or ERROR_MOD_NOT_FOUND.
DWORD ResolveModuleFile(const std::string& baseDir, const std::string& nativeName, std::string* out);

}  // namespace velq::plat
