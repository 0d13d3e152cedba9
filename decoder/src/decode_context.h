// The decode job's shared record: its states, the classes of the lines met
// while decoding, the buffers every recogniser works in, and the one
// DecodeContext of the running job.
//
// The recognisers and line decoders take the context explicitly, so that a
// test can set up any state; the job uses the process-wide context
// (TheDecodeContext()), whose totals the checksum report reads after the job.
// The part being decoded (`current`) is the part table's current record:
// CurrentPart() and SetCurrentPart() of the job state.
#pragma once

#include <cstdint>

#include "codec/methods.h"
#include "jobcore/job_result.h"
#include "platform/types.h"

namespace decoder {

// The line buffer: a read delivers at most 254 characters and a NUL. A longer
// physical line arrives as several lines.
inline constexpr int LINE_BUFFER_SIZE = 255;
using LineBuffer = char[LINE_BUFFER_SIZE];

// A file name taken from the input: 255 bytes (the longest name of a file
// here) and a NUL. The short-name rule keeps no more than its first 63.
inline constexpr int NAME_BUFFER_SIZE = 256;
inline constexpr int NAME_LENGTH_MAX = NAME_BUFFER_SIZE - 1;
inline constexpr int SHORT_NAME_TAKEN = 63;
using NameBuffer = char[NAME_BUFFER_SIZE];

// The name that stands for a file name not (yet) known.
inline constexpr char UNKNOWN_NAME[] = "DontKnow.Yet";

// errorText: 331 characters and a NUL.
inline constexpr int ERROR_TEXT_SIZE = 332;

// The most bytes one data line decodes to; an output buffer of a line
// decoder holds at least this many. A UU or XX line says how many it carries
// (at most 63); a base64 line three bytes for every four characters; a
// quoted-printable line a byte a character and the break before it.
inline constexpr int DECODED_LINE_MAX = LINE_BUFFER_SIZE;
static_assert(DECODED_LINE_MAX >= 63);

// A MIME boundary or message/partial id (RFC 2046 allows 70 characters;
// more are cut).
inline constexpr int MIME_BOUNDARY_SIZE = 128;
// A MIME header field kept whole, folded lines unfolded.
inline constexpr int MIME_FIELD_SIZE = 2048;

// The states of the decode job, with the numbers they are stored as. The
// names are shown to the user as they stand.
enum DecodeState : int16_t {
    LOOKFORHEADERTYPE = 0,
    PARSEBEGINLINE = 1,
    PREPAREHEADER = 2,
    DECODELINES = 3,
    PREPARETRAILER = 4,
    CLEANFINISH = 5,
    BADFINISH = 6,
    FINDSEPARATOR = 7,
    FINDSTARTOFDATA = 8,
    LOOKFORPARTCHECKSUM = 9,
    LOOKFORTOTALCHECKSUM = 10,
    CRITICALERROR = 11,
};

inline constexpr int DECODE_STATE_COUNT = 12;

// The name of a state as the user sees it; "" for a value that is no state.
const char* DecodeStateName(int state);

// What a line met in DECODELINES is (CheckDataEnd's answer).
enum EndKind : int16_t {
    DATA_LINE = 0,
    TRAILER_LINE = 1,  // a trailer that carries part numbers
    END_OF_DATA = 2,   // an end line, or the end of MIME data
    SUM_LINE = 3,      // a line beginning "sum -r/size"
    BLANK_LINE = 4,    // a blank line in UU or XX data
    NEW_FILE = 5,      // a line that opens another file, met among the data of a single file
};

// An output handle that is no handle.
inline constexpr int16_t NO_HANDLE = -1;

// The lineChoice of a part that has not met an invalid line yet.
inline constexpr int16_t LINE_CHOICE_NONE = 7;

struct DecodeContext {
    DecodeState state = LOOKFORHEADERTYPE;
    DecodeState previousState = LOOKFORHEADERTYPE;
    bool running = false;  // the main loop runs while set

    // Lines read by the main loop and by the recognisers that read ahead;
    // messages show it as "Line %ld".
    int64_t lineNumber = 0;
    // Characters delivered by the main loop's reads and the BinHex byte
    // reads, and the input's size: 64-bit, as every size and count of a job.
    int64_t bytesRead = 0;
    int64_t inputSize = 0;
    int64_t lastPercent = -1;

    // A line holding a byte from 0x80 to 0xFF was met outside any header.
    bool binarySeen = false;
    // The reason for BADFINISH, or the detail of an invalid data line.
    char errorText[ERROR_TEXT_SIZE] = "";
    // A file name was taken from a begin line or a MIME or BinHex header and
    // must still be applied.
    bool nameFromHeader = false;
    // MIME: the boundary of the multipart message met last ("" none), whether
    // the part being decoded is quoted-printable (and a line break of it
    // still waits to be written: the last one belongs to the boundary), and
    // the id of the message/partial set being joined.
    char mimeBoundary[MIME_BOUNDARY_SIZE] = "";
    bool quotedPrintable = false;
    bool qpBreakPending = false;
    char partialId[MIME_BOUNDARY_SIZE] = "";
    // The transfer encoding and disposition fields of a part header met
    // before its Content-Type line (mailers write them in any order);
    // emptied by the blank line that ends a header.
    char earlyEncoding[MIME_FIELD_SIZE] = "";
    char earlyDisposition[MIME_FIELD_SIZE] = "";
    int8_t earlyField = 0;  // the field a folded line continues: 1 encoding, 2 disposition
    // The mode of the begin line that named the file being decoded (octal
    // digits read as they stand), or -1 when none was given.
    int32_t fileMode = -1;

    // From the "entire input file" checksum line (or the BinHex header and
    // data fork CRC); 0 when not given.
    uint16_t fileSumExpected = 0;
    int64_t fileSizeExpected = 0;
    // sum -r over every decoded byte in the order decoded (or the BinHex data
    // fork CRC), and the size of the finished output file.
    uint16_t fileSumActual = 0;
    int64_t fileSizeActual = 0;

    // Values of one attempt.
    int16_t forcedFormat = 0;  // FileFormat id; 0: any
    bool tryAll = false;
    bool readNext = true;  // clear: the same line is handled again
    bool announce = true;  // the searching status text is still to be shown
    bool methodKnown = false;
    bool dataSeen = false;
    bool beginSeen = false;
    bool endSeen = false;
    bool redetected = false;
    int16_t headerPart = 0;
    int16_t headerTotal = 0;
    int16_t trailerPart = 0;
    int16_t trailerTotal = 0;
    EndKind lastEnd = DATA_LINE;
    int16_t lineChoice = LINE_CHOICE_NONE;  // control number of the last choice
    int16_t output = NO_HANDLE;             // the open part or output file
    JobResult result = JobResult::Failed;
    // Owns the messages of the running job, the recognisers' among them.
    HWND owner = nullptr;
};

// The context of the running (or last) decode job.
DecodeContext& TheDecodeContext();

// previousState = state; state = s; running = 1.
void SetDecodeState(DecodeContext& context, DecodeState s);

// Formats errorText (printf conversions), cut to fit its buffer.
void SetErrorText(DecodeContext& context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The job's CodeMethod (JobState::codeMethod) and a way to set it.
codec::CodeMethod JobMethod();
void SetJobMethod(codec::CodeMethod method);

}  // namespace decoder
