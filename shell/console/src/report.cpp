// The report of a job, of a batch's output and of a set.
#include "console/report.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "codec/file_formats.h"
#include "console/console_seam.h"
#include "console/set_rules.h"
#include "decoder/decoder.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"

namespace console {
namespace {

using codec::Operation;

// Turns what a finished job left behind into report lines and counts. ReportJob picks the encode
// or the decode report; both read the global job state and job notes, look on disk for the
// outputs, and hand their lines to Say with a weight that the report level filters. It must
// therefore run before another job changes that state. The counts gather in the caller's SetTally,
// which ReportSummary puts into words. Outputs of a batch encode are counted by ReportBatchOutput,
// not by each job.
struct Written {
    std::string path;
    long long size = 0;  // -2 for a device or a FIFO, which tell none
};

// The size of the file `path`: -1 when it is not there, -2 when it is a
// device or a FIFO.
long long SizeOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return -1;
    }
    // Whatever is there but is no regular file gives -2, so callers can tell "there, size unknown"
    // from "not there". A symbolic link is followed to its target.
    return S_ISREG(status.st_mode) ? static_cast<long long>(status.st_size) : -2;
}

// A null name gives an empty text, and an absolute name stays as it is. The root gets no second
// slash: "/" and "a.uue" give "/a.uue", "/tmp" and "a.uue" give "/tmp/a.uue".
std::string Full(const char* name, const std::string& directory) {
    const std::string text = name != nullptr ? name : "";
    if (text.empty() || text[0] == '/' || directory.empty()) {
        return text;
    }
    return (directory == "/" ? directory : directory + "/") + text;
}

// The outputs the job made that are there now, in the order it made them.
std::vector<Written> OutputsThere() {
    std::vector<Written> outputs;
    for (const OutputNote& note : TheJobNotes().outputs) {
        const long long size = SizeOf(note.path);
        const bool seen = std::any_of(outputs.begin(), outputs.end(),
                                      [&](const Written& w) { return w.path == note.path; });
        // Only -1 drops an output, so a device stays in the list. A path noted twice is kept once,
        // at its first place, else it would be reported and counted double.
        if (size != -1 && !seen) {
            outputs.push_back({note.path, size});
        }
    }
    return outputs;
}

// ", 20000 bytes" (nothing for a device or a FIFO).
std::string Bytes(long long size) {
    if (size < 0) {
        return "";
    }
    return ", " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// The single-file style is the default and goes without saying, except in a verbose report.
bool ShowStyle(bool verbose) {
    return verbose || TheJob().fileFormat != codec::FORMAT_SINGLE_FILE;
}

// The remark behind a decoded output: its method, with --verbose its style
// and parts, and what its checksums say.
std::string DecodeRemark(bool last, bool verbose) {
    const JobState& job = TheJob();
    std::string remark = codec::MethodName(job.codeMethod);
    if (verbose && codec::FormatName(job.fileFormat)[0] != '\0') {
        remark += std::string(", ") + codec::FormatName(job.fileFormat);
    }
    if (verbose && job.partCount > 1) {
        remark += ", " + std::to_string(job.partCount) + " parts";
    }
    // The checksum verdict covers the whole job, so it stands behind the last output only. At
    // least one comparison must have been made, else "checksums match" would be said of an input
    // that has none.
    if (last && TheSettings().decodetestchecksum == 1 && decoder::CountChecksumsCompared() > 0) {
        remark +=
            decoder::ListChecksumErrors(nullptr) > 0 ? ", checksums differ" : ", checksums match";
    }
    return remark;
}

// Changes only the letters A to Z, whatever the locale; an empty text comes back empty.
std::string LowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// "Part 2 Size:\tExpected 10\tCalculated 9" as "Part 2 Size: expected 10,
// calculated 9".
std::string ChecksumLine(const std::string& text) {
    // Starting with one empty piece keeps back() and pieces[0] valid, even for an empty text.
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == '\t') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    std::string line = OneLine(pieces[0].c_str());
    for (size_t i = 1; i < pieces.size(); ++i) {
        // The first value follows the label behind a blank, since the label brings its own colon;
        // the later ones follow a comma.
        line += (i == 1 ? " " : ", ") + LowerFirst(OneLine(pieces[i].c_str()));
    }
    return line;
}

// "line 100", or in a joined input "b.uue line 12".
std::string LineName(long line, const std::vector<std::string>& joined,
                     const std::vector<long>& starts) {
    // Without a start for each file the line can't be assigned, so the number in the joined input
    // is given alone.
    if (joined.empty() || starts.size() != joined.size()) {
        return "line " + std::to_string(line);
    }
    size_t file = 0;
    while (file + 1 < starts.size() && starts[file + 1] <= line) {
        ++file;
    }
    return joined[file] + " line " + std::to_string(line - starts[file] + 1);
}

void ReportInvalidLines(const JobFacts& facts) {
    const JobNotes& notes = TheJobNotes();
    const char* method = codec::MethodName(TheJob().codeMethod);
    // The joined input is read again only when there are invalid lines to place in it.
    const std::vector<long> starts = facts.joined.empty() || notes.firstInvalidLines.empty()
                                         ? std::vector<long>{}
                                         : JoinedFileStarts(facts.joined, facts.joinedInput);
    for (const InvalidLineNote& note : notes.firstInvalidLines) {
        const char* fate = note.fate == LineFate::Skipped   ? "skipped"
                           : note.fate == LineFate::Decoded ? "decoded anyway"
                                                            : "decoded anyway, as are any after it";
        Say(Weight::Problem,
            LineName(note.line, facts.joined, starts) + ": invalid " + method + " line " + fate);
    }
    // The notes keep only the first invalid lines but count all of them: 25 counted and 10 kept
    // give "15 more invalid" and "25 in all".
    const int more = notes.invalidLines - static_cast<int>(notes.firstInvalidLines.size());
    if (more > 0) {
        Say(Weight::Problem, std::to_string(more) + " more invalid " + method +
                                 (more == 1 ? " line" : " lines") + " (" +
                                 std::to_string(notes.invalidLines) + " in all)");
    }
}

void ReportPartTable() {
    // The part count is capped at MAX_PARTS, so that no record beyond the table is asked for.
    // Parts count from 1.
    const int parts = std::min<int>(TheJob().partCount, MAX_PARTS);
    for (int k = 1; k <= parts; ++k) {
        const PartRecord& record = PartAt(k);
        // A record with part number 0 is passed over, so the table may have gaps.
        if (record.part == 0) {
            continue;
        }
        std::string line = "part " + std::to_string(k) + ": " + std::to_string(record.actualSize) +
                           " bytes, sum " + std::to_string(record.actualSum);
        if (record.expectedSize > 0 || record.expectedSum != 0) {
            line += " (expected " + std::to_string(record.expectedSize) + " bytes, sum " +
                    std::to_string(record.expectedSum) + ")";
        }
        Say(Weight::Detail, line);
    }
}

// The outputs the person chose not to replace. True when there were any.
bool ReportDeclined(SetTally& tally) {
    const JobNotes& notes = TheJobNotes();
    for (size_t i = 0; i < notes.declined.size(); ++i) {
        // A cancel belongs to the last refusal, so only that line says that the rest of the set is
        // left.
        const bool cancel = notes.setCancelled && i + 1 == notes.declined.size();
        Say(Weight::Problem, notes.declined[i] + " exists; not replaced" +
                                 (cancel ? " (Cancel: the rest of the set is left)" : ""));
    }
    // Counts the job once, however many of its outputs were refused.
    tally.skipped += notes.declined.empty() ? 0 : 1;
    return !notes.declined.empty();
}

void ReportEncode(const JobFacts& facts, SetTally& tally, bool verbose) {
    const JobState& job = TheJob();
    const char* method = codec::MethodName(job.codeMethod);
    // Only Done goes on to the outputs below; each other result is reported and tallied here and
    // returns.
    switch (facts.result) {
        case JobResult::Done:
            break;
        case JobResult::Declined:
            if (!ReportDeclined(tally)) {
                Say(Weight::Problem, "no output name chosen; nothing written");
            }
            return;
        case JobResult::Cancelled:
            Say(Weight::Problem, "encode cancelled; nothing written");
            ++tally.failed;
            return;
        case JobResult::Failed:
            Say(Weight::Problem, std::string("could not ") + method + " encode it");
            ++tally.failed;
            return;
        default:
            // Its messages said why.
            ++tally.failed;
            return;
    }
    std::string remark = method;
    if (ShowStyle(verbose)) {
        remark += std::string(", ") + codec::FormatName(job.fileFormat);
    }
    // In a batch the jobs share an output, so neither a size nor a count is given here.
    // ReportBatchOutput does both at the end.
    if (facts.inBatch) {
        Say(Weight::Info, "encoded into " + ShownName(Full(job.outputPath, facts.directory)) +
                              " (" + remark + ")");
        return;
    }
    const std::vector<Written> outputs = OutputsThere();
    if (outputs.empty()) {
        Say(Weight::Problem, "nothing written");
        return;
    }
    long long total = 0;
    for (const Written& w : outputs) {
        // One unknown size makes the total unknown for good: 100, -2 and 50 give -2, for which
        // Bytes prints nothing.
        total = w.size < 0 || total < 0 ? -2 : total + w.size;
    }
    if (outputs.size() == 1) {
        Say(Weight::Info,
            ShownName(outputs[0].path) + " written" + Bytes(total) + " (" + remark + ")");
    } else {
        // The first and last names stand for the whole range, which relies on OutputsThere keeping
        // the order in which the parts were made.
        Say(Weight::Info, ShownName(outputs.front().path) + " to " +
                              ShownName(outputs.back().path) + " written, " +
                              std::to_string(outputs.size()) + " parts" + Bytes(total) + " (" +
                              remark + ")");
        for (size_t i = 0; i < outputs.size(); ++i) {
            Say(Weight::Detail, "part " + std::to_string(i + 1) + ": " +
                                    ShownName(outputs[i].path) + Bytes(outputs[i].size));
        }
    }
    tally.written += static_cast<int>(outputs.size());
}

void ReportDecode(const JobFacts& facts, SetTally& tally, bool verbose) {
    const JobState& job = TheJob();
    const JobNotes& notes = TheJobNotes();
    // Outputs are reported before the result is looked at, because a failed or cancelled decode
    // may have left files as well.
    const std::vector<Written> outputs = OutputsThere();
    for (size_t i = 0; i < outputs.size(); ++i) {
        const bool isLast = i + 1 == outputs.size();
        Say(Weight::Info, ShownName(outputs[i].path) + " written" + Bytes(outputs[i].size) + " (" +
                              DecodeRemark(isLast, verbose) + ")");
    }
    tally.written += static_cast<int>(outputs.size());
    ReportInvalidLines(facts);
    if (facts.result == JobResult::Done) {
        // Said only when no invalid line was reported. The test for outputs also guards back(),
        // which needs one.
        if (job.apparently && notes.invalidLines == 0 && !outputs.empty()) {
            Say(Weight::Problem, "the end line is missing: " + ShownName(outputs.back().path) +
                                     " may be incomplete");
        }
        if (ChecksumsDisagree(Operation::Decode)) {
            std::vector<std::string> lines;
            // DecodeRemark passes null and uses only the count; here the same call fills the list
            // with the lines to show.
            decoder::ListChecksumErrors(&lines);
            for (const std::string& line : lines) {
                Say(Weight::Problem, "checksum error: " + ChecksumLine(line));
            }
        }
    }
    if (verbose) {
        ReportPartTable();
    }
    // Runs for every result, since it also tallies the refusals. Its answer keeps "nothing
    // written" from being said on top of them.
    const bool declined = ReportDeclined(tally);
    switch (facts.result) {
        case JobResult::Done:
            if (outputs.empty() && !declined) {
                Say(Weight::Problem, "nothing written");
            }
            return;
        case JobResult::Declined:
            if (!declined) {
                Say(Weight::Problem, "no output name chosen; nothing written");
            }
            return;
        case JobResult::Cancelled:
            Say(Weight::Problem, "decode cancelled");
            ++tally.failed;
            return;
        // Neither a failure nor a line of its own: the job is to be encoded instead, so nothing is
        // tallied.
        case JobResult::EncodeInstead:
            return;
        default:
            ++tally.failed;
            // When the retry question has shown the reason, only the tally is left to do. Missing
            // encoded data goes before any other failure text.
            if (notes.noEncodedData && !TheConsole().reasonShown) {
                Say(Weight::Problem, "no encoded data");
            } else if (!notes.failure.empty() && !TheConsole().reasonShown) {
                Say(Weight::Problem, ReportedMessage(notes.failure.c_str(), 0));
            }
            return;
    }
}

}  // namespace

// Gives for each file the number of its first line in the joined input. The list is empty when a
// file or the joined input can't be read, and LineName then falls back to plain numbers.
std::vector<long> JoinedFileStarts(const std::vector<std::string>& names,
                                   const std::string& joined) {
    // The decoder reads the joined input one line at a time into buffers of
    // this size (a longer line is read, and counted, in pieces), and numbers
    // every piece it reads: read it so, and note where each file's bytes
    // begin.
    constexpr int16_t LINE_BUFFER = 255;
    constexpr int16_t TEXT_LINES = KV_FTYPE_TEXT | KV_CR_ENDS_LINE;
    std::vector<long long> offsets;
    long long offset = 0;
    for (const std::string& name : names) {
        struct stat status {};
        if (::stat(name.c_str(), &status) != 0) {
            return {};
        }
        offsets.push_back(offset);
        // One line end is counted behind each file: with a two-byte line end, files of 100 and 50
        // bytes start at offsets 0 and 102.
        offset += static_cast<long long>(status.st_size) + EndOfLineLength();
    }
    const int16_t handle = KVLOPEN(joined.c_str(), OF_READ, TEXT_LINES);
    if (handle < 0) {
        return {};
    }
    std::vector<long> starts;
    char buffer[LINE_BUFFER];
    long line = 0;
    int16_t count = 0;
    // Zero is the end and a negative count an error; the last count is tested again at the return.
    while ((count = KVGETS(handle, buffer, LINE_BUFFER)) > 0) {
        ++line;
        // The piece read is the last bytes taken; LFs dropped behind a CR
        // came before it.
        const long long begins = static_cast<long long>(KVTELL(handle)) - count;
        // A loop, since one piece may pass the offsets of several files. These then share a
        // number, and LineName takes the last of them.
        while (starts.size() < offsets.size() && offsets[starts.size()] <= begins) {
            starts.push_back(line);
        }
    }
    KVCLOSE(handle);
    // Files whose offset was never reached get the line behind the end, so the list stays as long
    // as the names, as LineName demands.
    while (starts.size() < offsets.size()) {
        starts.push_back(line + 1);
    }
    // After a read error the later starts would be wrong, so the whole list is dropped.
    return count < 0 ? std::vector<long>{} : starts;
}

void ReportJob(const JobFacts& facts, SetTally& tally) {
    const bool verbose = TheConsole().level == ReportLevel::Verbose;
    if (facts.operation == Operation::Encode) {
        ReportEncode(facts, tally, verbose);
    } else {
        ReportDecode(facts, tally, verbose);
    }
}

void ReportBatchOutput(const std::string& path, int files, SetTally& tally) {
    const long long size = SizeOf(path);
    if (size < 0) {
        return;
    }
    Say(Weight::Info, ShownName(path) + " written" + Bytes(size) + " (" + std::to_string(files) +
                          (files == 1 ? " file)" : " files)"));
    // The batch made one output, however many files went into it: five files add 1 here.
    ++tally.written;
}

void ReportSummary(const SetTally& tally) {
    // The written count is given even when it is 0, the others only when they are not: "3 written,
    // 1 failed".
    std::string line = std::to_string(tally.written) + " written";
    if (tally.failed > 0) {
        line += ", " + std::to_string(tally.failed) + " failed";
    }
    if (tally.skipped > 0) {
        line += ", " + std::to_string(tally.skipped) + " not replaced";
    }
    if (tally.left > 0) {
        line += ", " + std::to_string(tally.left) + " left";
    }
    // The weight is Info, so a quiet run ends without a summary.
    Say(Weight::Info, line);
}

}  // namespace console
