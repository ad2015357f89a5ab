// The encoders and compressors of the filter stack, one file each; FindFilterOps hands them out by
// filter type.
#pragma once

#include "pscore/output/filter_stack.h"

namespace velq::pscore {

const FilterOps& RunLengthFilterOps();  // kFilterRunLength: RunLengthDecode format
const FilterOps& Ascii85FilterOps();    // kFilterAscii85: ASCII85Decode format
const FilterOps& TbcpFilterOps();       // kFilterTbcp: Tagged Binary Communications Protocol
const FilterOps& LzwFilterOps();        // kFilterLzw: LZWDecode format, early change
const FilterOps& StringFilterOps();     // kFilterString: the body of a PostScript string literal
const FilterOps& AsciiHexFilterOps();   // kFilterAsciiHex: ASCIIHexDecode format
const FilterOps& DctFilterOps();        // kFilterDct: baseline JPEG through libjpeg (DctParams)
const FilterOps& FlateFilterOps();      // kFilterFlate: zlib format through zlib

}  // namespace velq::pscore
