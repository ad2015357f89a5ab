// Captures the layer's debugger output (OutputDebugStringA/W) while the object lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace velq::test {

class DebugCapture {
 public:
  DebugCapture();   // installs itself as the debug sink
  ~DebugCapture();  // puts standard error back
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Each call's text (UTF-8), in order.
  std::vector<std::string> messages() const;
  // All of it, joined.
  std::string text() const;
  void clear();

 private:
  static void Sink(const char* text, void* context);
  mutable std::mutex mu_;
  std::vector<std::string> messages_;
};

}  // namespace velq::test
