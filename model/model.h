// The model layer: the private DEVMODE, the model data, the model control block, the DEVMODE life
// cycle and the paper-size engine.
#pragma once

#include "model/condition.h"
#include "model/condition_ops.h"
#include "model/defaults.h"
#include "model/devmode.h"
#include "model/devmode_lifecycle.h"
#include "model/devmode_validate.h"
#include "model/evaluate.h"
#include "model/fieldtable.h"
#include "model/mcb.h"
#include "model/meanings.h"
#include "model/modeldata.h"
#include "model/option_ranges.h"
#include "model/papersize.h"
#include "model/programs_a.h"
#include "model/psl2data.h"
#include "model/setting_ids.h"
#include "model/upm.h"
#include "model/valueref.h"
