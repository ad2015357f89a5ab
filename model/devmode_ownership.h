// Whether a DEVMODE from outside is this driver's own: the header test that decides whether its
// private part may be read.
#pragma once

#include <cstddef>

#include "model/devmode.h"
#include "platform/base/devmode.h"
#include "platform/base/types.h"

struct _MCB;

// TRUE when `in` (inSize bytes, dmSize + dmDriverExtra) holds the private header, carries at least
// one of the three markers and has the version, model index, private size and driver version of
// the block's default DEVMODE.
BOOL IsOwnDevmode(const _MCB* mcb, const DEVMODEW* in, size_t inSize);

// The `size` bytes of a document-part field at `offset` of an own DEVMODE (IsOwnDevmode) that
// holds the whole field, copied to `out`; FALSE (and `out` zeroed) otherwise.
BOOL ReadOwnDevmodeField(const _MCB* mcb, const DEVMODEW* in, size_t inSize, size_t offset, void* out, size_t size);
