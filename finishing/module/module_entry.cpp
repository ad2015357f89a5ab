// The exports of the job-finishing core module: its function table and the output entry that
// model and add-on code write through while a job is recorded. Built into the module itself, not
// into the core's static library.
#include "finishing/core/jf_module.h"

extern "C" __attribute__((visibility("default"))) velq::finishing::JobFinishFuncTable* GetFuncTable();
extern "C" __attribute__((visibility("default"))) DWORD jfWriteDev(PDEVHEADER* pdev, DWORD ignored,
                                                                   const void* data, DWORD length);

namespace {

BOOL WriteDevEntry(PDEVHEADER* pdev, DWORD ignored, const void* data, DWORD length) {
  return static_cast<BOOL>(jfWriteDev(pdev, ignored, data, length));
}

}  // namespace

velq::finishing::JobFinishFuncTable* GetFuncTable() {
  velq::finishing::SetJfWriteDevEntry(&WriteDevEntry);
  return velq::finishing::JfGetFuncTable();
}

DWORD jfWriteDev(PDEVHEADER* pdev, DWORD ignored, const void* data, DWORD length) {
  return velq::finishing::JfWriteDev(pdev, ignored, data, length);
}
