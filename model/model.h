// The model layer: the private DEVMODE, the model data and the model control block.
#pragma once

#include "model/condition.h"
#include "model/condition_ops.h"
#include "model/defaults.h"
#include "model/devmode.h"
#include "model/evaluate.h"
#include "model/fieldtable.h"
#include "model/mcb.h"
#include "model/meanings.h"
#include "model/modeldata.h"
#include "model/programs_a.h"
#include "model/psl2data.h"
#include "model/setting_ids.h"
#include "model/valueref.h"
