// A spool root, a registry root and a driver folder of the test's own, and helpers to install and
// open printers in them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/internal/text.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "tests/support/scratch_dir.h"

namespace velq::test {

// The printer interface DLL of the tests and the file name it gets in the driver folder.
inline const char* EventModulePath() { return VELQ_TEST_MODULE_DIR "/SpoolEventUi.DLL"; }
inline constexpr char16_t kEventUi[] = u"EventUi.DLL";
inline constexpr char16_t kGraphics[] = u"Graphics.DLL";
inline constexpr char16_t kModel[] = u"TOVAR QN-450 PS";

class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("spool");
    spoolRoot_ = *scratch_ / "spool";
    registryRoot_ = *scratch_ / "registry";
    driverDir_ = *scratch_ / "driver";
    // Both variables belong to the whole process and replace inherited values (the last argument
    // is 1), so two of these fixtures cannot be live in one process at once.
    setenv("VELQ_SPOOL_ROOT", spoolRoot_.c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", registryRoot_.c_str(), 1);
    ASSERT_EQ(mkdir(driverDir_.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(driverDir_ + "/Graphics.DLL", "not loaded by the spooler"));
    std::error_code ec;
    // The copy's name has to match kEventUi, since Install hands over only the folder and that
    // bare file name. The error_code overload lets the assertion report a failed copy instead of
    // throwing.
    std::filesystem::copy_file(EventModulePath(), driverDir_ + "/EventUi.DLL", ec);
    ASSERT_FALSE(ec) << "copy " << EventModulePath() << ": " << ec.message();
  }
  void TearDown() override {
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
  }

  // A model of u"Refuse" makes DrvPrinterEvent return FALSE with ERROR_CANCELLED, though it writes
  // its trace first.
  BOOL Install(const std::u16string& name, const char16_t* ui = kEventUi, const char16_t* port = nullptr,
               const DEVMODEW* dm = nullptr, const char16_t* model = kModel) {
    const std::u16string dir = velq::plat::FromUtf8(driverDir_);
    return VelqInstallPrinter(name.c_str(), model, dir.c_str(), kGraphics, ui, nullptr, port, dm);
  }

  // Opens with the given rights (~0u: NULL defaults); nullptr on failure.
  static HANDLE Open(const std::u16string& name, DWORD access = PRINTER_ALL_ACCESS) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    std::u16string n = name;
    if (!OpenPrinterW(n.data(), &h, access == ~0u ? nullptr : &d)) return nullptr;
    return h;
  }

  // Asks for the size with a null buffer, then reads into a string of exactly that size.
  // ERROR_SUCCESS from the first call is accepted too, as an empty value needs no room. If the
  // size query fails in another way, out and type stay untouched.
  static DWORD GetData(HANDLE h, const std::u16string& name, std::string* out, DWORD* type = nullptr) {
    DWORD needed = 0, t = 0;
    std::u16string n = name;
    DWORD rc = GetPrinterDataW(h, n.data(), &t, nullptr, 0, &needed);
    if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return rc;
    out->assign(needed, '\0');
    rc = GetPrinterDataW(h, n.data(), &t, reinterpret_cast<LPBYTE>(out->data()), needed, &needed);
    if (type) *type = t;
    return rc;
  }

  // Stores exactly bytes.size() bytes and adds no terminator, so text should come from Wsz.
  static DWORD SetData(HANDLE h, const std::u16string& name, DWORD type, const std::string& bytes) {
    std::u16string n = name;
    return SetPrinterDataW(h, n.data(), type, reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())),
                           static_cast<DWORD>(bytes.size()));
  }

  static std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
  // The terminator is part of the result: u"ab" gives (2 + 1) * 2 = 6 bytes.
  static std::string Wsz(const std::u16string& s) {
    return std::string(reinterpret_cast<const char*>(s.c_str()), (s.size() + 1) * 2);
  }

  std::unique_ptr<ScratchDir> scratch_;
  std::string spoolRoot_, registryRoot_, driverDir_;
};

// Closes a printer handle at the end of a scope.
struct PrinterCloser {
  // The closer owns this handle, so a copy of the struct would close it twice; nullptr, as from a
  // failed Open, is skipped.
  HANDLE h;
  ~PrinterCloser() {
    if (h) ClosePrinter(h);
  }
};

}  // namespace velq::test
