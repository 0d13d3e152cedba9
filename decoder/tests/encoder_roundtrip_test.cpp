// Every line the encoder writes is recognised as what it is: the header of
// each part with its numbers and name, the separator, the begin line, every
// data line (decoding back to the input), the end line, both checksum lines
// with the sums the decoder counted, the trailer with its numbers, and
// nothing after the trailer taken for a header. Each encodable format, UU and
// XX, one part and several, CR LF and LF, with and without checksum lines;
// MIME and BinHex under Single File.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "data_end.h"
#include "decoder_test_support.h"
#include "encoder/encoder.h"
#include "headers.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "names.h"
#include "platform/files.h"
#include "testsupport/files.h"
#include "text_scan.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::DecoderTest;
using decoder_test::INPUT_MODE;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

constexpr char INPUT_NAME[] = "DATA.BIN";

struct EncodeSetup {
    int format;
    CodeMethod method;
    bool crlf;
    bool checksum;
    size_t inputSize;
    // Goes into encodeoutputsize. The setups use 60000 where one part is wanted and 4500 to split
    // the output.
    int32_t limit;
};

std::string Describe(const EncodeSetup& s) {
    return std::string(codec::FormatName(s.format)) + " " + codec::MethodName(s.method) +
           (s.crlf ? " CRLF" : " LF") + (s.checksum ? " sums" : "") + " " +
           std::to_string(s.inputSize) + " bytes";
}

void PrintTo(const EncodeSetup& s, std::ostream* out) {
    *out << Describe(s);
}

// The names of the files in `path` but the input, sorted.
std::vector<std::string> FilesIn(const std::string& path) {
    std::vector<std::string> names = testsupport::ListDirectory(path);
    // The encoder writes its parts beside the input, so counting the input too would make the
    // number of files one higher than the number of parts.
    std::erase(names, INPUT_NAME);
    return names;
}

// Encodes `input` as DATA.BIN in the current directory with the setup.
void Encode(const EncodeSetup& s, const std::string& input) {
    // The resets come first because they would wipe the settings and job fields filled in below.
    ResetSettings();
    ResetJobState();
    QueueClear();
    ClearPartTable();
    Settings& settings = TheSettings();
    settings.usedefaultnames = 1;
    settings.overwriteexisting = 1;
    settings.encodetype = static_cast<int16_t>(s.format);
    // The setting holds the number of a method button, not the enum value, so the offset has to be
    // added.
    settings.encodemethod = static_cast<int16_t>(static_cast<int>(s.method) + METHOD_BUTTON_OFFSET);
    settings.encodecrlf = s.crlf ? EOL_CRLF : EOL_LF;
    settings.encodechecksum = s.checksum ? 1 : 0;
    settings.encodeoutputsize = s.limit;
    TheJob().operation = codec::Operation::Encode;
    // A bare name, so the caller must have made the scratch directory the current one before this
    // runs.
    WriteFile(INPUT_NAME, input);
    const int16_t handle = KVLOPEN(INPUT_NAME, OF_READ, 0);
    ASSERT_GE(handle, 0);
    SetText(TheJob().inputPath, INPUT_NAME);
    // A failing ASSERT returns from this function only; the caller has to ask HasFatalFailure
    // before it goes on.
    ASSERT_EQ(encoder::EncodeJob(nullptr, handle, 0), JobResult::Done) << Describe(s);
}

// Tells Walk whether to wait for a separator after the header or to expect data at once. A format
// wrongly left out here would have its separator parsed as the begin line of part 1, and one
// wrongly added would never get to its data.
bool HasSeparator(int format) {
    switch (format) {
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
        case 14:
        case 17:
            return true;
        default:
            return false;
    }
}

// Only these trailers are checked for the total; for the other formats with a trailer just the
// part number is compared.
bool HasNumberedTrailer(int format) {
    return format == codec::FORMAT_SIMTEL || format == codec::FORMAT_SHAR ||
           format == codec::FORMAT_TRESSIL;
}

// The formats whose last lines (a blank line or two) are their trailer.
bool HasTrailerLine(int format) {
    return format != codec::FORMAT_SINGLE_FILE && format != codec::FORMAT_BITFTP &&
           format != codec::FORMAT_QXZ;
}

// The name a header of the format carries for DATA.BIN.
std::string HeaderName(int format) {
    // DATA.BIN does not survive whole in every style: two formats carry it without the extension,
    // one carries no name and one drags a comma along.
    switch (format) {
        case codec::FORMAT_COMP_BINARIES:
        case codec::FORMAT_ALT_BINARIES_4:
            return "DATA";
        case codec::FORMAT_SIMTEL:
            return UNKNOWN_NAME;
        case codec::FORMAT_BITFTP:
            return "DATA.BIN,";  // the name runs to white space
        default:
            return INPUT_NAME;
    }
}

// What one walk gathers from one output file. `part` stays 0 until a header is accepted, which Run
// reports as a failure, and `bytes` stays empty for BinHex, whose stream is not decoded here. The
// test compares the flags with what the setup should have produced.
struct PartSeen {
    int part = 0;
    std::string bytes;
    bool endLine = false;
    bool sectionLine = false;
    bool entireLine = false;
    bool trailer = false;
};

// A walk moves only forward through these. UU and XX go from Header to Separator or StartOfData,
// except under Single File, where the begin line is itself the header and Data follows directly.
// MIME goes to StartOfData, BinHex straight to After.
enum class Phase { Header, Separator, StartOfData, Data, After };

// Walks one output file line by line as the decoder meets its lines, and
// checks what each recogniser makes of each line.
class Walk {
  public:
    Walk(DecodeContext& context, const EncodeSetup& setup, int parts)
        : context_(context), s_(setup), parts_(parts) {}

    PartSeen Run(const std::string& file) {
        const int16_t input = KVLOPEN(file.c_str(), OF_READ, INPUT_MODE);
        EXPECT_GE(input, 0) << file;
        LineBuffer line;
        // An ASSERT in a handler leaves only that handler, so the loop has to notice the failure
        // itself and stop reading.
        while (!::testing::Test::HasFatalFailure()) {
            const int16_t count = KVGETS(input, line, LINE_BUFFER_SIZE);
            if (count <= 0) {
                break;
            }
            // Counts the lines delivered to this loop. Lines that a recogniser reads ahead through
            // the same handle are not included, so the number in a failure text can be lower than
            // the real position in the file.
            ++lineNumber_;
            Handle(line, input);
        }
        KVCLOSE(input);
        EXPECT_NE(seen_.part, 0) << file << ": no header";
        return seen_;
    }

  private:
    std::string Where() const { return Describe(s_) + ", line " + std::to_string(lineNumber_); }

    void Handle(LineBuffer& line, int16_t input) {
        switch (phase_) {
            case Phase::Header:
                return Header(line, input);
            case Phase::Separator:
                if (IsSeparator(context_, line, input)) {
                    phase_ = Phase::StartOfData;
                } else {
                    // Text between header and separator must not pass for data, or the start of
                    // the data could be placed too early.
                    EXPECT_FALSE(IsSoundDataLine(line, s_.method)) << Where() << ": " << line;
                }
                return;
            case Phase::StartOfData:
                return StartOfData(line, input);
            case Phase::Data:
                return Data(line, input);
            case Phase::After:
                return After(line, input);
        }
    }

    void Header(LineBuffer& line, int16_t input) {
        // Cleared before every line, so that the header has to be recognised from its own text and
        // not from a format already in force.
        TheJob().fileFormat = 0;
        TheJob().partCount = 0;
        // Taken before the call because detection can change the current part.
        const int16_t before = static_cast<int16_t>(CurrentPartNumber());
        NameBuffer name;
        int16_t part = 0;
        int16_t total = 0;
        const int format = DetectHeader(context_, line, input, part, total, name);
        if (format == 0) {
            return;
        }
        // Covers BinHex as well: both are announced by header text that DetectHeader reports as
        // Single File.
        const bool mime = s_.method == CodeMethod::MIME || s_.method == CodeMethod::BinHex;
        ASSERT_EQ(format, mime ? codec::FORMAT_SINGLE_FILE : s_.format) << Where() << ": " << line;
        seen_.part = part;
        EXPECT_GE(part, 1);
        EXPECT_LE(part, parts_);
        // These two headers name no total and fall back on the job's partCount, which was just set
        // to 0.
        const bool noTotal = format == codec::FORMAT_COMP_BINARIES || format == codec::FORMAT_QXZ;
        EXPECT_EQ(total, noTotal ? 0 : parts_) << Where();
        if (s_.method == CodeMethod::BinHex) {
            EXPECT_EQ(TheJob().codeMethod, CodeMethod::BinHex);
            phase_ = Phase::After;  // the stream itself is not read line by line
            return;
        }
        if (s_.method == CodeMethod::MIME) {
            EXPECT_EQ(TheJob().codeMethod, CodeMethod::MIME);
            EXPECT_STREQ(name, INPUT_NAME);
            phase_ = Phase::StartOfData;
            return;
        }
        // Detection ran with both fields at 0. They are filled in now so that the calls for the
        // following lines work with the format and count found, as within a running job.
        TheJob().fileFormat = static_cast<int16_t>(format);
        TheJob().partCount = noTotal ? 0 : parts_;
        if (format == codec::FORMAT_SINGLE_FILE) {
            // The begin line was the header; it was stepped into record 1.
            EXPECT_EQ(before, 1);
            EXPECT_STREQ(name, INPUT_NAME);
            phase_ = Phase::Data;
            return;
        }
        EXPECT_EQ(std::string(name), HeaderName(format)) << Where();
        // Data lines are summed into the current part's record, and SumLine compares that same
        // record with the section line, so the part must be selected before the first data line.
        SetCurrentPart(part);
        phase_ = HasSeparator(format) ? Phase::Separator : Phase::StartOfData;
    }

    void StartOfData(LineBuffer& line, int16_t input) {
        if (IsBlankLine(line)) {
            return;
        }
        phase_ = Phase::Data;
        // Only part 1 of a UU or XX file opens with a begin line. Later parts and MIME bodies
        // start with data at once.
        if (seen_.part == 1 && s_.method != CodeMethod::MIME) {
            NameBuffer name;
            EXPECT_TRUE(ParseBeginLine(context_, line, name)) << Where() << ": " << line;
            EXPECT_STREQ(name, INPUT_NAME);
            return;
        }
        // This line is already the first data line; without handing it on, its bytes would be
        // missing from the result.
        Data(line, input);
    }

    void Data(LineBuffer& line, int16_t input) {
        // CheckDataEnd may read further lines into the buffer, so the line as it was delivered is
        // kept for the checks and messages.
        const std::string original = line;
        int16_t trailerPart = 0;
        int16_t trailerTotal = 0;
        const EndKind kind = CheckDataEnd(context_, line, static_cast<int16_t>(seen_.part),
                                          trailerPart, trailerTotal, input);
        if (kind == DATA_LINE) {
            // The test sets Auto before each file, so the first data line of every UU or XX part
            // has to settle the method by itself. For MIME the header has already chosen it.
            if (TheJob().codeMethod == CodeMethod::Auto) {
                EXPECT_TRUE(DetectLineMethod(line)) << Where() << ": " << line;
                EXPECT_EQ(TheJob().codeMethod, s_.method) << Where();
            }
            uint8_t out[DECODED_LINE_MAX];
            const int n = DecodeTextLine(context_, line, out, CurrentPart(), false);
            // Stops on a negative count, which the cast below would turn into a huge length.
            ASSERT_GE(n, 0) << Where() << ": " << line << " " << context_.errorText;
            seen_.bytes.append(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
            return;
        }
        // The first line that is not data ends this phase for good. If a later line is still taken
        // for data, Classified reports it as a failure.
        phase_ = Phase::After;
        Classified(original, line, kind, trailerPart, trailerTotal, input);
    }

    void After(LineBuffer& line, int16_t input) {
        // Once the trailer has been seen, or the method has none, the remaining lines are only
        // offered to DetectHeader. Before that, a line may still be a checksum, a blank or the
        // trailer, and goes through CheckDataEnd.
        if (s_.method == CodeMethod::BinHex || s_.method == CodeMethod::MIME || seen_.trailer) {
            // Behind the data the decoder looks for the next header: none here.
            if (s_.method == CodeMethod::BinHex && line[0] == ':') {
                return;  // the BinHex stream is not read line by line
            }
            NameBuffer name;
            int16_t part = 0;
            int16_t total = 0;
            TheJob().fileFormat = 0;
            EXPECT_EQ(DetectHeader(context_, line, input, part, total, name), 0)
                << Where() << ": " << line;
            return;
        }
        const std::string original = line;
        int16_t trailerPart = 0;
        int16_t trailerTotal = 0;
        const EndKind kind = CheckDataEnd(context_, line, static_cast<int16_t>(seen_.part),
                                          trailerPart, trailerTotal, input);
        Classified(original, line, kind, trailerPart, trailerTotal, input);
    }

    // `original` is the line as read; `line` what CheckDataEnd left in the
    // buffer (Tressil v2.3 reads on over blank lines).
    void Classified(const std::string& original, LineBuffer& line, EndKind kind,
                    int16_t trailerPart, int16_t trailerTotal, int16_t input) {
        const int format = s_.format;
        if (s_.method == CodeMethod::MIME) {
            // A blank line ends the data of a MIME body.
            EXPECT_EQ(kind, END_OF_DATA) << Where();
            EXPECT_TRUE(IsBlankLine(original.c_str()));
            return;
        }
        switch (kind) {
            // The end line may appear only in the last part. Under Single File it comes with
            // numbers 1 and 1; elsewhere with the part and total in force, so part 3 of 3 gives 3
            // and 3.
            case END_OF_DATA:
                EXPECT_TRUE(StartsWith(original.c_str(), "end")) << Where() << ": " << original;
                EXPECT_EQ(seen_.part, parts_) << Where() << ": end line in part " << seen_.part;
                EXPECT_EQ(trailerPart, format == codec::FORMAT_SINGLE_FILE ? 1 : seen_.part);
                EXPECT_EQ(trailerTotal, format == codec::FORMAT_SINGLE_FILE ? 1 : parts_);
                seen_.endLine = true;
                // Here CheckDataEnd has read past the blank lines and may have left the next line
                // of text in the buffer. Run will not deliver that line again, so it is handled
                // now; an empty buffer means nothing was left.
                if (format == codec::FORMAT_TRESSIL && line[0] != '\0') {
                    After(line, input);  // the line behind the blank lines
                }
                return;
            case SUM_LINE:
                EXPECT_TRUE(StartsWith(line, "sum -r/size")) << Where() << ": " << line;
                SumLine(line);
                return;
            case BLANK_LINE:
                EXPECT_TRUE(IsBlankLine(original.c_str())) << Where() << ": " << original;
                return;
            case TRAILER_LINE:
                EXPECT_TRUE(HasTrailerLine(format)) << Where() << ": " << original;
                // The part number must match the header's for every format, while the total is
                // compared only where the trailer states one.
                EXPECT_EQ(trailerPart, seen_.part) << Where();
                if (HasNumberedTrailer(format)) {
                    EXPECT_EQ(trailerTotal, parts_) << Where();
                }
                seen_.trailer = true;
                return;
            // Data calls this function only for other kinds, so this case can come only from
            // After.
            case DATA_LINE:
                ADD_FAILURE() << Where() << ": data behind the data: " << original;
                return;
            case NEW_FILE:
                ADD_FAILURE() << Where() << ": another file behind the data: " << original;
                return;
        }
    }

    // Compares the sums the encoder wrote with those counted while this walk decoded the lines.
    // The wording behind the numbers tells which total is meant: the section, held in the current
    // part's record, or the entire input, held in the context.
    void SumLine(const char* line) {
        uint16_t sum = 0;
        int32_t size = 0;
        bool found = false;
        // "sum -r/size" is 11 characters long, so the first number is looked for right behind it.
        const char* p = ReadNumber(line + 11, sum, found);
        EXPECT_TRUE(found);
        // Steps over the single character that ended the first number.
        p = ReadNumber(p + 1, size, found);
        EXPECT_TRUE(found);
        p = SkipBlanks(p);
        if (StartsWith(p, "section")) {
            EXPECT_EQ(sum, CurrentPart().actualSum) << Where() << ": " << line;
            EXPECT_EQ(size, CurrentPart().actualSize) << Where() << ": " << line;
            seen_.sectionLine = true;
        } else {
            EXPECT_TRUE(StartsWith(p, "entire input file")) << line;
            // The context's sum runs on from file to file, so it covers the whole input only if
            // every other part was walked before the one with this line.
            EXPECT_EQ(sum, context_.fileSumActual) << Where();
            EXPECT_EQ(size, static_cast<int32_t>(s_.inputSize)) << Where();
            seen_.entireLine = true;
        }
    }

    // A reference, so the file sum outlives this walk, while phase, line number and findings start
    // anew with each file.
    DecodeContext& context_;
    EncodeSetup s_;
    int parts_;
    Phase phase_ = Phase::Header;
    int lineNumber_ = 0;
    PartSeen seen_;
};

class EncoderRoundTrip : public DecoderTest, public ::testing::WithParamInterface<EncodeSetup> {};

TEST_P(EncoderRoundTrip, EveryLineIsRecognised) {
    // Encode gets the setup as asked; the checks use the copy, adjusted to what is really written.
    const EncodeSetup& asked = GetParam();
    EncodeSetup s = asked;
    // A shell archive is written in LF and UU whatever the settings say.
    if (s.format == codec::FORMAT_SHAR) {
        s.crlf = false;
        s.method = CodeMethod::UU;
    }
    // Encode uses bare file names, so the scratch directory also has to become the current one.
    ScratchDirectory directory(ScratchDirectory::Enter::Yes);
    // Seeded from format and method, so a failing setup sees the same bytes again on the next run.
    std::mt19937 random(static_cast<uint32_t>(s.format * 100 + static_cast<int>(s.method)));
    std::string input(s.inputSize, '\0');
    for (char& c : input) {
        c = static_cast<char>(random());
    }
    // A last line of 13 bytes (UU) or 1 byte (XX) that begins with two dashes.
    if (s.method == CodeMethod::UU && s.inputSize % 45 == 13) {
        // A UU length character is 32 plus the count, so 13 bytes give 45, a dash. The top six
        // bits of 0x35 are 001101, again 13, so the first data character is a dash as well.
        input[s.inputSize - 13] = 0x35;
    }
    if (s.method == CodeMethod::XX && s.inputSize % 45 == 1) {
        // In the XX alphabet, which starts "+-01", the value 1 is a dash. A count of 1 gives the
        // first one, and the top six bits of 0x05 are 000001, which gives the second.
        input[s.inputSize - 1] = 0x05;
    }
    Encode(asked, input);
    if (HasFatalFailure()) {
        return;
    }
    // Has to be read before ResetJobState below clears the job.
    const int parts = TheJob().partCount;
    const std::vector<std::string> files = FilesIn(directory.path());
    ASSERT_EQ(files.size(), static_cast<size_t>(parts)) << Describe(s);

    // Decode each file from a fresh decoder state; the part table and the
    // file sum carry over, as they do in one job.
    ResetJobState();
    ClearPartTable();
    std::map<int, PartSeen> seen;
    for (const std::string& file : files) {
        // Set again for each file, or the method found in one part would hide a failure to
        // recognise it in the next.
        TheJob().codeMethod = CodeMethod::Auto;
        Walk walk(context, s, parts);
        const PartSeen part = walk.Run(file);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_EQ(seen.count(part.part), 0u) << "part " << part.part << " twice";
        // The map orders the parts by number, so the bytes are joined correctly in whatever order
        // the directory listed the files.
        seen[part.part] = part;
    }
    std::string decoded;
    for (auto& [number, part] : seen) {
        decoded += part.bytes;
        // The end line and the sum of the entire file belong to the last part alone.
        const bool last = number == parts;
        if (s.method == CodeMethod::UU || s.method == CodeMethod::XX) {
            EXPECT_EQ(part.endLine, last) << Describe(s) << " part " << number;
            if (HasTrailerLine(s.format)) {
                EXPECT_TRUE(part.trailer) << Describe(s) << " part " << number;
            }
        }
        // A shell archive carries no checksum lines even when the setting asks for them.
        const bool sums = s.checksum && s.format != codec::FORMAT_SHAR;
        if (s.method != CodeMethod::BinHex) {
            EXPECT_EQ(part.sectionLine, sums) << Describe(s) << " part " << number;
            EXPECT_EQ(part.entireLine, sums && last) << Describe(s) << " part " << number;
        }
    }
    if (s.method != CodeMethod::BinHex) {
        EXPECT_EQ(decoded.size(), input.size()) << Describe(s);
        // Compared as a plain bool, so that a mismatch does not print thousands of binary bytes;
        // the size check above gives the readable hint.
        EXPECT_TRUE(decoded == input) << Describe(s);
    }
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << Describe(s) << ": " << messages.front();
}

// Builds each encodable format with UU and XX, both line ends and both checksum settings, in one
// part and, except under Single File, in several. MIME and BinHex are added under Single File
// without checksum lines.
std::vector<EncodeSetup> EncodeSetups() {
    std::vector<EncodeSetup> setups;
    for (int format = codec::FORMAT_SINGLE_FILE; format < codec::FORMAT_COUNT; ++format) {
        if (!codec::InEncodeList(format)) {
            continue;
        }
        for (CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
            for (bool crlf : {true, false}) {
                for (bool checksum : {false, true}) {
                    setups.push_back({format, method, crlf, checksum, 1000, 60000});
                    if (format != codec::FORMAT_SINGLE_FILE) {
                        setups.push_back({format, method, crlf, checksum, 12000, 4500});
                    }
                }
            }
            // The last data line begins with "--".
            const size_t dashes = method == CodeMethod::UU ? 13 : 1;
            // 990 is 22 full lines of 45 bytes and 11970 is 266 of them, so the extra 13 or 1
            // bytes form a short last line, into which the test plants its leading dashes.
            setups.push_back({format, method, true, false, 990 + dashes, 60000});
            if (format != codec::FORMAT_SINGLE_FILE) {
                setups.push_back({format, method, false, true, 11970 + dashes, 4500});
            }
        }
    }
    for (CodeMethod method : {CodeMethod::MIME, CodeMethod::BinHex}) {
        for (bool crlf : {true, false}) {
            setups.push_back({codec::FORMAT_SINGLE_FILE, method, crlf, false, 1000, 60000});
        }
    }
    return setups;
}

INSTANTIATE_TEST_SUITE_P(EncodableFormats, EncoderRoundTrip, ::testing::ValuesIn(EncodeSetups()),
                         [](const ::testing::TestParamInfo<EncodeSetup>& info) {
                             std::string name = Describe(info.param);
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores in a
                                 // test name. The cast is needed because isalnum is undefined for
                                 // negative values.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             // The index keeps names unique even if two descriptions become equal
                             // after the replacement.
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace decoder
