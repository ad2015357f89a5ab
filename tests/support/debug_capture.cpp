/*
 * Registers a static callback with the object as its context and gathers each text under one
 * mutex. Destruction clears the sink whoever set it, so captures should not overlap.
 */
#include "tests/support/debug_capture.h"

#include "platform/kernel/sysinfo.h"

namespace velq::test {

DebugCapture::DebugCapture() { VelqSetDebugSink(&DebugCapture::Sink, this); }

DebugCapture::~DebugCapture() { VelqSetDebugSink(nullptr, nullptr); }

void DebugCapture::Sink(const char* text, void* context) {
  auto* self = static_cast<DebugCapture*>(context);
  // An exception must not pass into the caller of the sink; a message that cannot be stored is
  // dropped.
  try {
    std::lock_guard<std::mutex> lock(self->mu_);
    self->messages_.emplace_back(text);
  } catch (...) {
  }
}

std::vector<std::string> DebugCapture::messages() const {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}

std::string DebugCapture::text() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::string all;
  for (const auto& m : messages_) all += m;
  return all;
}

void DebugCapture::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  messages_.clear();
}

}  // namespace velq::test
