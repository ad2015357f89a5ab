// A printer DC on the recording graphics DLL, and the drawing calls it recorded.
#pragma once

#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "tests/platform/gdimods/gdi_fixture.h"

namespace velq::test {

class DrawTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    ASSERT_TRUE(Install(u"Plotter", nullptr));
  }
  void TearDown() override {
    if (hdc_) DeleteDC(hdc_);
    GdiTest::TearDown();
  }

  // A new DC (the script set before it applies), with the trace cleared.
  HDC Open(bool ic = false) {
    if (hdc_) DeleteDC(hdc_);
    hdc_ = ic ? CreateICW(u"winspool", u"Plotter", nullptr, nullptr) : CreateDCW(u"winspool", u"Plotter", nullptr, nullptr);
    ClearTrace();
    return hdc_;
  }

  // The drawing calls the driver got, in order.
  std::vector<std::string> Draws() const {
    std::vector<std::string> out;
    for (const std::string& line : Lines())
      for (const char* p : {"ddi StrokePath ", "ddi FillPath ", "ddi StrokeAndFillPath ", "ddi BitBlt ", "ddi CopyBits ",
                            "ddi StretchBlt ", "ddi TextOut "})
        if (line.rfind(p, 0) == 0) out.push_back(line);
    return out;
  }

  // The value of "key=" in a trace line: up to the next blank outside braces and parentheses.
  static std::string Field(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "<none>";
    size_t i = at + key.size() + 2;
    int depth = 0;
    std::string out;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '{' || c == '(' || c == '[') ++depth;
      if (c == '}' || c == ')' || c == ']') --depth;
      if (c == ' ' && depth == 0) break;
      out += c;
    }
    return out;
  }
  // The name of the call of a trace line: "StrokePath".
  static std::string Call(const std::string& line) {
    const size_t b = line.find(' ') + 1;
    return line.substr(b, line.find(' ', b) - b);
  }

  HDC hdc_ = nullptr;
};

}  // namespace velq::test
