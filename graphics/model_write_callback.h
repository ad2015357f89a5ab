// The model's write callback of the rendering side, which action-list opcode 12 of both cores
// calls with an id and a value; it may change the settings the list runs on (buffer A).
//   1001 with value 0: for a user-defined paper (dmPaperSize 256) the custom size in points goes
//        into iPSPaperWidth and iPSPaperLength (tenths of a millimetre, rounded); answer 0.
//        Otherwise the answer is the value.
//   3333: a booklet (SSBooklet 1) becomes duplex 3 (iDuplex and SSDuplex 3, SSBooklet 0); answer 3.
//        Otherwise the answer is 3333.
//   any other id: the answer is the id.
// The parts of the settings are found from the block's offsets.
#pragma once

#include "model/devmode.h"
#include "model/mcb.h"
#include "platform/base/types.h"

#define MODELWRITE_CUSTOM_PAPER 1001
#define MODELWRITE_BOOKLET 3333

INT ModelWriteCallBack(_MCB* mcb, void* pdev, _CDEVMODE* dm, INT id, INT value, INT pageCount);
