/*
 * Checks version, user name, tick count and debug output calls against fixed or independently
 * obtained results. The failure checks look at the last-error code as well as the return value,
 * and several clear that code first so a stale one can't pass. The version override and the debug
 * sink outlive a single call, so each test that sets one also undoes it before moving on.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/sysinfo.h"
#include "tests/support/debug_capture.h"

namespace {

TEST(Version, ReportsFiveZeroAndChecksTheSize) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwBuildNumber, 2195u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.szCSDVersion[0], 0);

  // The structure is five DWORDs and 128 two-byte characters, 20 + 256 = 276 bytes, so 275 and 277
  // miss by one. 284 is the size of the longer OSVERSIONINFOEXW, which is refused here too.
  for (DWORD size : {0u, 275u, 277u, 284u}) {
    OSVERSIONINFOW wrong{};
    wrong.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&wrong)) << size;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(wrong.dwMajorVersion, 0u);
  }
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The override stays in force across calls, and passing 0, 0 brings back 5.0. Without that
  // reset, later version queries in this process would still see 4.10.
  VelqSetVersionForTesting(4, 10);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 4u);
  EXPECT_EQ(info.dwMinorVersion, 10u);
  VelqSetVersionForTesting(0, 0);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
}

// Looks the name up by effective user id first and falls back to USER, giving an empty string when
// neither has a name.
std::u16string ExpectedUserName() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
    return velq::plat::FromUtf8(pw->pw_name);
  const char* user = std::getenv("USER");
  return velq::plat::FromUtf8(user ? user : "");
}

TEST(UserName, SizeRules) {
  std::u16string expected = ExpectedUserName();
  if (expected.empty()) GTEST_SKIP() << "this account has no name to report";
  const DWORD need = static_cast<DWORD>(expected.size() + 1);

  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, &size));  // a size query
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, need);

  // The four spare '#' characters are guards: buf[need] is the first one past the terminator and
  // must survive the successful call.
  std::vector<WCHAR> buf(need + 4, u'#');
  size = need - 1;  // one short
  EXPECT_FALSE(GetUserNameW(buf.data(), &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, need);

  size = need;
  ASSERT_TRUE(GetUserNameW(buf.data(), &size));
  EXPECT_EQ(size, need);  // the length with its terminator
  EXPECT_EQ(std::u16string(buf.data()), expected);
  EXPECT_EQ(buf[need], u'#');

  // A null buffer is a size query only when the size is 0; with 4 it is an invalid parameter.
  size = 4;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetUserNameW(buf.data(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TickCount, MovesForwardWithTime) {
  DWORD a = GetTickCount();
  Sleep(30);
  DWORD b = GetTickCount();
  // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x10 gives 0x20, or 32.
  // The bound is 25 rather than 30 to leave room for a coarse tick.
  EXPECT_GE(static_cast<DWORD>(b - a), 25u);  // wrap-safe difference
}

TEST(DebugOutput, CapturedWhileASinkIsInstalled) {
  {
    velq::test::DebugCapture capture;
    OutputDebugStringA("price \x80 5\n");  // the euro sign in code page 1252
    OutputDebugStringW(u"caf\u00e9 \U0001F600\n");
    // Neither the null nor the empty string yields a message, so expect holds just the two UTF-8
    // results above.
    OutputDebugStringA(nullptr);
    OutputDebugStringA("");
    std::vector<std::string> expect = {"price \xE2\x82\xAC 5\n", "caf\xC3\xA9 \xF0\x9F\x98\x80\n"};
    EXPECT_EQ(capture.messages(), expect);
    EXPECT_EQ(capture.text(), expect[0] + expect[1]);

    // Calls from several threads all arrive, whole.
    capture.clear();
    auto writer = [](LPVOID) -> DWORD {
      for (int i = 0; i < 200; ++i) OutputDebugStringA("0123456789");
      return 0;
    };
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(CreateThread(nullptr, 0, writer, nullptr, 0, nullptr));
    for (HANDLE t : threads) {
      EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
      CloseHandle(t);
    }
    auto got = capture.messages();
    EXPECT_EQ(got.size(), 800u);
    for (const auto& m : got) EXPECT_EQ(m, "0123456789");
  }
  // Without a sink the text goes to standard error.
  testing::internal::CaptureStderr();
  OutputDebugStringA("to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

}  // namespace
