// The module loader: name resolution, entries, data-file loads, errors, handles and file names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/base/internal/handle_table.h"
#include "platform/kernel/internal/module_record.h"
#include "tests/platform/modules/loader_fixture.h"
#include "tests/support/scratch_dir.h"

using namespace modtest;
using velq::plat::FindModuleRecord;
using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KindMask;

namespace {

using LoadFn = HMODULE (*)(LPCWSTR);
using WhereFn = const char* (*)();

// Tells which copy of ModSibling a handle stands for. The text is copied into a std::string, so it
// stays valid after the module that holds the literal is freed; a missing export gives an empty
// string, which fails the comparison instead of crashing.
std::string Where(HMODULE h) {
  WhereFn where = Proc<WhereFn>(h, "ModSiblingWhere");
  return where ? where() : "";
}

TEST(ModuleLoad, BareAndRelativeNamesResolveNextToTheLoadingModuleIgnoringCase) {
  // The current directory holds the nested sibling: it must not be what a bare name finds.
  CurrentDirectory cwd(ModulePath("Nested"));
  ASSERT_TRUE(cwd.ok());
  // Each row gives the module that makes the call, the name it asks for, and the copy and file it
  // must get. For example, NestLoader in Nested asks for "./../nested/./MODSIBLING.DLL": up to the
  // top folder, down into Nested without regard to case, and so to Nested/ModSibling.DLL.
  struct Case {
    const char* loader;
    const char16_t* name;
    const char* where;
    const char* file;
  } cases[] = {
      {"ModLoader.DLL", u"modsibling.dll", "top", "ModSibling.DLL"},
      {"ModLoader.DLL", u"MODSIBLING", "top", "ModSibling.DLL"},  // ".DLL" is implied
      {"Nested/NestLoader.DLL", u"MODSIBLING.Dll", "nested", "Nested/ModSibling.DLL"},
      {"ModLoader.DLL", u"NESTED\\modSibling.dll", "nested", "Nested/ModSibling.DLL"},
      {"Nested/NestLoader.DLL", u"..\\ModSibling.DLL", "top", "ModSibling.DLL"},
      {"Nested/NestLoader.DLL", u"./../nested/./MODSIBLING.DLL", "nested", "Nested/ModSibling.DLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loader) + " loads " + velq::plat::ToUtf8(c.name));
    HMODULE loader = Load(ModulePath(c.loader));
    ASSERT_NE(loader, nullptr) << GetLastError();
    LoadFn load = Proc<LoadFn>(loader, "ModLoaderLoad");
    ASSERT_NE(load, nullptr);
    HMODULE h = load(c.name);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(Where(h), c.where);
    // The reported name has the spelling found on disk and no "." or ".." left in it, however the
    // caller wrote it.
    EXPECT_EQ(FileNameOf(h), ModulePath(c.file));
    EXPECT_TRUE(FreeLibrary(h));
    // The loader is freed after its last use here, because load points to code inside it.
    EXPECT_TRUE(FreeLibrary(loader));
  }

  // The ANSI and data-file forms resolve the same way.
  HMODULE nested = Load(ModulePath("Nested/NestLoader.DLL"));
  ASSERT_NE(nested, nullptr);
  auto loadA = Proc<HMODULE (*)(LPCSTR)>(nested, "ModLoaderLoadA");
  auto loadEx = Proc<HMODULE (*)(LPCWSTR, DWORD)>(nested, "ModLoaderLoadEx");
  ASSERT_TRUE(loadA && loadEx);
  HMODULE h = loadA("modsibling.DLL");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Where(h), "nested");
  EXPECT_TRUE(FreeLibrary(h));
  // The path starts from the caller's folder, Nested, so ".." leads to the top folder where
  // ModCounted.DLL lies.
  HMODULE data = loadEx(u"..\\MODCOUNTED.DLL", LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(FileNameOf(data), ModulePath("ModCounted.DLL"));
  EXPECT_TRUE(FreeLibrary(data));
  SetLastError(0);
  EXPECT_EQ(loadEx(u"ModCounted.DLL", LOAD_LIBRARY_AS_DATAFILE), nullptr);  // not in Nested
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(nested));
}

TEST(ModuleLoad, AProgramResolvesNamesInItsOwnDirectory) {
  // The test program lives in the build's bin folder, beside the test module folder.
  CurrentDirectory cwd(ModuleDir());
  ASSERT_TRUE(cwd.ok());
  SetLastError(0);
  // ModSibling.DLL is in the current directory at this point, but the call comes from the test
  // program, whose own folder does not have it.
  EXPECT_EQ(LoadLibraryW(u"ModSibling.DLL"), nullptr) << "found in the current directory";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  // Relative to the program's folder: up from bin, then into the test module folder, whose name is
  // matched without case.
  HMODULE h = LoadLibraryW(u"..\\TESTMODULES\\modsibling.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(Where(h), "top");
  EXPECT_TRUE(FreeLibrary(h));

  // A real program (an .EXE module) run from another directory finds its own sibling.
  CurrentDirectory elsewhere(ModulePath("Nested"));
  ASSERT_TRUE(elsewhere.ok());
  // The child inherits the current directory, where the nested sibling lies, so a wrong search
  // would print another answer. The quotes keep the shell from splitting the path at spaces, and
  // the deleter closes the pipe if an assertion leaves the test early.
  std::unique_ptr<FILE, int (*)(FILE*)> run(popen(("'" + ModulePath("ModProgram.EXE") + "'").c_str(), "r"), pclose);
  ASSERT_TRUE(run);
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, run.get()), nullptr);
  // fgets keeps the line end, so the expected text has one too.
  EXPECT_STREQ(line, "where=top\n");
  // release() takes the pipe from the pointer, so it is closed once and the program's exit status
  // can be checked.
  EXPECT_EQ(pclose(run.release()), 0);
}

TEST(ModuleLoad, OneAttachAndOneDetachOverTwoLoads) {
  ResetProbes({"counted_ctor", "counted_attach", "counted_detach", "counted_handle", "counted_namelen"});
  std::string path = ModulePath("ModCounted.DLL");
  HMODULE first = Load(path);
  ASSERT_NE(first, nullptr) << GetLastError();
  // Another spelling of the same file must give the same module and a second reference, not a
  // second copy.
  HMODULE second = Load(ModulePath("modcounted.dll"));
  EXPECT_EQ(second, first);
  EXPECT_EQ(ProbeGet("counted_ctor"), 1);
  EXPECT_EQ(ProbeGet("counted_attach"), 1);
  // The entry received the module's handle and could read the module's file name.
  EXPECT_EQ(ProbeGet("counted_handle"), static_cast<long long>(HandleToValue(first)));
  EXPECT_EQ(ProbeGet("counted_namelen"), static_cast<long long>(path.size()));
  EXPECT_TRUE(Resident(path));

  EXPECT_TRUE(FreeLibrary(first));
  // The count went from 2 to 1, so the module stays in place and has not been told to detach. The
  // next free takes it to 0.
  EXPECT_EQ(ProbeGet("counted_detach"), 0);
  EXPECT_TRUE(Resident(path));
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(ProbeGet("counted_detach"), 1);
  EXPECT_FALSE(Resident(path));
  // The last free also removes the record, so the stale handle below is refused with
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(FindModuleRecord(first), nullptr);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  HMODULE again = Load(path);
  ASSERT_NE(again, nullptr);
  // The probes are not reset in between: a fresh load after a full unload runs the entry again and
  // the count goes on from 1 to 2.
  EXPECT_EQ(ProbeGet("counted_attach"), 2);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(ProbeGet("counted_detach"), 2);
}

TEST(ModuleLoad, ARegisteredEntryRunsLikeDllInitialize) {
  ResetProbes({"registered_attach", "registered_detach", "registered_handle"});
  HMODULE h = Load(ModulePath("ModRegistered.DLL"));
  ASSERT_NE(h, nullptr) << GetLastError();
  // This second load takes another reference, so the detach must wait for the second of the two
  // frees below.
  EXPECT_EQ(Load(ModulePath("MODREGISTERED.DLL")), h);
  EXPECT_EQ(ProbeGet("registered_attach"), 1);
  EXPECT_EQ(ProbeGet("registered_handle"), static_cast<long long>(HandleToValue(h)));
  // The entry is not an export.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "DllInitialize"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Ordinal 1 finds nothing either, whereas in ModCounted.DLL, which exports its entry, both the
  // name and ordinal 1 return it.
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(ProbeGet("registered_detach"), 0);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(ProbeGet("registered_detach"), 1);
}

TEST(ModuleLoad, DataFileLoadsMapTheFileAndRunNoCode) {
  ResetProbes({"counted_ctor", "counted_attach", "counted_detach"});
  std::string path = ModulePath("ModCounted.DLL");
  std::string bytes = velq::test::ReadFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  // Each of these flag sets must give a data-only record, DONT_RESOLVE_DLL_REFERENCES included.
  const DWORD flagSets[] = {LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_IMAGE_RESOURCE, DONT_RESOLVE_DLL_REFERENCES,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE};
  for (DWORD flags : flagSets) {
    SCOPED_TRACE(flags);
    HMODULE h = LoadLibraryExW(W(path).c_str(), nullptr, flags);
    ASSERT_NE(h, nullptr) << GetLastError();
    auto rec = FindModuleRecord(h);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->dataOnly);
    EXPECT_EQ(rec->dl, nullptr);
    // The size has to match before the bytes are compared, otherwise memcmp could read past the
    // end of the mapping.
    ASSERT_EQ(rec->imageSize, bytes.size());
    EXPECT_EQ(std::memcmp(rec->image, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(FileNameOf(h), path);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "ModCountedValue"), nullptr);
    // A data-file module has no exports to search, so the handle itself is refused; the error is
    // not ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Loading again with the same flags returns the same handle and adds a reference, which is why
    // two frees succeed and the third fails.
    EXPECT_EQ(LoadLibraryExW(W(path).c_str(), nullptr, flags), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_FALSE(Resident(path));
  }
  // Four flag sets with two loads each have run by now, and neither probe has moved.
  EXPECT_EQ(ProbeGet("counted_ctor"), 0);
  EXPECT_EQ(ProbeGet("counted_attach"), 0);

  // The probes do see a code load; a data load beside it is a handle of its own.
  HMODULE code = Load(path);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(ProbeGet("counted_ctor"), 1);
  HMODULE data = LoadLibraryExW(W(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, code);
  ASSERT_NE(FindModuleRecord(code), nullptr);
  // A code module has an image as well, so a non-null image does not mark a data-file load;
  // dataOnly does.
  EXPECT_NE(FindModuleRecord(code)->image, nullptr);
  EXPECT_FALSE(FindModuleRecord(code)->dataOnly);
  EXPECT_TRUE(FreeLibrary(data));
  // Freeing the data handle leaves the code module attached, since the two are counted apart
  // although they share a file.
  EXPECT_EQ(ProbeGet("counted_detach"), 0);
  EXPECT_TRUE(FreeLibrary(code));
  EXPECT_EQ(ProbeGet("counted_detach"), 1);
}

TEST(ModuleLoad, AFailingAttachFailsTheLoadAndUnloadsTheModule) {
  ResetProbes({"failattach_attach", "failattach_detach"});
  std::string path = ModulePath("ModFailAttach.DLL");
  // The second attempt shows that the first left nothing behind: attach runs afresh instead of the
  // load finding a half-made module.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SetLastError(0);
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_EQ(ProbeGet("failattach_attach"), attempt);
    // The entry gets a detach even though its attach failed, so after attempt 2 both counts are 2.
    EXPECT_EQ(ProbeGet("failattach_detach"), attempt);
    EXPECT_FALSE(Resident(path));
  }
}

TEST(ModuleLoad, FreeLibraryInsideADetach) {
  ResetProbes({"counted_attach", "counted_detach", "detachfree_attach", "detachfree_detach", "detachfree_results"});
  std::string path = ModulePath("ModDetachFree.DLL");
  std::string sibling = ModulePath("ModCounted.DLL");

  // Alone: the detach frees the sibling it loaded in its attach, and itself once more.
  HMODULE h = Load(path);
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(ProbeGet("counted_attach"), 1);
  EXPECT_TRUE(Resident(sibling));
  EXPECT_TRUE(FreeLibrary(h));
  // The detach frees its own module while it is being unloaded. A count of 1 shows that this inner
  // call does not start a second detach.
  EXPECT_EQ(ProbeGet("detachfree_detach"), 1);
  EXPECT_EQ(ProbeGet("detachfree_results"), 11);
  EXPECT_EQ(ProbeGet("counted_detach"), 1);
  EXPECT_FALSE(Resident(path));
  EXPECT_FALSE(Resident(sibling));
  EXPECT_FALSE(FreeLibrary(h));

  // With the sibling held by someone else, the detach only drops its own reference.
  HMODULE held = Load(sibling);
  // With this reference ModCounted stands at 2 while ModDetachFree is loaded. The detach brings it
  // down to 1, so the sibling stays until held is freed.
  ASSERT_NE(held, nullptr);
  h = Load(path);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ProbeGet("detachfree_attach"), 2);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(ProbeGet("detachfree_detach"), 2);
  // Still the 1 left from the first half of the test; the sibling has not detached again.
  EXPECT_EQ(ProbeGet("counted_detach"), 1);
  EXPECT_TRUE(Resident(sibling));
  EXPECT_TRUE(FreeLibrary(held));
  EXPECT_EQ(ProbeGet("counted_detach"), 2);
}

TEST(ModuleLoad, MissingOrUnloadableModulesFailWithTheRightError) {
  velq::test::ScratchDir dir("modules");
  std::string program = velq::test::ReadFileBytes(ModulePath("ModCounted.DLL"));
  ASSERT_TRUE(velq::test::WriteFileBytes(dir / "Text.DLL", "not a module\n"));
  ASSERT_TRUE(velq::test::WriteFileBytes(dir / "Empty.DLL", ""));
  // 256 bytes hold the whole 64-byte ELF header but not the content it refers to, so checking the
  // header's opening bytes would not be enough to refuse this file.
  ASSERT_TRUE(velq::test::WriteFileBytes(dir / "Cut.DLL", program.substr(0, 256)));
  ASSERT_EQ(mkdir((dir / "Folder.DLL").c_str(), 0700), 0);
  // A missing file, a missing folder and a folder in place of a file all count as not found. A
  // file that exists but is no module has a bad format, even when loaded as data. The last row
  // names a module that loads with flags 0, so the flag must be what is refused.
  struct Case {
    std::string name;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"NoSuchModule.DLL", 0, ERROR_MOD_NOT_FOUND},
      {dir / "NoSuchModule.DLL", 0, ERROR_MOD_NOT_FOUND},
      {dir / "NoSuchFolder/ModCounted.DLL", 0, ERROR_MOD_NOT_FOUND},
      {dir / "NoSuchModule.DLL", LOAD_LIBRARY_AS_DATAFILE, ERROR_MOD_NOT_FOUND},
      {dir / "Folder.DLL", 0, ERROR_MOD_NOT_FOUND},
      {dir / "Text.DLL", 0, ERROR_BAD_EXE_FORMAT},
      {dir / "Text.DLL", LOAD_LIBRARY_AS_DATAFILE, ERROR_BAD_EXE_FORMAT},
      {dir / "Empty.DLL", 0, ERROR_BAD_EXE_FORMAT},
      {dir / "Empty.DLL", LOAD_LIBRARY_AS_DATAFILE, ERROR_BAD_EXE_FORMAT},
      {dir / "Cut.DLL", 0, ERROR_BAD_EXE_FORMAT},
      {"", 0, ERROR_INVALID_PARAMETER},
      {ModulePath("ModCounted.DLL"), 0x00001000u, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " flags " + std::to_string(c.flags));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(W(c.name).c_str(), nullptr, c.flags), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // The second parameter is reserved and must be null. The path is a good one, so the failure
  // comes from the handle alone.
  EXPECT_EQ(LoadLibraryExW(W(ModulePath("ModCounted.DLL")).c_str(), reinterpret_cast<HANDLE>(64), 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ModuleLoad, GetProcAddressServesOnlyTheModulesOwnExports) {
  HMODULE h = Load(ModulePath("ModCounted.DLL"));
  ASSERT_NE(h, nullptr);
  auto value = Proc<int (*)()>(h, "ModCountedValue");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
  FARPROC entry = GetProcAddress(h, "DllInitialize");
  EXPECT_NE(entry, nullptr);
  // The entry is reachable by name and as ordinal 1, and both give the same address.
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(1)), entry);
  // Missing names, names of the module's dependencies and other ordinals are not exports.
  for (const char* name : {"NoSuchExport", "modcountedvalue", "LoadLibraryW", "malloc"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  // MAKEINTRESOURCEA puts the ordinal in the low word of a pointer, so ordinal 0 arrives as a null
  // name and must not be read as a string. 0xFFFF is the highest ordinal that fits.
  for (WORD ordinal : {0, 2, 0xFFFF}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(ordinal)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(ModuleHandles, AreAtLeast32OfTheModuleKindAndRefusedOtherwise) {
  std::string path = ModulePath("ModCounted.DLL");
  HMODULE code = Load(path);
  HMODULE data = LoadLibraryExW(W(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HMODULE program = GetModuleHandleW(nullptr);
  // A mask of the kinds other than Module: looking up a live module handle with it must find
  // nothing.
  uint32_t otherKinds = ~KindMask(HandleKind::Module);
  for (HMODULE h : {code, data, program}) {
    ASSERT_NE(h, nullptr);
    uint32_t v = HandleToValue(h);
    EXPECT_GE(v, 32u);
    // Windows leaves the two low bits of a handle free for applications, so values are multiples
    // of 4.
    EXPECT_EQ(v % 4, 0u);
    EXPECT_EQ(HandleTable::Instance().KindOf(h), KindMask(HandleKind::Module));
    EXPECT_EQ(HandleTable::Instance().Lookup(h, otherKinds), nullptr);
    EXPECT_NE(FindModuleRecord(h), nullptr);
  }
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(code));

  // A handle of another kind, small values and a freed module handle are not modules.
  struct Dummy : velq::plat::KernelObject {};
  // A live entry in the same table, so it is refused for its kind and not because the value is
  // unknown.
  HANDLE file = HandleTable::Instance().Insert(HandleKind::File, std::make_shared<Dummy>());
  ASSERT_NE(file, nullptr);
  // 4 and 31 lie below the smallest module handle, 0x7FFFFFFC has the right alignment but belongs
  // to no module, and code was valid until it was freed above.
  for (HMODULE h : {static_cast<HMODULE>(file), ValueToHandle<HMODULE>(4), ValueToHandle<HMODULE>(31),
                    ValueToHandle<HMODULE>(0x7FFFFFFC), code}) {
    SCOPED_TRACE(HandleToValue(h));
    EXPECT_EQ(FindModuleRecord(h), nullptr);
    WCHAR buf[64];
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "ModCountedValue"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, buf, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // The table is shared by the whole process, so the entry is taken out again before the test
  // ends.
  EXPECT_NE(HandleTable::Instance().Remove(file, KindMask(HandleKind::File)), nullptr);
}

TEST(ModuleFileName, ShortBuffersAreTruncatedAndTerminated) {
  std::string path = ModulePath("ModCounted.DLL");
  HMODULE h = Load(path);
  ASSERT_NE(h, nullptr);
  const DWORD len = static_cast<DWORD>(path.size());
  // The size counts the terminator. With a 60-character path, size 61 fits and returns 60; size 60
  // copies 59 characters and a null, and also returns 60, so the error is what tells the two
  // apart. A cut name returns the buffer size, not the number of characters copied.
  struct Case {
    DWORD size;
    DWORD result;
    DWORD error;
  } cases[] = {
      {len + 10, len, ERROR_SUCCESS},
      {len + 1, len, ERROR_SUCCESS},
      {len, len, ERROR_INSUFFICIENT_BUFFER},
      {5, 5, ERROR_INSUFFICIENT_BUFFER},
      {1, 1, ERROR_INSUFFICIENT_BUFFER},
      {0, 0, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Filled with '#' so that untouched characters can be seen; 16 extra characters cover the
    // largest size passed, len + 10.
    std::u16string wide(len + 16, u'#');
    std::string narrow(len + 16, '#');
    // A non-zero start value shows that a successful call sets ERROR_SUCCESS itself and does not
    // just leave the old error.
    SetLastError(0xDEAD);
    EXPECT_EQ(GetModuleFileNameW(h, wide.data(), c.size), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    SetLastError(0xDEAD);
    EXPECT_EQ(GetModuleFileNameA(h, narrow.data(), c.size), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    // Size 5 gives 4 characters, a null at index 4 and an untouched '#' at 5; size 1 gives just
    // the null. Size 0 is handled apart because 0 - 1 would wrap to a huge unsigned value.
    size_t copied = c.size == 0 ? 0 : std::min<size_t>(len, c.size - 1);
    EXPECT_EQ(velq::plat::ToUtf8(std::u16string_view(wide.data(), copied)), path.substr(0, copied));
    EXPECT_EQ(narrow.substr(0, copied), path.substr(0, copied));
    // With no room even for a terminator, nothing may be written.
    if (c.size == 0) {
      EXPECT_EQ(wide[0], u'#');
      EXPECT_EQ(narrow[0], '#');
    } else {
      EXPECT_EQ(wide[copied], u'\0');
      EXPECT_EQ(narrow[copied], '\0');
      EXPECT_EQ(wide[copied + 1], u'#');
    }
  }
  EXPECT_TRUE(FreeLibrary(h));

  char self[4096] = {};
  // readlink adds no terminator. The array starts zeroed and one byte is held back, so the path
  // still ends in a null.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(FileNameOf(nullptr), self);
}

TEST(ModuleFileName, AnsiNamesUseCodePage1252AndMatchWithoutCase) {
  velq::test::ScratchDir dir("ansi");
  // The name on disk is UTF-8, where é takes the two bytes C3 A9. The content is ModSibling's, so
  // Where can confirm that the file really loaded.
  ASSERT_TRUE(velq::test::WriteFileBytes(dir / "Mod\xC3\xA9.DLL", velq::test::ReadFileBytes(ModulePath("ModSibling.DLL"))));
  // "MOD\xC9.DLL" is "MODÉ.DLL" in code page 1252; the file on disk is "Modé.DLL".
  HMODULE h = LoadLibraryA((dir.path() + "/MOD\xC9.DLL").c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(Where(h), "top");
  EXPECT_EQ(FileNameOf(h), dir / "Mod\xC3\xA9.DLL");
  char narrow[1024];
  DWORD n = GetModuleFileNameA(h, narrow, sizeof narrow);
  // In code page 1252 é is the single byte E9, so n is one less than the length of the UTF-8 name.
  // The lower-case letters come from the disk, not from the "MOD\xC9" that was asked for.
  EXPECT_EQ(std::string(narrow, n), dir.path() + "/Mod\xE9.DLL");
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
