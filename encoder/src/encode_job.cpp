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
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "line_batch.h"
#include "mime_binhex.h"
#include "part_plan.h"
#include "templates.h"

namespace encoder {
namespace {

using codec::BLOCK_SIZE;
using codec::CodeMethod;

constexpr int32_t CHUNK_SIZE = 728 * BLOCK_SIZE;  // 32760 bytes per read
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
};

JobBuffers& TheJobBuffers() {
    static JobBuffers buffers;
    return buffers;
}

// The input, read CHUNK_SIZE bytes at a time (a multiple of the block size,
// so only the input's last block can be short).
struct InputReader {
    int16_t handle = -1;
    uint8_t* chunk = nullptr;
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
        const int32_t read = KVGETBL(reader.handle, reader.chunk, CHUNK_SIZE);
        if (read < 0) {
            return -1;
        }
        reader.have = read;
        reader.offset = 0;
        reader.ended = read < CHUNK_SIZE;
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

enum class Stop { None, Cancel, ReadFailure, WriteFailure };

struct Run {
    HWND owner = nullptr;
    int16_t input = -1;
    int16_t output = -1;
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

// Flushes and closes the current output; a write that failed at any time
// since it was created makes this fail.
bool CloseOutput(Run& run) {
    const bool flushed = Flush(*run.ctx.out) == 0;
    const int16_t closed = KVCLOSE(run.output);
    run.output = -1;
    return flushed && closed >= 0;
}

}  // namespace

JobResult EncodeJob(HWND owner, int16_t input, int interactive) {
    ClearPartTable();
    JobState& job = TheJob();
    const Settings& settings = TheSettings();
    const FileQueue& queue = TheFileQueue();
    EncoderBatch& batch = TheEncoderBatch();

    if (settings.encodetype == codec::FORMAT_TO_BE_DETERMINED) {
        job.fileFormat = codec::FORMAT_TO_BE_DETERMINED;
        KVCLOSE(input);
        return JobResult::Failed;
    }
    // A row with no templates to write would give parts without headers.
    int16_t format = static_cast<int16_t>(codec::EncodableFormat(settings.encodetype));
    job.fileFormat = format;
    CodeMethod method = MethodOfSetting(settings.encodemethod);
    // A MIME message is one whole file: under any other format it is written
    // as Single File, as the configuration dialog would have set it.
    if (IsMimeMessage(method) && format != codec::FORMAT_SINGLE_FILE) {
        format = codec::FORMAT_SINGLE_FILE;
        job.fileFormat = format;
    }
    // A shell archive is a script for /bin/sh whose pieces are joined and fed
    // to uudecode: CR LF line ends would leave its here-documents open and
    // XX data would not decode, so it is always LF and UU.
    const bool shar = format == codec::FORMAT_SHAR;
    if (shar && method == CodeMethod::XX) {
        method = CodeMethod::UU;
    }
    job.codeMethod = method;
    const bool single = format == codec::FORMAT_SINGLE_FILE;

    // An output kept open for a batch that did not go on to its end.
    if (batch.outputOpen && (!single || queue.current <= 0)) {
        EndEncodeBatch();
    }

    Run run;
    run.owner = owner;
    run.input = input;
    EncodeContext& ctx = run.ctx;
    ctx.format = format;
    ctx.method = method;
    ctx.eol = shar ? "\n" : EndOfLine();
    ctx.eolLength = shar ? 1 : EndOfLineLength();
    // Shell archives carry none, and a MIME message has no place for them
    // (BinHex keeps no sum -r at all).
    ctx.checksum =
        settings.encodechecksum != 0 && format != codec::FORMAT_SHAR && !IsMimeMessage(method);
    ctx.firstOfBatch = !(single && batch.outputOpen);
    ctx.lastOfBatch = queue.current >= queue.count - 1;
    const int32_t size = FileSizeOfHandle(input);
    ctx.sums.entireSum = 0;
    ctx.sums.inputSize = size;
    const int32_t limit = settings.encodeoutputsize;

    char heldName[PATH_TEXT_SIZE];
    TextName(job.inputPath, heldName, sizeof heldName);
    const char* name = BaseName(heldName);

    static PartPlan plan;
    plan = PartPlan{};
    if (!single) {
        PlanParts(ctx, heldName, size, limit, plan);
    }
    const int32_t parts = plan.parts;
    job.partCount = static_cast<int16_t>(std::min<int32_t>(parts, INT16_MAX));
    if (parts > MAX_PARTS) {
        ShowMessage(owner, MB_ICONHAND,
                    "Too Many Output Parts for %s with\r\nSize %ld and Output Limit of "
                    "%ld\r\nMaximum Parts %d; Required Parts %d.",
                    job.inputPath, static_cast<long>(size), static_cast<long>(limit), MAX_PARTS,
                    static_cast<int>(parts));
        CloseAndClean(input, -1);
        return JobResult::FailedShown;
    }

    const bool ask = interactive != 0 && job.outputOverride[0] == '\0' && parts == 1;
    JobBuffers& buffers = TheJobBuffers();
    ctx.out = &buffers.writer;
    run.reader.handle = input;
    run.reader.chunk = buffers.chunk;
    run.progress.size = size;
    if (single && batch.outputOpen) {
        // The next file of a batch: appended to the output that is still open.
        run.output = batch.output;
        AttachOutput(buffers.writer, run.output);
        SetText(job.outputPath, batch.outputPath);
        PartAt(1).part = 1;
        SetText(PartAt(1).path, batch.outputPath);
    }

    for (int part = 1; part <= parts; ++part) {
        if (job.cancelRequested) {
            return Abandon(run, Stop::Cancel);
        }
        if (run.output < 0) {
            BuildPartName(job.inputPath, job.outputPath, method, part, parts);
            const int created = MakeOutFile(owner, job.outputPath, codec::Operation::Encode, ask);
            if (created < 0) {
                CloseAndClean(input, -1);
                ForgetBatch();
                return created == OUTFILE_CANCELLED ? JobResult::Declined : JobResult::FailedShown;
            }
            run.output = static_cast<int16_t>(created);
            AttachOutput(buffers.writer, run.output);
            if (single) {
                batch.output = run.output;
                batch.mime = IsMimeMessage(method);
                SetText(batch.outputPath, job.outputPath);
            }
        }
        PartRecord& record = PartAt(part);
        record.part = static_cast<int16_t>(part);
        // The whole name as created, so that cleanup removes this very file
        // wherever the output name put it.
        SetText(record.path, job.outputPath);
        SetStatusText(codec::Operation::Encode, method, job.inputPath, job.outputPath, part, parts);

        WritePartHeader(ctx, heldName, part, parts);
        if (method == CodeMethod::BinHex && part == 1) {
            BinHexHeader header;
            FillBinHexHeader(header, name, size);
            WriteBinHexHeader(ctx, header);
        }
        const bool last = part == parts;
        Stop stop = EncodeBlocks(run, single ? NO_LIMIT : plan.blocks[part - 1]);
        if (stop == Stop::None && last && !single) {
            // The parts were counted from the input's size: an input that has
            // grown since cannot be split as announced.
            if (Available(run.reader) != 0) {
                stop = Stop::ReadFailure;
            }
        }
        if (stop != Stop::None) {
            return Abandon(run, stop);
        }
        WritePartTrailer(ctx, part, parts, name);
        if (!single && !CloseOutput(run)) {
            return Abandon(run, Stop::WriteFailure);
        }
    }
    ReportProgress(100);

    if (single) {
        const bool batchGoesOn = queue.count > 1 && queue.current < queue.count - 1;
        if (batchGoesOn) {
            const char* eol = ctx.eol;
            char gap[6];
            for (int i = 0; i < 3; ++i) {
                std::memcpy(gap + i * ctx.eolLength, eol, static_cast<size_t>(ctx.eolLength));
            }
            Put(buffers.writer, gap, 3 * ctx.eolLength);
            if (Flush(buffers.writer) != 0) {
                return Abandon(run, Stop::WriteFailure);
            }
            batch.outputOpen = true;
        } else {
            if (!CloseOutput(run)) {
                return Abandon(run, Stop::WriteFailure);
            }
            ForgetBatch();
        }
    }
    KVCLOSE(input);
    return JobResult::Done;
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
    written = KVCLOSE(batch.output) >= 0 && written;
    ForgetBatch();
    return written ? 0 : -1;
}

}  // namespace encoder
