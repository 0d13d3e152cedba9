// The decode job's fast paths: sound data lines decoded many groups at a
// time, no section sums kept where no section is ever compared, decoded bytes
// written in large blocks, BinHex groups taken many at a time, and progress
// told without a division per line. They are on unless a test turns them off
// to compare the job's results with and without them, which must be the same.
#pragma once

namespace decoder {

void UseDecodeFastPaths(bool on);
bool DecodeFastPathsOn();

}  // namespace decoder
