// The pool's manual poisoning for the sanitizer build: free payloads and tags are poisoned, and
// the pool unpoisons what it touches for the time it touches it. No-ops in other builds.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(VELQ_SANITIZE)
#include <sanitizer/asan_interface.h>
#endif

namespace velq::pscore {

#if defined(VELQ_SANITIZE)
inline void Poison(uintptr_t a, size_t n) { ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(a), n); }
inline void Unpoison(uintptr_t a, size_t n) { ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(a), n); }
#else
inline void Poison(uintptr_t, size_t) {}
inline void Unpoison(uintptr_t, size_t) {}
#endif

}  // namespace velq::pscore
