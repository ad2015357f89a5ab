// Message boxes: every box is recorded with its owner, text, caption, type and answer; a handler
// registered for a text and caption answers it; a box nobody answers ends at once with its cancel
// answer and one debug line.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/base/internal/text.h"
#include "platform/windowing/message_box.h"
#include "tests/support/debug_capture.h"

namespace {

using velq::plat::ToUtf8;

struct Answer {
  int value;
  int calls = 0;
};

int Answering(HWND, LPCWSTR, LPCWSTR, UINT, void* context) {
  auto* a = static_cast<Answer*>(context);
  ++a->calls;
  return a->value;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelqClearMessageBoxHandlers();
    VelqClearMessageBoxRecords();
  }
  void TearDown() override { SetUp(); }

  static VELQ_MESSAGEBOX_RECORD Record(DWORD index) {
    VELQ_MESSAGEBOX_RECORD r{};
    EXPECT_TRUE(VelqGetMessageBoxRecord(index, &r));
    return r;
  }
};

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

TEST_F(MessageBoxTest, AHandlerAnswersTheBoxesOfItsTextAndCaptionAndEveryBoxIsRecorded) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Plain;
  wc.lpszClassName = u"MessageBox.Owner";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND owner = CreateWindowExW(0, u"MessageBox.Owner", u"Main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  Answer yes{IDYES}, any{IDRETRY};
  ASSERT_TRUE(VelqAddMessageBoxHandler(u"Go on?", u"Job", &Answering, &yes));
  ASSERT_TRUE(VelqAddMessageBoxHandler(nullptr, u"Other", &Answering, &any));
  velq::test::DebugCapture capture;
  // The owner lives on this thread; the box comes from another, as the player's pause does.
  int first = 0, second = 0, third = 0;
  std::thread t([&] {
    first = MessageBoxW(owner, u"Go on?", u"Job", MB_YESNO | MB_ICONQUESTION);
    second = MessageBoxW(nullptr, u"Anything", u"Other", MB_RETRYCANCEL);
    third = MessageBoxW(nullptr, u"Go on?", u"Other", MB_OK);  // IDRETRY is no button of MB_OK
  });
  t.join();
  EXPECT_EQ(first, IDYES);
  EXPECT_EQ(second, IDRETRY);
  EXPECT_EQ(third, IDOK);
  EXPECT_EQ(yes.calls, 1);
  EXPECT_EQ(any.calls, 2);
  // Answered boxes write nothing to the debug output.
  EXPECT_TRUE(capture.messages().empty()) << capture.text();
  ASSERT_EQ(VelqMessageBoxCount(), 3u);
  const VELQ_MESSAGEBOX_RECORD r = Record(0);
  EXPECT_EQ(r.hwndOwner, owner);
  EXPECT_EQ(ToUtf8(r.szText), "Go on?");
  EXPECT_EQ(ToUtf8(r.szCaption), "Job");
  EXPECT_EQ(r.uType, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(r.iAnswer, IDYES);
  EXPECT_TRUE(r.bAnswered);
  EXPECT_FALSE(Record(2).bAnswered);
  EXPECT_EQ(Record(2).iAnswer, IDOK);
  VELQ_MESSAGEBOX_RECORD none{};
  EXPECT_FALSE(VelqGetMessageBoxRecord(3, &none));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(DestroyWindow(owner));
}

TEST_F(MessageBoxTest, ABoxNobodyAnswersEndsWithItsCancelAnswerAndOneDebugLine) {
  const struct {
    UINT type;
    int answer;
  } kCases[] = {{MB_OK, IDOK},         {MB_OKCANCEL, IDCANCEL},  {MB_ABORTRETRYIGNORE, IDABORT},
                {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_RETRYCANCEL, IDCANCEL}};
  for (const auto& c : kCases) {
    velq::test::DebugCapture capture;
    EXPECT_EQ(MessageBoxW(nullptr, u"Turn the\r\npages", u"Report", c.type | MB_ICONWARNING), c.answer) << c.type;
    ASSERT_EQ(capture.messages().size(), 1u);
    const std::string line = capture.messages()[0];
    EXPECT_EQ(line, "MessageBox \"Report\": Turn the  pages\n");
  }
  EXPECT_EQ(VelqMessageBoxCount(), 6u);
  // A NULL caption is the platform's "Error", a NULL text empty.
  velq::test::DebugCapture capture;
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
  EXPECT_EQ(ToUtf8(Record(6).szCaption), "Error");
  EXPECT_EQ(Record(6).szText[0], 0);
}

TEST_F(MessageBoxTest, BadTypesOwnersAndLongTextsFailOrAreCutCleanly) {
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 6), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0)), u"x", u"y", MB_OK), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(VelqMessageBoxCount(), 0u);
  EXPECT_FALSE(VelqAddMessageBoxHandler(u"x", u"y", nullptr, nullptr));
  // A text longer than the record holds is recorded cut and terminated, and answered whole.
  const std::u16string longText(3000, u'a');
  Answer ok{IDOK};
  ASSERT_TRUE(VelqAddMessageBoxHandler(longText.c_str(), nullptr, &Answering, &ok));
  EXPECT_EQ(MessageBoxW(nullptr, longText.c_str(), u"Long", MB_OKCANCEL), IDOK);
  EXPECT_EQ(ok.calls, 1);
  const VELQ_MESSAGEBOX_RECORD r = Record(0);
  EXPECT_EQ(std::u16string(r.szText).size(), VELQ_MESSAGEBOX_TEXT - 1u);
}

}  // namespace
