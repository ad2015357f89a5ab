// The core's job-finishing check (slot 49, PFN_PDLCHECKJOBFINISH): *pfDownloadingFont tells
// whether the DEVMODE's fDownloadingFont is on; the answer is TRUE unless it is. For an N-up
// record whose model answers 0 to job-finishing code 4, N-up is taken off the record (flags 0x40
// and 0x80 cleared, layout 1, no columns and rows) and the answer is FALSE.
#pragma once

#include "model/jobfinish.h"
#include "model/mcb.h"

BOOL pdlCheckJobFinish(_MCB* mcb, _CDEVMODE* dm, JOBFINISHREC* rec, BOOL* pfDownloadingFont);
