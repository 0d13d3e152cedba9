// The decode job's output: decoded bytes gathered and written, the file sum
// caught up where it was deferred, and the output and input closed.
#include <algorithm>
#include <cstring>

#include "binhex.h"
#include "codec/checksums.h"
#include "codec/file_formats.h"
#include "codec/yenc.h"
#include "data_end.h"
#include "decode_run.h"
#include "decoder/decoder.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/outputs.h"
#include "join.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "names.h"
#include "platform/files.h"
#include "sound_lines.h"
#include "sum_runs.h"
#include "text_scan.h"
#include "yenc_reader.h"

namespace decoder {

// Writes decoded bytes to the output: at once, or with the fast paths into
// the block of bytes gathered for it. `stepped`: the bytes are in the file
// sum already. False after a short write (the message is shown and the job
// stops).
bool DecodeRun::WriteDecoded(const uint8_t* bytes, int n, bool stepped) {
    if (fast_) {
        std::memcpy(pending_ + pendingCount_, bytes, static_cast<size_t>(n));
        pendingCount_ += n;
        outputBytes_ += n;
        if (stepped) {
            summedTo_ = outputBytes_;
        }
        return pendingCount_ < OUTPUT_BLOCK || FlushOutput();
    }
    const int16_t written = KVPUTB(c_.output, bytes, static_cast<int16_t>(n));
    if (written != n) {
        ShowMessage(owner_, ERROR_BOX, "Tried to write %d bytes; actually wrote %d bytes!", n,
                    written);
        c_.readNext = false;
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
        return false;
    }
    return true;
}

// Writes the gathered bytes to the output; a short write stops the job as
// a short write of a line does.
bool DecodeRun::FlushOutput() {
    const int n = pendingCount_;
    pendingCount_ = 0;
    if (n == 0) {
        return true;
    }
    const int32_t written = KVPUTBL(c_.output, pending_, n);
    if (written != n) {
        ShowMessage(owner_, ERROR_BOX, "Tried to write %d bytes; actually wrote %d bytes!", n,
                    static_cast<int>(written));
        c_.readNext = false;
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
        return false;
    }
    return true;
}

// Steps the file sum with the output's bytes from summedTo_ on, which were
// written without it: those in the file are read back, those gathered are at
// hand. The sum is then kept line by line for the rest of the output. False
// (the message shown, the job stopped) when the file cannot be written or
// read.
bool DecodeRun::CatchUpFileSum() {
    deferSum_ = false;
    const int64_t written = outputBytes_ - pendingCount_;
    if (summedTo_ < written) {
        const char* path = CurrentPart().path;
        if (KVFLUSH(c_.output) < 0) {
            ShowMessage(owner_, ERROR_BOX, "Can't Write to %s.", path);
            c_.readNext = false;
            SetDecodeState(c_, CRITICALERROR);
            return false;
        }
        // The bytes are under the output's temporary name until it is done.
        const char* writing = OutFileWritingName(c_.output);
        const int16_t in = KVLOPEN(writing != nullptr ? writing : path, OF_READ, 0);
        bool read = in >= 0 && KVSEEK64(in, summedTo_, FILE_BEGIN) == summedTo_;
        uint8_t block[8192];
        while (read && summedTo_ < written) {
            const int32_t count =
                KVGETBL(in, block,
                        static_cast<int32_t>(std::min<int64_t>(sizeof block, written - summedTo_)));
            read = count > 0;
            if (read) {
                c_.fileSumActual = SumRun(block, count, c_.fileSumActual);
                summedTo_ += count;
            }
        }
        if (in >= 0) {
            KVCLOSE(in);
        }
        if (!read) {
            ShowMessage(owner_, ERROR_BOX, "Line %ld: Read Failure of %s!",
                        static_cast<long>(c_.lineNumber), path);
            c_.readNext = false;
            SetDecodeState(c_, CRITICALERROR);
            return false;
        }
    }
    const auto gathered = static_cast<int>(outputBytes_ - summedTo_);
    c_.fileSumActual = SumRun(pending_ + pendingCount_ - gathered, gathered, c_.fileSumActual);
    summedTo_ = outputBytes_;
    return true;
}

// Closes the open output; a write that fails at the close is a write error.
bool DecodeRun::CloseOutput() {
    if (c_.output == NO_HANDLE) {
        return true;
    }
    if (!FlushOutput()) {
        return false;
    }
    if (deferSum_ && c_.fileSumExpected != 0 && !CatchUpFileSum()) {
        return false;
    }
    deferSum_ = false;
    // The name before the output is completed: a failure takes it from the
    // part's record.
    char path[PATH_TEXT_SIZE];
    SetText(path, CurrentPart().path);
    // A single file takes the mode its begin line gave it.
    if (IsSingleFile()) {
        GiveFileMode(c_.output, c_.fileMode);
    }
    const int completed = CloseOutFile(c_.output);
    c_.output = NO_HANDLE;
    if (completed < 0) {
        ShowMessage(owner_, ERROR_BOX, "Can't Write to %s.", path);
        c_.readNext = false;
        SetDecodeState(c_, CRITICALERROR);
        return false;
    }
    return true;
}

// True when the input's size is not what it was when the attempt started
// (the message is then shown and the job is to stop): what was decoded from
// it may be neither the old text nor the new.
bool DecodeRun::InputChanged() {
    if (input_ < 0) {
        return false;
    }
    const int64_t now = FileSizeOfHandle(input_);
    if (now == sizeAtStart_) {
        return false;
    }
    ShowInputChanged(owner_, TheJob().inputPath, sizeAtStart_, now);
    return true;
}

void DecodeRun::CloseInput() {
    if (input_ >= 0) {
        KVCLOSE(input_);
        input_ = -1;
    }
}

// Closes the output (and the input) and removes every part file.
void DecodeRun::CleanUp(bool closeInput) {
    CloseAndClean(closeInput ? input_ : -1, c_.output);
    if (closeInput) {
        input_ = -1;
    }
    c_.output = NO_HANDLE;
    pendingCount_ = 0;
    deferSum_ = false;
}

// The whole-file sum over the joined output, in file order.
void DecodeRun::RecomputeFileSum() {
    const int16_t handle = KVLOPEN(TheJob().outputPath, OF_READ, 0);
    if (handle < 0) {
        return;
    }
    uint8_t block[4096];
    uint16_t sum = 0;
    int16_t count = 0;
    while ((count = KVGETB(handle, block, sizeof block)) > 0) {
        sum = codec::SumRSteps(block, static_cast<size_t>(count), sum);
    }
    KVCLOSE(handle);
    if (count == 0) {
        c_.fileSumActual = sum;
    }
}

}  // namespace decoder

namespace decoder {

// The CRC of the whole joined file, when its last part announced one.
void DecodeRun::CheckYEncFile() {
    YEncTable& table = TheYEncTable();
    if (!table.fileCrcGiven || IsSingleFile()) {
        return;
    }
    const int16_t handle = KVLOPEN(TheJob().outputPath, OF_READ, 0);
    if (handle < 0) {
        return;
    }
    uint32_t crc = 0;
    int32_t count = 0;
    while ((count = KVGETBL(handle, yenc_.out, YENC_BLOCK_SIZE - 1)) > 0) {
        crc = codec::Crc32(yenc_.out, static_cast<size_t>(count), crc);
    }
    KVCLOSE(handle);
    if (count == 0) {
        table.fileCrcActual = crc;
    }
}

}  // namespace decoder
