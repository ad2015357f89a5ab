// Modules that the engine loads for their resources only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/engine/engine.h"
#include "platform/kernel/module.h"
#include "platform/resource/resource.h"

namespace {

// Loads a test module through the engine as data only and checks that its resources can be read
// while its code stays unrun. An environment variable serves as the sign that code ran, so it is
// cleared before the load and looked at afterwards. Loads are counted: resources must stay
// readable until every EngLoadModule has had its EngFreeModule. A module loaded as code through
// LoadLibraryW must be unaffected by EngFreeModule.
std::u16string Wide(const std::string& s) {
  // UTF-8 never needs more UTF-16 units than it has bytes, so this size plus the NUL is enough.
  std::u16string out(s.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), static_cast<int>(out.size()));
  // The count includes the NUL, which is dropped; a failed conversion gives an empty string.
  out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return out;
}

const std::string kModulePath = VELQ_TEST_MODULE_DIR "/EngData.DLL";
const char* const kRanMark = "VELQ_ENGINE_DATA_RAN";

// A file that cannot be opened gives an empty string, which the caller must check for. Binary mode
// keeps the bytes exact for the comparison.
std::string SourceFile(const std::string& rel) {
  std::ifstream in(std::string(VELQ_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(EngineModule, DataOnlyModuleRunsNoCodeAndServesItsResources) {
  unsetenv(kRanMark);
  std::u16string path = Wide(kModulePath);
  HANDLE h = EngLoadModule(path.data());
  ASSERT_NE(h, nullptr) << "error " << GetLastError();
  const uintptr_t value = reinterpret_cast<uintptr_t>(h);
  EXPECT_GE(value, 32u);
  EXPECT_LE(value, 0xFFFFFFFFu);
  EXPECT_EQ(getenv(kRanMark), nullptr) << "the module's code ran";
  // The same name is found when the module is loaded as code, in the last test, so null here comes
  // from the way it was loaded.
  EXPECT_EQ(GetProcAddress(static_cast<HMODULE>(h), "DllInitialize"), nullptr);

  // The PostScript text resource: a WORD length, the file's bytes and a NUL.
  const std::string ps = SourceFile("tests/platform/enginemods/engine_data.ps");
  ASSERT_FALSE(ps.empty());
  ULONG size = 0;
  const auto* res = static_cast<const BYTE*>(EngFindResource(h, 7, 259, &size));
  ASSERT_NE(res, nullptr);
  // Two bytes of length in front and one NUL behind make the 3.
  ASSERT_EQ(size, ps.size() + 3);
  EXPECT_EQ(res[0] | (res[1] << 8), static_cast<int>(ps.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(res + 2), ps.size()), ps);
  EXPECT_EQ(res[size - 1], 0);
  EXPECT_EQ(EngFindResource(h, 8, 259, &size), nullptr);
  // size still held the earlier resource's length, so the failed lookup must have cleared it.
  EXPECT_EQ(size, 0u);

  // The engine's handle works with the other resource lookups too.
  WCHAR text[64] = {};
  EXPECT_EQ(LoadStringW(static_cast<HINSTANCE>(h), 100, text, 64), 18);
  EXPECT_EQ(std::u16string(text), u"engine data module");

  // A second load of the same file is the same module; each load is freed once.
  HANDLE again = EngLoadModule(path.data());
  EXPECT_EQ(again, h);
  EngFreeModule(again);
  // One of two loads has been freed, so the module must still serve; after the second free the
  // same lookup fails.
  EXPECT_NE(EngFindResource(h, 7, 259, &size), nullptr);
  EngFreeModule(h);
  EXPECT_EQ(EngFindResource(h, 7, 259, &size), nullptr);
  EXPECT_EQ(getenv(kRanMark), nullptr);
}

TEST(EngineModule, ReportsAModuleThatCannotBeLoaded) {
  std::u16string missing = Wide(VELQ_TEST_MODULE_DIR "/NoSuchEngineData.DLL");
  SetLastError(0);
  EXPECT_EQ(EngLoadModule(missing.data()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  WCHAR empty[1] = {0};
  SetLastError(0);
  EXPECT_EQ(EngLoadModule(empty), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(EngLoadModule(nullptr), nullptr);
}

TEST(EngineModule, FreeingLeavesAModuleLoadedAsCodeAlone) {
  std::u16string path = Wide(kModulePath);
  HMODULE code = LoadLibraryW(path.c_str());
  ASSERT_NE(code, nullptr);
  EngFreeModule(code);
  // The code load's own reference must survive: the export still resolves and FreeLibrary still
  // has something to release.
  EXPECT_NE(GetProcAddress(code, "DllInitialize"), nullptr);
  EXPECT_TRUE(FreeLibrary(code));
}

}  // namespace
