// Classification of the lines met among the data of a part.
#include "data_end.h"

#include <cstddef>
#include <iterator>

#include "codec/file_formats.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "line_decoding.h"
#include "part_numbers.h"
#include "text_scan.h"
#include "yenc_reader.h"

namespace decoder {
namespace {

using codec::CodeMethod;

struct Trailer {
    int16_t part = 0;
    int16_t total = 0;
};

// "end" or "*end", then CR, LF, a blank, or nothing: an end line that is the
// input's last line has no line end, and no sound data line reads "end".
bool IsEndLine(const char* line) {
    const char* rest = nullptr;
    if (StartsWith(line, "end")) {
        rest = line + 3;
    } else if (StartsWith(line, "*end")) {
        rest = line + 4;
    } else {
        return false;
    }
    return IsLineEnd(*rest) || IsBlank(*rest);
}

// A line that opens another file: a begin line as the header rules take
// it, "begin-base64", "=ybegin", or the BinHex notice.
bool OpensAnotherFile(const char* line) {
    if (StartsWith(line, "begin")) {
        const char* p = line + 5;
        if (StartsWith(p, "-base64")) {
            p += 7;
        }
        if (!IsBlank(*p)) {
            return false;
        }
        const char* digits = p = SkipBlanks(p);
        while (IsDigit(*p)) {
            ++p;
        }
        return p > digits;
    }
    return (StartsWith(line, "*begin") && IsBlank(line[6])) || StartsWith(line, "=ybegin ") ||
           StartsWithNoCase(line, "(This file must be converted");
}

// Takes what the "=yend" line of part `part` announces into the yEnc
// table; a header that did not say how many parts there are learns it from
// the part that reaches the file's size. True for a single file.
bool TakeYEncEnd(const DecodeContext& context, const YEncKeywords& words, int part, int format) {
    YEncTable& table = TheYEncTable();
    const bool single = format == codec::FORMAT_SINGLE_FILE;
    YEncPart& record = YEncPartAt(single ? 1 : part);
    if (words.hasSize) {
        record.sizeGiven = true;
        record.expectedSize = words.size;
    }
    // A single file's CRC is its one part's.
    if (words.hasPartCrc || (single && words.hasCrc)) {
        record.crcGiven = true;
        record.expectedCrc = words.hasPartCrc ? words.partCrc : words.crc;
    }
    if (!single && words.hasCrc) {
        table.fileCrcGiven = true;
        table.fileCrcExpected = words.crc;
    }
    // A header that says no total learns it from the part that holds the
    // file's end: the one that reaches its size, or a part that is the
    // whole file (no "=ypart" line).
    JobState& job = TheJob();
    const bool reachesEnd =
        record.placed ? context.fileSizeExpected > 0 && record.end == context.fileSizeExpected
                      : !words.hasPart;
    if (!single && job.partCount == 0 && reachesEnd) {
        job.partCount = static_cast<int16_t>(part);
    }
    return single;
}

// A zero-length UU line: one space and its line end.
bool IsZeroLengthUuLine(const char* line) {
    return line[0] == ' ' && (line[1] == '\r' || line[1] == '\n');
}

// "--" ends a part of Alt.binaries 1 and 3 ("-- " is the signature line),
// unless the line is data.
bool IsDashTrailer(const char* line) {
    if (!StartsWith(line, "--")) {
        return false;
    }
    const CodeMethod method = JobMethod();
    if (method == CodeMethod::Auto) {
        return !IsSoundDataLine(line, CodeMethod::UU) && !IsSoundDataLine(line, CodeMethod::XX);
    }
    return !IsSoundDataLine(line, method);
}

// "END" and "cut here" anywhere.
bool IsEndCutHere(const char* line) {
    return StartsWith(line, "END") && ContainsCutHere(line);
}

// "-------- End of part 2 of 5 --------".
bool IsSimTelTrailer(const char* line, Trailer& trailer) {
    if (!StartsWith(line, "--------")) {
        return false;
    }
    const char* word = SkipBlanks(SkipWord(line));
    return StartsWithNoCase(word, "End of part") &&
           ParsePartOf(word + 7, trailer.part, trailer.total) != PART_TEXT_NONE;
}

// "END-------------- x.zip ------------ part 2/5 ---".
bool IsSharTrailer(const char* line, Trailer& trailer) {
    if (!StartsWith(line, "END--")) {
        return false;
    }
    const char* word = SkipBlanks(SkipWord(line));
    word = SkipBlanks(SkipWord(word));
    return StartsWith(word, "----------") &&
           ParsePartOf(SkipBlanks(SkipWord(word)), trailer.part, trailer.total) != PART_TEXT_NONE;
}

// "section 2/5   file x.zip   [ Tressil v2.3 ]".
bool IsTressilTrailer(const char* line, Trailer& trailer) {
    return StartsWithNoCase(line, "section") &&
           ParsePartOf(SkipBlanks(line + 7), trailer.part, trailer.total) != PART_TEXT_NONE;
}

// "-----", then "cut here".
bool IsAolTrailer(const char* line) {
    return StartsWith(line, "-----") && ContainsCutHere(line + 5);
}

// "END", then both "--" and "cut here".
bool IsGeneralTrailer(const char* line) {
    return StartsWith(line, "END") && FindText(line + 3, "--") != nullptr &&
           ContainsCutHere(line + 3);
}

enum class FormatTrailer { None, Found, Data, EndOfData };

using codec::TrailerKind;

FormatTrailer NoTrailer(const char*, Trailer&) {
    return FormatTrailer::None;
}

// A MIME boundary line.
FormatTrailer MatchMimeBoundary(const char* line, Trailer& trailer) {
    // "--boundary", or the "====" that ends the data of "begin-base64". The
    // text of a quoted-printable part may hold "--" lines of its own: only
    // its boundary ends it.
    const DecodeContext& context = TheDecodeContext();
    const bool boundary =
        StartsWith(line, "--") && (!context.quotedPrintable || context.mimeBoundary[0] == '\0' ||
                                   StartsWith(line + 2, context.mimeBoundary));
    if (JobMethod() == CodeMethod::MIME &&
        (boundary ||
         (!context.quotedPrintable && StartsWith(line, "====") && LineTextLength(line) == 4))) {
        trailer = {1, 1};
        return FormatTrailer::EndOfData;
    }
    return FormatTrailer::None;
}

FormatTrailer MatchEndCutHere(const char* line, Trailer&) {
    return IsEndCutHere(line) ? FormatTrailer::Found : FormatTrailer::None;
}

// A test that reads the part numbers from the line.
template <bool (*Test)(const char*, Trailer&)>
FormatTrailer MatchNumbered(const char* line, Trailer& trailer) {
    Trailer read;
    if (Test(line, read)) {
        trailer = read;
        return FormatTrailer::Found;
    }
    return FormatTrailer::None;
}

FormatTrailer MatchSignatureOrEndCutHere(const char* line, Trailer&) {
    return IsDashTrailer(line) || IsEndCutHere(line) ? FormatTrailer::Found : FormatTrailer::None;
}

FormatTrailer MatchDashesCutHere(const char* line, Trailer&) {
    return IsAolTrailer(line) ? FormatTrailer::Found : FormatTrailer::None;
}

// "------ end of x.zip part 2/5"; any other line of six dashes is data.
FormatTrailer MatchDashesEndOf(const char* line, Trailer& trailer) {
    if (!StartsWith(line, "------")) {
        return FormatTrailer::None;
    }
    const char* word = SkipBlanks(SkipWord(line));
    if (!StartsWith(word, "end of")) {
        return FormatTrailer::Data;
    }
    const char* rest = SkipBlanks(SkipWord(SkipBlanks(word + 6)));
    const char* partWord = FindText(rest, "part");
    Trailer read;
    if (partWord != nullptr && ParsePartOf(partWord, read.part, read.total) != PART_TEXT_NONE) {
        trailer = read;
        return FormatTrailer::Found;
    }
    return FormatTrailer::None;
}

// A line of uuenview's banner: the part that holds it is over.
FormatTrailer MatchBanner(const char* line, Trailer&) {
    return StartsWith(line, "_=_") ? FormatTrailer::Found : FormatTrailer::None;
}

using TrailerTest = FormatTrailer (*)(const char*, Trailer&);

// The test of each kind, in the order of codec::TrailerKind. `trailer` is
// filled by the kinds whose trailers carry part numbers.
constexpr TrailerTest TRAILER_TESTS[] = {
    NoTrailer,                        // None
    MatchMimeBoundary,                // MimeBoundary
    MatchEndCutHere,                  // EndCutHere
    MatchNumbered<IsSimTelTrailer>,   // EndOfPart
    MatchSignatureOrEndCutHere,       // SignatureOrEndCutHere
    MatchNumbered<IsSharTrailer>,     // ScriptPart
    MatchNumbered<IsTressilTrailer>,  // SectionLine
    MatchDashesCutHere,               // DashesCutHere
    MatchDashesEndOf,                 // DashesEndOf
    MatchBanner,                      // Banner
};
static_assert(std::size(TRAILER_TESTS) == static_cast<size_t>(TrailerKind::Banner) + 1,
              "one test for every trailer kind");

// The trailer of the job's own format.
FormatTrailer MatchFormatTrailer(const char* line, Trailer& trailer) {
    const TrailerKind kind = codec::FormatRow(TheJob().fileFormat).reading.trailer;
    return TRAILER_TESTS[static_cast<size_t>(kind)](line, trailer);
}

EndKind Report(EndKind kind, Trailer trailer, int16_t& trailerPart, int16_t& trailerTotal) {
    trailerPart = trailer.part;
    trailerTotal = trailer.total;
    return kind;
}

}  // namespace

EndKind CheckDataEnd(DecodeContext& context, LineBuffer& line, int16_t part, int16_t& trailerPart,
                     int16_t& trailerTotal, int16_t input) {
    line[LINE_BUFFER_SIZE - 1] = '\0';
    if (!MayEndData(line[0])) {
        return DATA_LINE;
    }
    JobState& job = TheJob();
    const int format = job.fileFormat;
    const codec::StyleReading& style = codec::FormatRow(format).reading;
    const bool sumsThenTrailer = style.dataEnd == codec::DataEnd::SumsThenTrailer;
    const CodeMethod method = JobMethod();

    // yEnc data end at their "=yend" line; its reader has already passed
    // everything else up to it.
    if (method == CodeMethod::YEnc) {
        YEncKeywords words;
        if (ReadYEncKeywords(line, "=yend", words)) {
            if (TakeYEncEnd(context, words, part, format)) {
                return Report(END_OF_DATA, {1, 1}, trailerPart, trailerTotal);
            }
            if (sumsThenTrailer) {
                SkipBlankLines(context, input, line);
            }
            return Report(END_OF_DATA, {part, job.partCount}, trailerPart, trailerTotal);
        }
        if (format == codec::FORMAT_SINGLE_FILE && OpensAnotherFile(line)) {
            return Report(NEW_FILE, {1, 1}, trailerPart, trailerTotal);
        }
    }

    // 1. The end line.
    if (method != CodeMethod::YEnc && IsEndLine(line)) {
        StepSectionLine(CurrentPart(), line);
        if (format == codec::FORMAT_SINGLE_FILE) {
            return Report(END_OF_DATA, {1, 1}, trailerPart, trailerTotal);
        }
        if (sumsThenTrailer) {
            SkipBlankLines(context, input, line);
        } else if (!style.headerHasTotal) {
            // The header carries no total: the part with the end line is the
            // last one.
            job.partCount = part;
        }
        return Report(END_OF_DATA, {part, job.partCount}, trailerPart, trailerTotal);
    }

    // A file that lost its end line, followed by the next one.
    if (format == codec::FORMAT_SINGLE_FILE && OpensAnotherFile(line) &&
        !((method == CodeMethod::UU || method == CodeMethod::XX) &&
          IsSoundDataLine(line, method))) {
        return Report(NEW_FILE, {1, 1}, trailerPart, trailerTotal);
    }

    // 2. A blank line.
    if (method != CodeMethod::YEnc && IsBlankLine(line)) {
        switch (method) {
            case CodeMethod::UU:
                if (IsZeroLengthUuLine(line)) {
                    return DATA_LINE;
                }
                if (!sumsThenTrailer) {
                    return Report(BLANK_LINE, {part, job.partCount}, trailerPart, trailerTotal);
                }
                SkipBlankLines(context, input, line);
                break;
            case CodeMethod::XX:
                return Report(BLANK_LINE, {part, job.partCount}, trailerPart, trailerTotal);
            case CodeMethod::MIME:
                // Quoted-printable text has blank lines of its own.
                if (context.quotedPrintable) {
                    return DATA_LINE;
                }
                // A blank line ends a MIME body, or the base64 of one part of
                // several.
                if (codec::FormatRow(format).multiPart) {
                    return Report(END_OF_DATA, {part, job.partCount}, trailerPart, trailerTotal);
                }
                return Report(END_OF_DATA, {1, 1}, trailerPart, trailerTotal);
            case CodeMethod::BinHex:
                SkipBlankLines(context, input, line);
                break;
            default:
                break;
        }
    }

    // 3. A checksum line.
    if (StartsWith(line, "sum -r/size")) {
        return Report(SUM_LINE, {part, job.partCount}, trailerPart, trailerTotal);
    }

    // 4. The format's own trailer.
    Trailer trailer{part, job.partCount};
    switch (MatchFormatTrailer(line, trailer)) {
        case FormatTrailer::Found:
            return Report(TRAILER_LINE, trailer, trailerPart, trailerTotal);
        case FormatTrailer::EndOfData:
            return Report(END_OF_DATA, trailer, trailerPart, trailerTotal);
        case FormatTrailer::Data:
            return DATA_LINE;
        case FormatTrailer::None:
            break;
    }

    // 5. The general trailer.
    if (IsGeneralTrailer(line)) {
        return Report(TRAILER_LINE, {part, job.partCount}, trailerPart, trailerTotal);
    }
    return DATA_LINE;
}

}  // namespace decoder
