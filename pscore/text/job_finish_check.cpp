// The core's job-finishing check (slot 49): whether the job downloads a font, and whether the
// model lets the job-finishing core lay N-up out.
#include "model/jobfinish.h"
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/job_finish_check.h"

namespace setting = velq::model::setting;

using namespace velq::pscore;

BOOL pdlCheckJobFinish(_MCB* mcb, _CDEVMODE* dm, JOBFINISHREC* rec, BOOL* pfDownloadingFont) {
  if (mcb == nullptr || dm == nullptr || rec == nullptr || pfDownloadingFont == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pfDownloadingFont = GetSetting(CoreSettings{mcb, dm}, setting::fDownloadingFont) != 0 ? TRUE : FALSE;
  const BOOL result = *pfDownloadingFont ? FALSE : TRUE;
  if ((rec->wJobFinishFlags & JFREC_NUP) == 0) return result;
  if (QueryJobFinishOption(mcb, nullptr, dm) != 0) return result;
  // The model lays N-up out itself: the job-finishing core prints one page per sheet.
  rec->wJobFinishFlags = static_cast<WORD>(rec->wJobFinishFlags & ~(JFREC_NUP | JFREC_BORDERS));
  rec->wLayoutType = JFLAYOUT_PLAIN;
  rec->wNupColumns = 0;
  rec->wNupRows = 0;
  return FALSE;
}
