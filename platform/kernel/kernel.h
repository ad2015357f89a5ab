// The kernel area: memory, synchronisation, modules, files, processes, system information.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/sysinfo.h"
