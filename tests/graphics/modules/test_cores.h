// What the test-only cores of the graphics suite record, and the exports a test reads it through.
//
// GfxTestCore.DLL is a PostScript core stand-in: its GetFuncTable fills the slots that the
// variable VELQ_TEST_CORE_SLOTS lists ("0-30,49" when unset; ranges and numbers separated by
// commas), read at every call. Slot 0 makes a PDEV (the shared header and a copy of the block's
// default settings), slot 3 frees it, slot 29 evaluates conditions with the PostScript core's
// evaluator, and every slot records its call.
//
// GfxTestJf.DLL is a job-finishing core stand-in: its slot 0 has the block's PostScript core make
// the PDEV, then gives it a table of its own (the core's table with its own TextOut) and job mode
// 1; its slot 1 records the reset and hands it to the core.
#pragma once

#include <cstdint>

namespace velq::test {

struct CoreCall {
  int slot;
  void* pdev;        // the PDEV the call was for
  void* psoCurrent;  // the PDEV's psoCurrent during the call
  uintptr_t arg;     // a distinguishing argument: the escape, the job id, the new PDEV of a reset...
};

struct CoreLog {
  int count;
  CoreCall calls[512];
  int resultFalse;  // 1: the BOOL slots answer FALSE
};

typedef CoreLog* (*PFN_TESTCORELOG)();

inline constexpr char kTestCoreLogExport[] = "TestCoreLog";
inline constexpr char kTestJfLogExport[] = "TestJfLog";

// What the PostScript core stand-in records for a call of its GetFuncTable.
inline constexpr int kGetFuncTableCall = 99;
// The slot the job-finishing stand-in records its own TextOut under.
inline constexpr int kJfTextOutSlot = 106;
// Its reset.
inline constexpr int kJfResetSlot = 101;
// Its PDEV creation.
inline constexpr int kJfEnableSlot = 100;

}  // namespace velq::test
