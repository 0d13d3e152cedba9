// The decode job's fast paths: sound data lines decoded many groups at a
// time without the steps of the state machine, no section sums kept where no
// section is ever compared, the whole-file sum of a Single File output
// stepped only when a whole-file checksum line asks for it (read back from
// the output), decoded bytes written in blocks of 32 KiB, BinHex groups
// decoded a block ahead and delivered many bytes at a time with their CRC
// stepped a block at a time, and progress told without a division per line.
// They are on unless a test turns them off to compare the job's results with
// and without them, which must be the same in everything a user, the shell
// or the checksum report can see. A short write is told for the block whose
// write failed.
#pragma once

namespace decoder {

void UseDecodeFastPaths(bool on);
bool DecodeFastPathsOn();

}  // namespace decoder
