// The family-A job-finishing descriptor, shared by the three models.
#pragma once

#include "model/jobfinish.h"

extern const JFDATA JfDataA;
