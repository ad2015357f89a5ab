// The module loader: built-in modules, GetModuleHandleW, one module per file and concurrent use.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/kernel/internal/module_record.h"
#include "tests/platform/modules/loader_fixture.h"
#include "tests/support/scratch_dir.h"

using namespace modtest;

namespace {

using LoadFn = HMODULE (*)(LPCWSTR);
using WhereFn = const char* (*)();

// Counts of the attach and detach calls seen by BuiltinEntry. They live as long as the process, so
// the test that registers the entry zeroes both first and a repeated run starts from the same
// state.
int builtinAttach = 0;
int builtinDetach = 0;
// The handle passed to the latest attach, kept so that the test can compare it with what
// LoadLibraryW returned.
HMODULE builtinHandle = nullptr;

// Module entry handed to VelqRegisterBuiltinModule. It returns TRUE for whatever reason it is
// called, so an attach succeeds, and reasons other than process attach and detach leave the counts
// alone.
BOOL BuiltinEntry(HINSTANCE h, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ++builtinAttach;
    builtinHandle = h;
  } else if (reason == DLL_PROCESS_DETACH) {
    ++builtinDetach;
  }
  return TRUE;
}

INT_PTR Answer() { return 42; }
const char* BuiltinWhere() { return "builtin"; }

// Export tables carry no length: the pair of nulls marks the end, so a new export goes above it.
const VELQ_BUILTIN_EXPORT kTestExports[] = {
    {"Answer", reinterpret_cast<FARPROC>(&Answer)},
    {nullptr, nullptr},
};
// This exports the same name as the ModSibling.DLL file, so the string returned tells which of the
// two was loaded: "builtin" here, "top" from the file. The cast goes through void (*)(), which GCC
// accepts as a generic function type when it checks function casts.
const VELQ_BUILTIN_EXPORT kSiblingExports[] = {
    {"ModSiblingWhere", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&BuiltinWhere))},
    {nullptr, nullptr},
};

TEST(BuiltinModules, AreServedFromTheTableBeforeTheFileSystem) {
  builtinAttach = builtinDetach = 0;
  ASSERT_TRUE(VelqRegisterBuiltinModule(u"VelqTest.DLL", kTestExports, &BuiltinEntry));
  // The module was registered as "VelqTest.DLL"; "velqtest" finds it because case is ignored and a
  // missing ".DLL" is implied.
  HMODULE h = LoadLibraryW(u"velqtest");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_GE(HandleToValue(h), 32u);
  // The second load returns the same instance and adds a reference. The attach count therefore
  // stays at 1, and two FreeLibrary calls are needed further down.
  EXPECT_EQ(LoadLibraryA("VELQTEST.dll"), h);
  EXPECT_EQ(builtinAttach, 1);
  EXPECT_EQ(builtinHandle, h);
  auto answer = Proc<INT_PTR (*)()>(h, "Answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  SetLastError(0);
  // Export names are matched with case, unlike module names, so "answer" does not find "Answer".
  EXPECT_EQ(GetProcAddress(h, "answer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleW(u"VELQTEST.DLL"), h);
  std::string name = FileNameOf(h);
  // The last 13 characters are the slash and the 12 of "VelqTest.DLL". The spelling is the
  // registered one, not the "velqtest" that was asked for.
  EXPECT_EQ(name.substr(name.size() - 13), "/VelqTest.DLL");
  // A data-file load goes to the file system, and no file of that name exists.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(u"VelqTest.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  // Unregistering leaves the loaded instance working; new loads no longer find the name.
  EXPECT_TRUE(VelqUnregisterBuiltinModule(u"VELQTEST.DLL"));
  EXPECT_EQ(Proc<INT_PTR (*)()>(h, "Answer"), answer);
  EXPECT_TRUE(FreeLibrary(h));
  // Two loads took two references: this first free goes from 2 to 1 without a detach, the next
  // reaches 0 and runs it.
  EXPECT_EQ(builtinDetach, 0);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(builtinDetach, 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"VelqTest.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(BuiltinModules, ABareNameFromAModuleFindsTheBuiltinAPathFindsTheFile) {
  HMODULE loader = Load(ModulePath("ModLoader.DLL"));
  ASSERT_NE(loader, nullptr);
  // Loads go through a function in ModLoader.DLL, so names resolve from that module's folder and
  // not from the test program's.
  LoadFn load = Proc<LoadFn>(loader, "ModLoaderLoad");
  ASSERT_NE(load, nullptr);
  ASSERT_TRUE(VelqRegisterBuiltinModule(u"modsibling.dll", kSiblingExports, nullptr));
  struct Case {
    const char16_t* name;
    const char* where;
  } cases[] = {{u"ModSibling.DLL", "builtin"}, {u".\\ModSibling.DLL", "top"}};
  // Both names end in the same file name. The bare one is served from the table; the leading ".\"
  // makes the other a path, which skips the table and reaches the file beside the loader.
  for (const Case& c : cases) {
    HMODULE h = load(c.name);
    ASSERT_NE(h, nullptr) << GetLastError();
    WhereFn where = Proc<WhereFn>(h, "ModSiblingWhere");
    ASSERT_NE(where, nullptr);
    EXPECT_STREQ(where(), c.where);
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_TRUE(VelqUnregisterBuiltinModule(u"MODSIBLING.DLL"));
  // With the registration gone, the bare name that gave "builtin" above now falls through to the
  // file.
  HMODULE file = load(u"ModSibling.DLL");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(Proc<WhereFn>(file, "ModSiblingWhere")(), "top");
  EXPECT_TRUE(FreeLibrary(file));
  EXPECT_TRUE(FreeLibrary(loader));
}

TEST(BuiltinModules, RegistrationRefusesBadNamesAndDuplicates) {
  ASSERT_TRUE(VelqRegisterBuiltinModule(u"Dup.DLL", kTestExports, nullptr));
  // "dup" collides with "Dup.DLL" because the extension is filled in before the names are compared
  // without case. A name with a folder, an empty or null name and a null export table are
  // parameter errors.
  struct Case {
    const char16_t* name;
    const VELQ_BUILTIN_EXPORT* exports;
    DWORD error;
  } cases[] = {
      {u"DUP.dll", kTestExports, ERROR_ALREADY_EXISTS},
      {u"dup", kTestExports, ERROR_ALREADY_EXISTS},
      {u"dir\\Other.DLL", kTestExports, ERROR_INVALID_PARAMETER},
      {u"", kTestExports, ERROR_INVALID_PARAMETER},
      {nullptr, kTestExports, ERROR_INVALID_PARAMETER},
      {u"Other.DLL", nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared before each call so that an error left by the previous case cannot satisfy the
    // check.
    SetLastError(0);
    EXPECT_FALSE(VelqRegisterBuiltinModule(c.name, c.exports, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(VelqUnregisterBuiltinModule(u"Dup.DLL"));
  SetLastError(0);
  // This second removal must fail, which also shows that the refused duplicates left no entry of
  // their own behind.
  EXPECT_FALSE(VelqUnregisterBuiltinModule(u"Dup.DLL"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
}

TEST(ModuleHandleByName, FindsLoadedModulesWithoutTakingAReference) {
  ResetProbes({"counted_detach"});
  std::string path = ModulePath("ModCounted.DLL");
  HMODULE h = Load(path);
  ASSERT_NE(h, nullptr);
  // 14 is the length of "ModCounted.DLL", so the folder and its slash are kept and just the file
  // name changes case.
  std::string shouted = path.substr(0, path.size() - 14) + "MODCOUNTED.dll";
  for (char& ch : shouted)
    if (ch == '/') ch = '\\';
  // The same module is asked for by bare name, by bare name without extension, by full path, and
  // by full path with backslashes and another case.
  for (std::u16string name : {std::u16string(u"modcounted.dll"), std::u16string(u"MODCOUNTED"), W(path), W(shouted)}) {
    SCOPED_TRACE(velq::plat::ToUtf8(name));
    EXPECT_EQ(GetModuleHandleW(name.c_str()), h);
  }
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(GetModuleHandleW(nullptr), h);
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"NoSuchModule.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // One free is enough to detach although GetModuleHandleW returned this handle four times, so
  // those calls took no reference.
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(ProbeGet("counted_detach"), 1);
  EXPECT_EQ(GetModuleHandleW(u"ModCounted.DLL"), nullptr);
}

TEST(ModuleIdentity, OneFileUnderTwoNamesOrReplacedOnDiskIsOneModule) {
  ResetProbes({"counted_attach", "counted_detach"});
  velq::test::ScratchDir dir("identity");
  std::string bytes = velq::test::ReadFileBytes(ModulePath("ModCounted.DLL"));
  ASSERT_TRUE(velq::test::WriteFileBytes(dir / "Copy.DLL", bytes));
  ASSERT_EQ(symlink((dir / "Copy.DLL").c_str(), (dir / "Alias.DLL").c_str()), 0);
  HMODULE h = Load(dir / "Copy.DLL");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(Load(dir / "Alias.DLL"), h);
  // A new file under the loaded module's name: the dynamic linker keeps the loaded object.
  ASSERT_TRUE(velq::test::WriteFileBytes(dir / "New.DLL", bytes));
  // The rename puts a different file, with a new inode, under a name already loaded. Comparing
  // file identity alone would take it for a second module.
  ASSERT_EQ(rename((dir / "New.DLL").c_str(), (dir / "Copy.DLL").c_str()), 0);
  EXPECT_EQ(Load(dir / "Copy.DLL"), h);
  EXPECT_EQ(ProbeGet("counted_attach"), 1);
  // Three loads returned h: Copy, Alias and Copy again. Three frees balance them, and the fourth
  // below has nothing left to release.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(ProbeGet("counted_detach"), 1);
  EXPECT_FALSE(FreeLibrary(h));
}

TEST(ModuleThreads, ConcurrentLoadsAndFreesKeepCountsRight) {
  ResetProbes({"counted_attach", "counted_detach", "registered_attach", "registered_detach"});
  std::string counted = ModulePath("ModCounted.DLL");
  std::string registered = ModulePath("ModRegistered.DLL");
  // This reference is held until the threads have ended, so ModCounted never unloads meanwhile and
  // each thread must get this same handle.
  HMODULE base = Load(counted);
  ASSERT_NE(base, nullptr);
  // The threads only count into atomics; the checks run on the main thread after the join.
  std::atomic<int> mismatches{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        HMODULE h = Load(counted);
        if (h != base) ++mismatches;
        if (!FreeLibrary(h)) ++failures;
        // Nobody holds this one: it comes and goes while the other threads use it.
        HMODULE r = Load(registered);
        if (!r || !Proc<int (*)()>(r, "ModRegisteredValue") || !FreeLibrary(r)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ProbeGet("counted_attach"), 1);
  EXPECT_EQ(ProbeGet("counted_detach"), 0);
  // How often ModRegistered comes and goes depends on timing, from 1 up to 800 attaches for 8
  // threads of 100 rounds. What must hold is that attaches and detaches balance.
  EXPECT_GE(ProbeGet("registered_attach"), 1);
  EXPECT_EQ(ProbeGet("registered_attach"), ProbeGet("registered_detach"));
  EXPECT_FALSE(Resident(registered));
  EXPECT_TRUE(FreeLibrary(base));
  EXPECT_EQ(ProbeGet("counted_detach"), 1);
}

}  // namespace
