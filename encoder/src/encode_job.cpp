// The encode job: counting the parts, naming and creating the outputs, the
// loop over the input's blocks, progress, cancel, results and cleanup.
//
// The input is read in large pieces, full blocks are coded many at a time
// and the text goes through a buffer of the encoder's own: the blocks, lines,
// texts and progress reports are those of a job that reads 45 bytes and
// writes one line at a time. The message pump turns after every 32 blocks
// rather than after every one; the cancel flag, which only a turn of the
// pump can set, is read after every turn.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "codec/line_coding.h"
#include "encode_context.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "jobcore/signals.h"
#include "kavril3.h"
#include "line_batch.h"
#include "mime_binhex.h"
#include "part_plan.h"
#include "templates.h"
#include "yenc.h"

namespace encoder {
namespace {

using codec::BLOCK_SIZE;
using codec::CodeMethod;

// Bytes per read: a multiple of the block size, and more than twice the
// 64 KiB that KAVRIL3 reads straight into a caller's memory. Past the
// library's first 64 KiB (read through its buffer), the rest of such a read
// is 64 KiB or more, which the library reads from the file straight into this
// memory; from then on every read goes straight, with no copy. Not larger:
// every page of the chunk costs a page fault the first time a run fills it,
// and a 1 MiB input read in 128 KiB touches a quarter of the pages that
// 512 KiB reads did, at 16 more reads.
constexpr int32_t CHUNK_SIZE = 2913 * BLOCK_SIZE;  // 131085 bytes
// yEnc bytes coded between two turns of the message pump.
constexpr int32_t YENC_PIECE = 728 * BLOCK_SIZE;
constexpr int PUMP_MESSAGES = 4;
// Blocks between two turns of the message pump: every 32 blocks (1440 input
// bytes, a few microseconds of coding) keeps the window as alive as every
// block would, at a thirtieth of the cost.
constexpr int32_t PUMP_INTERVAL = 32;
constexpr int32_t NO_LIMIT = std::numeric_limits<int32_t>::max();

// Blocks coded in one go at most: a turn of the message pump comes after
// that many anyway.
constexpr int32_t BATCH_BLOCKS = PUMP_INTERVAL;

struct JobBuffers {
    // A text-mode handle ends a block read with a NUL; the line coder reads a
    // few bytes beyond the last block it codes.
    uint8_t chunk[CHUNK_SIZE + 16];
    uint8_t escaped[2 * BATCH_BLOCKS * BLOCK_SIZE];
    OutputWriter writer;
    PartPlan plan;
};

JobBuffers& TheJobBuffers() {
    static JobBuffers buffers;
    return buffers;
}

// The input, read `size` bytes at a time (for the line methods a multiple of
// the block size, so only the input's last block can be short).
struct InputReader {
    int16_t handle = -1;
    uint8_t* chunk = nullptr;
    int32_t size = CHUNK_SIZE;
    int32_t have = 0;
    int32_t offset = 0;
    bool ended = false;
};

// Bytes waiting in the chunk, after a new read when none wait: 0 at the end
// of the input, -1 when a read failed.
int32_t Available(InputReader& reader) {
    if (reader.offset == reader.have) {
        if (reader.ended) {
            return 0;
        }
        const int32_t read = KVGETBL(reader.handle, reader.chunk, reader.size);
        if (read < 0) {
            return -1;
        }
        reader.have = read;
        reader.offset = 0;
        reader.ended = read < reader.size;
    }
    return reader.have - reader.offset;
}

// The whole percentage of the input read, sent when it changes. 64-bit, so
// that no input size can overflow it.
struct Progress {
    int64_t size = 0;
    int64_t total = 0;
    int64_t last = -1;
    int64_t next = 0;  // the total at which the percentage changes next
};

void Advance(Progress& progress, int count) {
    progress.total += count;
    if (progress.size <= 0 || progress.total < progress.next) {
        return;
    }
    const int64_t percent = std::min<int64_t>(progress.total * 100 / progress.size, 100);
    if (percent != progress.last) {
        progress.last = percent;
        ReportProgress(static_cast<int>(percent));
    }
    progress.next = percent >= 100 ? std::numeric_limits<int64_t>::max()
                                   : ((percent + 1) * progress.size + 99) / 100;
}

// Blocks that can be read before the percentage may change (at least 1).
int32_t BlocksBeforeReport(const Progress& progress) {
    if (progress.size <= 0) {
        return std::numeric_limits<int32_t>::max();
    }
    const int64_t bytes = progress.next - progress.total;
    if (bytes <= BLOCK_SIZE) {
        return 1;
    }
    return static_cast<int32_t>(std::min<int64_t>((bytes + BLOCK_SIZE - 1) / BLOCK_SIZE,
                                                  std::numeric_limits<int32_t>::max()));
}

CodeMethod MethodOfSetting(int16_t setting) {
    switch (setting) {
        case METHOD_XX:
            return CodeMethod::XX;
        case METHOD_MIME:
            return CodeMethod::MIME;
        case METHOD_BINHEX:
            return CodeMethod::BinHex;
        case METHOD_YENC:
            return CodeMethod::YEnc;
        default:
            return CodeMethod::UU;  // the setting's default stands for any other value
    }
}

bool IsMimeMessage(CodeMethod method) {
    return method == CodeMethod::MIME || method == CodeMethod::BinHex;
}

void ForgetBatch() {
    EncoderBatch& batch = TheEncoderBatch();
    batch.output = -1;
    batch.outputOpen = false;
    batch.mime = false;
    batch.outputPath[0] = '\0';
}

enum class Stop { None, Cancel, ReadFailure, WriteFailure, InputChanged };

// The most a BinHex header's 32-bit data length can say.
constexpr int64_t BINHEX_LENGTH_MAX = 0xFFFFFFFF;

struct Run {
    HWND owner = nullptr;
    int16_t input = -1;
    int16_t output = -1;
    bool single = false;                 // one output, never split (and kept open over a batch)
    bool ask = false;                    // the save dialog and the overwrite question may come
    int64_t size = 0;                    // of the input, as the platform tells it
    int32_t limit = 0;                   // the output size limit
    char heldName[PATH_TEXT_SIZE] = "";  // the input's name as it goes into the texts
    const PartPlan* plan = nullptr;
    EncodeContext ctx;
    InputReader reader;
    Progress progress;
    int32_t sincePump = 0;  // blocks since the message pump last ran
};

// Ends the job early: closes what is open, deletes this job's files, tells
// the user what went wrong, and gives the job's result.
JobResult Abandon(Run& run, Stop stop) {
    JobState& job = TheJob();
    if (stop == Stop::ReadFailure) {
        ShowMessage(run.owner, MB_ICONHAND, "Read Failure on %s.", job.inputPath);
    } else if (stop == Stop::InputChanged) {
        // Where the input ends now.
        ShowInputChanged(run.owner, job.inputPath, run.size, KVSEEK64(run.input, 0, FILE_END));
    } else if (stop == Stop::WriteFailure) {
        ShowMessage(run.owner, MB_ICONHAND, "Can't Write to %s.", job.outputPath);
    }
    CloseAndClean(run.input, run.output);
    run.output = -1;
    ForgetBatch();
    return stop == Stop::Cancel ? JobResult::Cancelled : JobResult::FailedShown;
}

// Encodes up to `limit` blocks into the current part. Full blocks go through
// in runs that end where a block-by-block job would do something besides
// coding: a turn of the message pump, a new percentage, the end of the
// part. The cancel flag can only change during a turn of the pump.
Stop EncodeBlocks(Run& run, int32_t limit) {
    JobState& job = TheJob();
    EncodeContext& ctx = run.ctx;
    OutputWriter& out = *ctx.out;
    uint8_t* escaped = TheJobBuffers().escaped;
    for (int32_t taken = 0;;) {
        if (job.cancelRequested) {
            return Stop::Cancel;
        }
        if (out.failed) {
            return Stop::WriteFailure;
        }
        if (taken == limit) {
            return Stop::None;
        }
        const int32_t available = Available(run.reader);
        if (available < 0) {
            return Stop::ReadFailure;
        }
        if (available == 0) {
            return Stop::None;
        }
        const uint8_t* block = run.reader.chunk + run.reader.offset;
        int32_t blocks = 1;
        int32_t bytes = std::min<int32_t>(available, BLOCK_SIZE);
        if (available >= BLOCK_SIZE) {
            blocks = std::min({available / BLOCK_SIZE, limit - taken, PUMP_INTERVAL - run.sincePump,
                               BlocksBeforeReport(run.progress)});
            bytes = blocks * BLOCK_SIZE;
        }
        if (ctx.method == CodeMethod::BinHex) {
            const int stored = BinHexPutBytes(ctx, block, bytes, escaped);
            BinHexWriteChars(ctx, escaped, stored);
        } else if (bytes == blocks * BLOCK_SIZE) {
            char* lines = Reserve(out, blocks * (codec::LINE_CHARS_MAX + ctx.eolLength));
            Commit(out, EncodeFullLines(ctx.method, block, blocks, ctx.eol, ctx.eolLength, lines,
                                        ctx.sums, ctx.checksum));
        } else {
            char* line = Reserve(out, codec::LINE_BUFFER_SIZE);
            Commit(out, codec::EncodeLine(ctx.method, block, bytes, ctx.eol, line, ctx.sums));
        }
        run.reader.offset += bytes;
        taken += blocks;
        Advance(run.progress, bytes);
        run.sincePump += blocks;
        if (run.sincePump == PUMP_INTERVAL) {
            run.sincePump = 0;
            ProcessPendingMessages(PUMP_MESSAGES);
        }
    }
}

// Codes the input's bytes as yEnc into the current part, up to `limit` of
// them (the part's share of the input; a single file takes the rest).
Stop EncodeYEncBytes(Run& run, int64_t limit) {
    JobState& job = TheJob();
    EncodeContext& ctx = run.ctx;
    for (int64_t taken = 0;;) {
        if (job.cancelRequested) {
            return Stop::Cancel;
        }
        if (ctx.out->failed) {
            return Stop::WriteFailure;
        }
        if (taken == limit) {
            return Stop::None;
        }
        const int32_t available = Available(run.reader);
        if (available < 0) {
            return Stop::ReadFailure;
        }
        if (available == 0) {
            return Stop::None;
        }
        const auto n =
            static_cast<int32_t>(std::min<int64_t>({available, YENC_PIECE, limit - taken}));
        // The part's data end here: the last byte of a part of several, or
        // the input's last byte.
        const bool last = run.single ? run.progress.total + n >= run.size : taken + n == limit;
        WriteYEncData(ctx, run.reader.chunk + run.reader.offset, n, last);
        run.reader.offset += n;
        taken += n;
        Advance(run.progress, n);
        ProcessPendingMessages(PUMP_MESSAGES);
    }
}

// Flushes and closes the current output; a write that failed at any time
// since it was created makes this fail.
bool CloseOutput(Run& run) {
    const bool flushed = Flush(*run.ctx.out) == 0;
    if (!flushed) {
        return false;
    }
    const int completed = CloseOutFile(run.output);
    run.output = -1;
    return completed == 0;
}

// The row and the method that the job writes.
struct Choice {
    int16_t format;
    CodeMethod method;
};

Choice ChooseFormatAndMethod(const Settings& settings) {
    // A row with no templates to write would give parts without headers.
    auto format = static_cast<int16_t>(codec::EncodableFormat(settings.encodetype));
    CodeMethod method = MethodOfSetting(settings.encodemethod);
    // A MIME message is one whole file: under any other format it is written
    // as Single File, as the configuration dialog would have set it.
    if (IsMimeMessage(method) && !codec::FormatRow(format).writing.mimeMessage) {
        format = codec::FORMAT_SINGLE_FILE;
    }
    // A style that carries its data in one method only (a shell archive's
    // pieces go to uudecode) is written in that one.
    const CodeMethod only = codec::FormatRow(format).writing.onlyMethod;
    if (only != CodeMethod::Auto) {
        method = only;
    }
    return {format, method};
}

// The record that every piece of the job writes through, set up for the
// chosen row and method, the settings and the input's place in its batch.
void SetUpContext(Run& run, const Choice& choice) {
    const Settings& settings = TheSettings();
    const FileQueue& queue = TheFileQueue();
    const codec::StyleWriting& style = codec::FormatRow(choice.format).writing;
    EncodeContext& ctx = run.ctx;
    ctx.format = choice.format;
    ctx.method = choice.method;
    // A script for /bin/sh, whatever the setting, has LF line ends.
    ctx.eol = style.alwaysLf ? "\n" : EndOfLine();
    ctx.eolLength = style.alwaysLf ? 1 : EndOfLineLength();
    // Some styles carry none, and a MIME message has no place for them
    // (BinHex keeps no sum -r at all).
    // yEnc has CRCs of its own.
    ctx.checksum = settings.encodechecksum != 0 && style.sumLines &&
                   !IsMimeMessage(choice.method) && choice.method != CodeMethod::YEnc;
    ctx.firstOfBatch = !(run.single && TheEncoderBatch().outputOpen);
    ctx.lastOfBatch = queue.current >= queue.count - 1;
    run.size = FileSizeOfHandle(run.input);
    ctx.sums.entireSum = 0;
    ctx.sums.inputSize = run.size;
    ctx.yenc = YEncState{};
    ctx.yenc.inputSize = run.size > 0 ? run.size : 0;
    run.limit = settings.encodeoutputsize;
    // The name given with --name stands in the texts in place of the input's.
    const JobState& job = TheJob();
    TextName(job.nameOverride[0] != '\0' ? job.nameOverride : job.inputPath, run.heldName,
             sizeof run.heldName);
}

// Counts the parts. False, with the message shown, when the input needs more
// than the part table holds.
bool PlanJob(Run& run) {
    JobState& job = TheJob();
    PartPlan& plan = TheJobBuffers().plan;
    plan = PartPlan{};
    if (!run.single && run.ctx.method == CodeMethod::YEnc) {
        if (!PlanYEncParts(run.ctx, run.heldName, run.input, run.limit, plan)) {
            ShowMessage(run.owner, MB_ICONHAND, "Read Failure on %s.", job.inputPath);
            return false;
        }
    } else if (!run.single) {
        PlanParts(run.ctx, run.heldName, run.size, run.limit, plan);
    }
    run.plan = &plan;
    job.partCount = static_cast<int16_t>(std::min<int32_t>(plan.parts, INT16_MAX));
    if (plan.parts > MAX_PARTS) {
        ShowMessage(run.owner, MB_ICONHAND,
                    "Too Many Output Parts for %s with\r\nSize %ld and Output Limit of "
                    "%ld\r\nMaximum Parts %d; Required Parts %d.",
                    job.inputPath, static_cast<long>(run.size), static_cast<long>(run.limit),
                    MAX_PARTS, static_cast<int>(plan.parts));
        return false;
    }
    return true;
}

// Sets the writer and the reader up. The next file of a Single File batch
// goes on in the output that is still open.
void StartWriting(Run& run) {
    JobState& job = TheJob();
    const EncoderBatch& batch = TheEncoderBatch();
    JobBuffers& buffers = TheJobBuffers();
    run.ctx.out = &buffers.writer;
    run.reader.handle = run.input;
    run.reader.chunk = buffers.chunk;
    run.progress.size = run.size;
    if (run.single && batch.outputOpen) {
        run.output = batch.output;
        AttachOutput(buffers.writer, run.output);
        SetText(job.outputPath, batch.outputPath);
        PartAt(1).part = 1;
        SetText(PartAt(1).path, batch.outputPath);
    }
}

// Names and creates the output of part `part`. False when it cannot be made
// or the user declined it: the input is closed, this job's files deleted,
// and `result` holds the job's result.
bool OpenOutput(Run& run, int part, JobResult& result) {
    JobState& job = TheJob();
    BuildPartName(job.inputPath, job.outputPath, run.ctx.method, part, run.plan->parts);
    const int created = MakeOutFile(run.owner, job.outputPath, codec::Operation::Encode, run.ask);
    if (created < 0) {
        CloseAndClean(run.input, -1);
        ForgetBatch();
        result = created == OUTFILE_CANCELLED ? JobResult::Declined : JobResult::FailedShown;
        return false;
    }
    run.output = static_cast<int16_t>(created);
    AttachOutput(*run.ctx.out, run.output);
    if (run.single) {
        EncoderBatch& batch = TheEncoderBatch();
        batch.output = run.output;
        batch.mime = IsMimeMessage(run.ctx.method);
        SetText(batch.outputPath, job.outputPath);
    }
    return true;
}

// Writes part `part` into the open output: its header, its data and its
// trailer; a part of several is closed behind its trailer.
Stop WritePart(Run& run, int part) {
    JobState& job = TheJob();
    EncodeContext& ctx = run.ctx;
    const int parts = run.plan->parts;
    PartRecord& record = PartAt(part);
    record.part = static_cast<int16_t>(part);
    // The whole name as created, so that cleanup removes this very file
    // wherever the output name put it.
    SetText(record.path, job.outputPath);
    SetStatusText(codec::Operation::Encode, ctx.method, job.inputPath, job.outputPath, part, parts);

    const char* name = BaseName(run.heldName);
    if (ctx.method == CodeMethod::YEnc) {
        ctx.yenc.begin = part == 1 ? 1 : ctx.yenc.end + 1;
        ctx.yenc.end =
            run.single ? ctx.yenc.inputSize : ctx.yenc.begin + run.plan->bytes[part - 1] - 1;
    }
    WritePartHeader(ctx, run.heldName, part, parts);
    if (ctx.method == CodeMethod::BinHex && part == 1) {
        BinHexHeader header;
        FillBinHexHeader(header, name, run.size);
        WriteBinHexHeader(ctx, header);
    }
    Stop stop = ctx.method == CodeMethod::YEnc
                    ? EncodeYEncBytes(run, run.single ? std::numeric_limits<int64_t>::max()
                                                      : run.plan->bytes[part - 1])
                    : EncodeBlocks(run, run.single ? NO_LIMIT : run.plan->blocks[part - 1]);
    if (stop == Stop::None && (run.single || part == parts)) {
        // The parts, the sizes in the texts and a BinHex header's length
        // were taken from the input's size at the start: an input that has
        // grown or shrunk since cannot be written as they say.
        if (Available(run.reader) != 0 || run.progress.total != run.size) {
            stop = Stop::InputChanged;
        }
    }
    if (stop != Stop::None) {
        return stop;
    }
    WritePartTrailer(ctx, part, parts, name);
    if (!run.single && !CloseOutput(run)) {
        return Stop::WriteFailure;
    }
    return Stop::None;
}

// Ends the job once every part is written. A Single File output stays open
// when the next file of its batch is to follow, three line ends behind this
// file; otherwise it is closed and the batch forgotten.
JobResult FinishBatch(Run& run) {
    if (run.single) {
        const FileQueue& queue = TheFileQueue();
        OutputWriter& writer = *run.ctx.out;
        const bool batchGoesOn = queue.count > 1 && queue.current < queue.count - 1;
        if (batchGoesOn) {
            const int eolLength = run.ctx.eolLength;
            char gap[6];
            for (int i = 0; i < 3; ++i) {
                std::memcpy(gap + i * eolLength, run.ctx.eol, static_cast<size_t>(eolLength));
            }
            Put(writer, gap, 3 * eolLength);
            if (Flush(writer) != 0) {
                return Abandon(run, Stop::WriteFailure);
            }
            TheEncoderBatch().outputOpen = true;
        } else {
            if (!CloseOutput(run)) {
                return Abandon(run, Stop::WriteFailure);
            }
            ForgetBatch();
        }
    }
    KVCLOSE(run.input);
    return JobResult::Done;
}

}  // namespace

JobResult EncodeJob(HWND owner, int16_t input, int interactive) {
    // A signal while the job runs stops it as Cancel does.
    const JobSignalScope signals;
    ClearPartTable();
    JobState& job = TheJob();
    const Settings& settings = TheSettings();
    if (settings.encodetype == codec::FORMAT_TO_BE_DETERMINED) {
        job.fileFormat = codec::FORMAT_TO_BE_DETERMINED;
        KVCLOSE(input);
        return JobResult::Failed;
    }
    const Choice choice = ChooseFormatAndMethod(settings);
    job.fileFormat = choice.format;
    job.codeMethod = choice.method;

    Run run;
    run.owner = owner;
    run.input = input;
    run.single = !codec::FormatRow(choice.format).multiPart;
    // An output kept open for a batch that did not go on to its end.
    if (TheEncoderBatch().outputOpen && (!run.single || TheFileQueue().current <= 0)) {
        EndEncodeBatch();
    }
    SetUpContext(run, choice);
    if (choice.method == CodeMethod::BinHex && run.size > BINHEX_LENGTH_MAX) {
        // Its header holds the length in 32 bits: refused before anything
        // is written.
        ShowMessage(owner, MB_ICONHAND,
                    "%s is Too Large for BinHex:\r\n%lld Bytes; BinHex Holds at Most %lld Bytes.",
                    job.inputPath, static_cast<long long>(run.size),
                    static_cast<long long>(BINHEX_LENGTH_MAX));
        CloseAndClean(input, -1);
        return JobResult::FailedShown;
    }
    if (!PlanJob(run)) {
        CloseAndClean(input, -1);
        return JobResult::FailedShown;
    }
    run.ask = interactive != 0 && job.outputOverride[0] == '\0' && run.plan->parts == 1;
    StartWriting(run);

    for (int part = 1; part <= run.plan->parts; ++part) {
        if (job.cancelRequested) {
            return Abandon(run, Stop::Cancel);
        }
        JobResult refused = JobResult::FailedShown;
        if (run.output < 0 && !OpenOutput(run, part, refused)) {
            return refused;
        }
        const Stop stop = WritePart(run, part);
        if (stop != Stop::None) {
            return Abandon(run, stop);
        }
    }
    ReportProgress(100);
    return FinishBatch(run);
}

int EndEncodeBatch() {
    EncoderBatch& batch = TheEncoderBatch();
    if (!batch.outputOpen) {
        return 0;
    }
    bool written = true;
    if (batch.mime) {
        char closing[2 + 2 + BOUNDARY_SIZE + 2 + 1];
        const int length =
            std::snprintf(closing, sizeof closing, "%s--%s--", EndOfLine(), batch.boundary);
        written = KVPUTB(batch.output, closing, static_cast<int16_t>(length)) == length;
    }
    if (written) {
        written = CloseOutFile(batch.output) == 0;
    } else {
        DiscardOutFile(batch.output);
    }
    ForgetBatch();
    return written ? 0 : -1;
}

}  // namespace encoder
