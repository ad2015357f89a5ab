// The UI side's job-finishing callback.
#include "printui/jobfinish_callback.h"

namespace velq::printui {

BOOL ModelJobFinishCallBack(_MCB*, void*, _CDEVMODE*, void*, INT, void*) {
  // No code has an answer on the UI side yet: the page mark is not set by the UI, and the
  // instruction page is drawn by its own order.
  return 0;
}

}  // namespace velq::printui
