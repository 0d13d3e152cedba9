// The steps of the decode job's states: what each state does with the line
// in the buffer.
#include <cstdio>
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
#include "join.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "names.h"
#include "platform/files.h"
#include "sound_lines.h"
#include "sum_runs.h"
#include "text_scan.h"

namespace decoder {
namespace {

// A part's file is the job's own scratch, made new by MakeTempPath and
// removed once it is joined: it is written as it is, where an output is made
// under a temporary name and completed by a rename. Returns the handle, or
// OUTFILE_FAILED after "Can't Write to %s.".
int OpenPartFile(HWND owner, const char* path) {
    const int16_t handle = KVLOPEN(path, OF_CREATE, KV_FTYPE_TEXT);
    if (handle < 0) {
        ShowMessage(owner, ERROR_BOX, "Can't Write to %s.", path);
        return OUTFILE_FAILED;
    }
    return handle;
}

}  // namespace

void DecodeRun::LookForHeaderType() {
    JobState& job = TheJob();
    // After a file of a Single File input, the next file's method comes from
    // its own header or data, not from the file before.
    // Its checks start afresh too, so that the report speaks of the last
    // file alone; kept while no header is found.
    const CodeMethod methodBefore = job.codeMethod;
    PartRecord recordBefore;
    Totals totalsBefore;
    if (freshFile_) {
        recordBefore = PartAt(1);
        totalsBefore = {c_.fileSumExpected, c_.fileSumActual, c_.fileSizeExpected,
                        c_.fileSizeActual};
        job.codeMethod = jobMethod_;
        PartRecord& record = PartAt(1);
        record.expectedSum = record.actualSum = 0;
        record.expectedSize = record.actualSize = 0;
        c_.fileSumExpected = c_.fileSumActual = 0;
        c_.fileSizeExpected = c_.fileSizeActual = 0;
    }
    int16_t part = 0;
    int16_t total = 0;
    MaskNulsOfBeginLine();
    NoteEarlyMimeField(c_, line_);
    if (StartsWithNoCase(line_, "Subject:")) {
        SubjectFileName(line_ + 8, subjectName_);
    }
    int f = DetectHeader(c_, line_, input_, part, total, name_);

    // The messages of a message/partial set carry other headers too (their
    // Subject lines): only the set's own count.
    if (job.fileFormat == codec::FORMAT_MIME_PARTIAL && f != codec::FORMAT_MIME_PARTIAL) {
        f = 0;
    }
    bool accepted = false;
    if (c_.forcedFormat != 0) {
        if (f == c_.forcedFormat) {
            accepted = true;
            job.fileFormat = static_cast<int16_t>(f);
        } else {
            f = 0;
        }
    } else if (job.fileFormat == 0) {
        if (f != 0) {
            accepted = true;
            job.fileFormat = static_cast<int16_t>(f);
        }
    } else if (f != 0) {
        if (c_.redetected || f == job.fileFormat) {
            accepted = true;
        } else {
            SetErrorText(c_,
                         "Line %ld: Inconsistent File Formats.\r\nExpected Type %s, Got Type %s.",
                         static_cast<long>(c_.lineNumber), codec::FormatName(job.fileFormat),
                         codec::FormatName(f));
            c_.readNext = false;
            SetDecodeState(c_, BADFINISH);
            return;
        }
    }
    if (accepted && !IsPartNumber(part)) {
        accepted = false;
    }

    if (!accepted) {
        if (freshFile_) {
            job.codeMethod = methodBefore;
            PartAt(1) = recordBefore;
            c_.fileSumExpected = totalsBefore.fileSumExpected;
            c_.fileSumActual = totalsBefore.fileSumActual;
            c_.fileSizeExpected = totalsBefore.fileSizeExpected;
            c_.fileSizeActual = totalsBefore.fileSizeActual;
        }
        if (c_.announce) {
            Status("Looking for %s Header in %s ...", codec::FormatName(c_.forcedFormat),
                   BaseName(InputName()));
            c_.announce = false;
        }
        ProcessPendingMessages(4);
        return;
    }
    AcceptHeader(f, part, total);
    ProcessPendingMessages(4);
}

void DecodeRun::AcceptHeader(int f, int16_t part, int16_t total) {
    JobState& job = TheJob();

    freshFile_ = false;
    c_.headerPart = part;
    c_.headerTotal = total;
    SetCurrentPart(part);
    PartRecord& current = CurrentPart();
    if (!c_.redetected && c_.dataSeen && current.part != 0 &&
        job.fileFormat != codec::FORMAT_SINGLE_FILE) {
        SetErrorText(c_, "Line %ld: Duplicate Part %d.", static_cast<long>(c_.lineNumber), part);
        SetDecodeState(c_, BADFINISH);
        return;
    }
    current.part = part;
    c_.announce = true;

    const codec::StyleReading& style = codec::FormatRow(f).reading;
    if (style.loneIsSingleFile && part == 1 && total == 1 && !c_.tryAll) {
        // Part 1 of 1: a single file in a posting's clothes.
        CloseAndClean(-1, c_.output);
        c_.output = NO_HANDLE;
        pendingCount_ = 0;
        deferSum_ = false;
        KVSEEK(input_, 0, FILE_BEGIN);
        c_.forcedFormat = codec::FORMAT_SINGLE_FILE;
        restart_ = true;
        return;
    }
    if (f == codec::FORMAT_MIME_PARTIAL) {
        // The header block is read: the body is the piece of the message.
        SetDecodeState(c_, PREPAREHEADER);
        return;
    }
    switch (style.afterHeader) {
        case codec::AfterHeader::OpensData:
            c_.beginSeen = true;
            if (job.codeMethod == CodeMethod::MIME) {
                c_.methodKnown = true;
                SetDecodeState(c_, FINDSTARTOFDATA);
            } else if (job.codeMethod == CodeMethod::BinHex) {
                c_.methodKnown = true;
                c_.readNext = false;
                SetDecodeState(c_, PREPAREHEADER);
            } else {
                SetDecodeState(c_, PREPAREHEADER);
            }
            break;
        case codec::AfterHeader::StartOfData:
            SetDecodeState(c_, FINDSTARTOFDATA);
            break;
        case codec::AfterHeader::Separator:
            SetDecodeState(c_, FINDSEPARATOR);
            break;
    }
}

void DecodeRun::FindSeparator() {
    JobState& job = TheJob();
    if (c_.announce) {
        Status("Looking for %s Separator in %s ...", codec::FormatName(job.fileFormat),
               BaseName(InputName()));
        c_.announce = false;
    }
    if (IsSeparator(c_, line_, input_)) {
        SetDecodeState(c_, FINDSTARTOFDATA);
        c_.announce = true;
    } else if (StartsData(c_.headerPart, line_, job.codeMethod)) {
        // A newsreader's posting: the data follow the header without a
        // separator, from the begin line of part 1 or the first data line
        // of a later part.
        c_.readNext = false;
        SetDecodeState(c_, FINDSTARTOFDATA);
        c_.announce = true;
    } else if (!c_.tryAll &&
               codec::FormatRow(job.fileFormat).reading.headerBeforeSeparatorRestarts) {
        int16_t part = 0;
        int16_t total = 0;
        NameBuffer name;
        const int f = DetectHeader(c_, line_, input_, part, total, name);
        if (f == codec::FORMAT_MIME_PARTIAL) {
            // The Subject line belongs to one message of a message/partial
            // set, whose header block has just been read.
            job.fileFormat = codec::FORMAT_MIME_PARTIAL;
            c_.forcedFormat = codec::FORMAT_MIME_PARTIAL;
            c_.redetected = true;
            AcceptHeader(f, part, total);
        } else if (f != 0) {
            // The line starts another posting.
            c_.readNext = false;
            SetDecodeState(c_, LOOKFORHEADERTYPE);
            c_.announce = true;
            c_.redetected = true;
            job.fileFormat = codec::FORMAT_TO_BE_DETERMINED;
            c_.forcedFormat = static_cast<int16_t>(f);
        }
    }
    ProcessPendingMessages(4);
}

void DecodeRun::FindStartOfData() {
    JobState& job = TheJob();
    if (c_.announce) {
        Status("Looking for %s Start of Data in %s ...", codec::FormatName(job.fileFormat),
               BaseName(InputName()));
        c_.announce = false;
    }
    if (!IsBlankLine(line_)) {
        c_.readNext = false;
        c_.announce = true;
        const CodeMethod method = job.codeMethod;
        SetDecodeState(c_, method == CodeMethod::MIME || method == CodeMethod::BinHex
                               ? PREPAREHEADER
                               : PARSEBEGINLINE);
    }
    ProcessPendingMessages(4);
}

// A NUL in the name of a begin line is no end of it: it becomes "_", as a
// character the file system refuses.
void DecodeRun::MaskNulsOfBeginLine() {
    if (!StartsWith(line_, "begin") && !StartsWith(line_, "=ybegin")) {
        return;
    }
    for (int i = 0; i < lineLength_; ++i) {
        if (line_[i] == '\0') {
            line_[i] = '_';
        }
    }
}

void DecodeRun::ParseBeginLineStep() {
    c_.readNext = false;
    MaskNulsOfBeginLine();
    // Every part of yEnc data opens with its own begin line.
    if (TakeYEncBeginLine()) {
        c_.readNext = true;
        c_.beginSeen = true;
        SetDecodeState(c_, PREPAREHEADER);
        return;
    }
    if (c_.headerPart == 1) {
        c_.readNext = true;
        if (ParseBeginLine(c_, line_, name_)) {
            c_.beginSeen = true;
            SetDecodeState(c_, PREPAREHEADER);
        } else if (MethodFromData() && IsBase64DataLine(line_)) {
            // Base64 without a MIME header (uuenview's part files): it has no
            // begin line, and its first line is data.
            SetJobMethod(CodeMethod::MIME);
            c_.methodKnown = true;
            c_.readNext = false;
            SetDecodeState(c_, PREPAREHEADER);
        } else {
            SetDecodeState(c_, LOOKFORHEADERTYPE);
        }
        return;
    }
    SetDecodeState(c_, PREPAREHEADER);
}

// Reads the BinHex header; false after a failure (the state is set).
bool DecodeRun::PrepareBinHexHeader() {
    StartBinHexStream(binhex_, input_);
    int condition = 0;
    const BinHexStart start =
        ReadBinHexHeader(binhex_, c_, owner_, interactive_, CurrentPart(), condition);
    switch (start) {
        case BinHexStart::NO_COLON:
            EndBinHexStream(binhex_);
            SetErrorText(c_, "Missing Starting Colon ':' in %s.", BaseName(InputName()));
            SetDecodeState(c_, BADFINISH);
            return false;
        case BinHexStart::CUT_SHORT:
            // The header never ended: the data fork ended before its first byte.
            EndBinHexStream(binhex_);
            SetPrematureEndText(c_, true, condition, binhex_.header.dataLength, 0);
            SetDecodeState(c_, BADFINISH);
            return false;
        case BinHexStart::INVALID:
            EndBinHexStream(binhex_);
            SetDecodeState(c_, BADFINISH);
            return false;
        case BinHexStart::READ:
            break;
    }
    SetName(name_, binhex_.header.name);
    c_.nameFromHeader = true;
    return true;
}

void DecodeRun::PrepareHeader() {
    JobState& job = TheJob();
    c_.announce = true;
    c_.readNext = false;
    if (job.partCount == 0) {
        job.partCount = c_.headerTotal;
    } else if (job.partCount != c_.headerTotal) {
        SetErrorText(
            c_, "Line %ld: Inconsistent # of Total Parts\r\nfor Part %d: Expected %d, Got %d.",
            static_cast<long>(c_.lineNumber), c_.headerPart, job.partCount, c_.headerTotal);
        SetDecodeState(c_, BADFINISH);
        return;
    }
    if (job.codeMethod == CodeMethod::BinHex && !PrepareBinHexHeader()) {
        return;
    }
    // The -O name is the person's own: taken as given, never cut or changed.
    const bool given = job.outputOverride[0] != '\0';
    if (c_.nameFromHeader) {
        c_.nameFromHeader = false;
        // A begin line without a name: the Subject line may name the file.
        if (name_[0] == '\0' && subjectName_[0] != '\0') {
            SetName(name_, subjectName_);
        }
        MakeNameUsable(name_);
        SetText(job.outputPath, given ? job.outputOverride : name_);
    }
    PartRecord& current = CurrentPart();
    const bool single = IsSingleFile();
    if (single) {
        // MakeOutFile never replaces a file that is open here: a name that
        // is the input's own gets a numbered name beside it.
        SetText(current.path, given ? job.outputOverride : name_);
        KeepApartFromEarlierOutputs(current.path);
    } else {
        // A part met again after a new posting was found in its place: the
        // file of its first copy is not needed any more.
        if (current.path[0] != '\0') {
            RemoveFile(current.path);
            current.path[0] = '\0';
        }
    }
    if (!single && MakeTempPath(current.path) < 0) {
        ShowMessage(owner_, ERROR_BOX, "Can't Create Temporary File for Part %d.", c_.headerPart);
        SetDecodeState(c_, CRITICALERROR);
        return;
    }
    const bool ask = single && interactive_ && job.outputOverride[0] == '\0';
    const int handle = single ? MakeOutFile(owner_, current.path, Operation::Decode, ask)
                              : OpenPartFile(owner_, current.path);
    if (handle == OUTFILE_CANCELLED) {
        EndBinHexStream(binhex_);
        if (single) {
            // Nothing of ours carries that name.
            current.path[0] = '\0';
            CloseInput();
        } else {
            CloseAndClean(input_, -1);
            input_ = -1;
        }
        c_.result = JobResult::Declined;
        returning_ = true;
        return;
    }
    if (handle < 0) {
        if (single) {
            current.path[0] = '\0';
        }
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
        return;
    }
    c_.output = static_cast<int16_t>(handle);
    outputBytes_ = summedTo_ = 0;
    deferSum_ = fast_ && single && job.codeMethod != CodeMethod::BinHex &&
                job.codeMethod != CodeMethod::YEnc;
    if (single) {
        SetText(job.outputPath, current.path);
        written_.emplace_back(current.path);
    } else {
        if (c_.headerPart <= lastPartOpened_) {
            partsOutOfOrder_ = true;
        }
        lastPartOpened_ = c_.headerPart;
    }
    c_.lineChoice = LINE_CHOICE_NONE;
    yencDataRead_ = false;
    partialBlanks_ = 0;
    PartStatus();
    SetDecodeState(c_, DECODELINES);
}

// Two files of one input never go to the same name (two attachments named
// alike, or an output name given for a mail of several): the later one gets
// a numbered name beside the first, and the report says so.
void DecodeRun::KeepApartFromEarlierOutputs(char (&path)[PATH_TEXT_SIZE]) {
    bool taken = false;
    for (const std::string& name : written_) {
        taken = taken || name == path;
    }
    if (!taken) {
        return;
    }
    char numbered[PATH_TEXT_SIZE];
    SetText(numbered, path);
    if (!NumberOutputName(numbered)) {
        return;  // MakeOutFile replaces it, as it would any file
    }
    char note[NOTE_TEXT_SIZE + 2 * PATH_TEXT_SIZE];
    std::snprintf(note, sizeof note, "\r\n\r\n%s was written already: this file is %s.", path,
                  numbered);
    SetText(job_.resultNote, note);
    Status("%s Was Written Already: Writing %s", path, numbered);
    SetText(path, numbered);
}

// A base64 body that ends with a blank line is whole when the boundary of
// its multipart message follows (blank lines may come between); one of a
// message without a boundary ends there anyway.
bool DecodeRun::MimeBoundaryFollows() {
    if (c_.mimeBoundary[0] == '\0') {
        return true;
    }
    const int32_t at = PositionBehindLine(input_, line_);
    const int32_t lineNumber = c_.lineNumber;
    LineBuffer ahead;
    int length = 0;
    while ((length = ReadAheadLine(c_, input_, ahead)) > 0 && IsBlankLine(ahead)) {
    }
    KVSEEK(input_, at, FILE_BEGIN);
    c_.lineNumber = lineNumber;
    return length > 0 && StartsWith(ahead, "--") && StartsWith(ahead + 2, c_.mimeBoundary);
}

// The data of a MIME part ended without the boundary behind them (the input
// ended, or its last part of a set never came): the file is kept as
// decoded, and the report says "Apparently".
void DecodeRun::MissingMimeEnd() {
    job_.apparently = true;
    SetText(job_.resultNote, "\r\n\r\nMissing MIME boundary.");
}

// A line of a message/partial body goes into the part's file as it stands,
// up to the line that begins the next message.
void DecodeRun::CopyPartialLine() {
    if (c_.dataSeen && StartsAnotherMessage(c_, line_, input_)) {
        c_.trailerPart = c_.headerPart;
        c_.trailerTotal = job_.partCount;
        c_.readNext = false;
        SetDecodeState(c_, PREPARETRAILER);
        return;
    }
    c_.dataSeen = true;
    // Blank lines at the end of a body are the mailbox's, between two
    // messages: they are written only when more of the body follows.
    if (IsBlankLine(line_) && lineDelivered_ > lineLength_) {
        ++partialBlanks_;
        return;
    }
    for (; partialBlanks_ > 0; --partialBlanks_) {
        WriteDecoded(reinterpret_cast<const uint8_t*>("\n"), 1, true);
    }
    char text[LINE_BUFFER_SIZE + 1];
    const int length = lineLength_;
    std::memcpy(text, line_, static_cast<size_t>(length));
    int n = length;
    // A piece of a longer line has no line end of its own.
    if (lineDelivered_ > length) {
        text[n++] = '\n';
    }
    WriteDecoded(reinterpret_cast<const uint8_t*>(text), n, true);
}

// "=ybegin" opens the data of every yEnc part; false for any other line.
bool DecodeRun::TakeYEncBeginLine() {
    YEncKeywords words;
    if (!ReadYEncKeywords(line_, "=ybegin", words)) {
        return false;
    }
    TakeYEncBegin(c_, words, name_);
    c_.methodKnown = true;
    return true;
}

// "=ypart begin=1 end=25600": where the part's bytes lie in the file.
void DecodeRun::TakeYEncPartLine() {
    YEncKeywords words;
    if (!ReadYEncKeywords(line_, "=ypart", words) || !words.hasBegin || !words.hasEnd) {
        return;
    }
    YEncPart& part = YEncPartAt(IsSingleFile() ? 1 : c_.headerPart);
    part.placed = words.begin >= 1 && words.end >= words.begin - 1;
    part.begin = words.begin;
    part.end = words.end;
}

// The data of a yEnc part, a block at a time, from the line in the buffer
// (its first) up to the line that begins with "=y" behind them.
void DecodeRun::DecodeYEncData() {
    // The input's end: no line to read the data from.
    if (!yenc_.active && lineDelivered_ == 0) {
        return;
    }
    if (!yenc_.active && StartsWith(line_, "=y")) {
        // A keyword line that is not the data's end (an "=ybegin" among the
        // parts of a posting style, say) holds no data; the reader would stop
        // at it at once.
        return;
    }
    if (!yenc_.active) {
        // The reader takes the first line again, from the input.
        KVSEEK(input_, -lineDelivered_, FILE_CURRENT);
        c_.bytesRead -= lineDelivered_;
        StartYEncData(yenc_, input_);
    }
    bool ended = false;
    const int n = ReadYEncData(yenc_, c_, ended);
    yencDataRead_ = ended;
    if (n < 0) {
        ShowMessage(owner_, ERROR_BOX, "Line %ld: Read Failure of %s!",
                    static_cast<long>(c_.lineNumber), job_.inputPath);
        c_.readNext = false;
        SetDecodeState(c_, CRITICALERROR);
        return;
    }
    c_.dataSeen = true;
    c_.lastEnd = DATA_LINE;
    YEncPart& part = YEncPartAt(IsSingleFile() ? 1 : c_.headerPart);
    part.actualSize += n;
    part.actualCrc = codec::Crc32(yenc_.out, static_cast<size_t>(n), part.actualCrc);
    // While the data go on, no line is read: the reader reads on.
    c_.readNext = ended;
    if (n > 0 && !WriteBlock(yenc_.out, n)) {
        yenc_.active = false;
        return;
    }
    ProcessPendingMessages(4);
}

// Writes a block of decoded bytes behind those gathered; false after a short
// write (the message is shown and the job stops).
bool DecodeRun::WriteBlock(const uint8_t* bytes, int n) {
    if (!FlushOutput()) {
        return false;
    }
    outputBytes_ += n;
    summedTo_ = outputBytes_;
    const int32_t written = KVPUTBL(c_.output, bytes, n);
    if (written != n) {
        ShowMessage(owner_, ERROR_BOX, "Tried to write %d bytes; actually wrote %d bytes!", n,
                    static_cast<int>(written));
        c_.readNext = false;
        SetDecodeState(c_, CRITICALERROR);
        return false;
    }
    return true;
}

int DecodeRun::DecodeChunk(bool force, DecodeState& next) {
    if (TheJob().codeMethod == CodeMethod::BinHex) {
        return DecodeBinHexChunk(binhex_, c_, out_, force, next);
    }
    return DecodeTextLine(c_, line_, out_, CurrentPart(), force);
}

void DecodeRun::DecodeLines() {
    c_.errorText[0] = '\0';
    if (yenc_.active) {
        DecodeYEncData();
        return;
    }
    if (job_.fileFormat == codec::FORMAT_MIME_PARTIAL) {
        CopyPartialLine();
        return;
    }
    if (job_.codeMethod == CodeMethod::YEnc && StartsWith(line_, "=ypart")) {
        TakeYEncPartLine();
        return;
    }
    // The first line behind a yEnc part's keyword lines is data whatever it
    // reads like (a signature's "--", say): no trailer comes before the data.
    if (job_.codeMethod == CodeMethod::YEnc && !yencDataRead_ && !StartsWith(line_, "=y")) {
        DecodeYEncData();
        return;
    }
    EndKind r = DATA_LINE;
    const bool binhex = TheJob().codeMethod == CodeMethod::BinHex;
    if (!binhex) {
        // While BinHex runs the buffer holds its notice line, a data line.
        r = CheckDataEnd(c_, line_, c_.headerPart, c_.trailerPart, c_.trailerTotal, input_);
    }
    c_.lastEnd = r;
    // The "=yend" line ends a part's yEnc data even with no data line before
    // it (an empty file): the lines behind it are the style's, its sums and
    // trailer, and never data.
    if (r == END_OF_DATA && job_.codeMethod == CodeMethod::YEnc) {
        yencDataRead_ = true;
    }
    switch (r) {
        case DATA_LINE:
            return DecodeDataLine();
        case TRAILER_LINE:
            if (PeekEndOfInput(input_)) {
                c_.readNext = false;
                trailerInBuffer_ = true;
            }
            SetDecodeState(c_, PREPARETRAILER);
            return;
        case END_OF_DATA:
            c_.endSeen = true;
            if (IsSingleFile() && job_.codeMethod == CodeMethod::MIME && IsBlankLine(line_) &&
                !MimeBoundaryFollows()) {
                MissingMimeEnd();
            }
            if (PeekEndOfInput(input_)) {
                c_.readNext = false;
                // A style whose trailer follows the checksum lines has read
                // the line behind the end line, its trailer, which ends the
                // input.
                trailerInBuffer_ = SumsThenTrailer();
                SetDecodeState(c_, PREPARETRAILER);
            } else if (IsSingleFile()) {
                SetDecodeState(c_, LOOKFORTOTALCHECKSUM);
            } else if (SumsThenTrailer()) {
                // After an end line the buffer holds the line behind it; a
                // blank line that ends MIME data is itself consumed.
                c_.readNext = TheJob().codeMethod == CodeMethod::MIME;
                SetDecodeState(c_, LOOKFORTOTALCHECKSUM);
            } else {
                SetDecodeState(c_, LOOKFORPARTCHECKSUM);
            }
            return;
        case SUM_LINE:
            c_.readNext = false;
            SetDecodeState(c_, IsSingleFile() || SumsThenTrailer() ? LOOKFORTOTALCHECKSUM
                                                                   : LOOKFORPARTCHECKSUM);
            return;
        case NEW_FILE:
            // The file ends here, without its end line; the line opens the
            // next one.
            job_.apparently = true;
            SetText(job_.resultNote, "\r\n\r\nMissing 'end' statement.");
            c_.readNext = false;
            SetDecodeState(c_, PREPARETRAILER);
            return;
        case BLANK_LINE:
            if (PeekEndOfInput(input_)) {
                c_.readNext = false;
                SetDecodeState(c_, PREPARETRAILER);
            } else if (!IsSingleFile()) {
                SetDecodeState(c_, LOOKFORPARTCHECKSUM);
            }
            return;
    }
}

void DecodeRun::DecodeDataLine() {
    JobState& job = TheJob();
    if (job.codeMethod == CodeMethod::YEnc) {
        DecodeYEncData();
        return;
    }
    const bool binhex = job.codeMethod == CodeMethod::BinHex;
    if (!c_.methodKnown && !binhex && MethodFromData()) {
        if (IsBlankLine(line_)) {
            // No method yet: a blank line (one left between the begin line
            // and the data, say) is passed over, unless it ends the input.
            if (PeekEndOfInput(input_)) {
                c_.lastEnd = BLANK_LINE;
                c_.readNext = false;
                SetDecodeState(c_, PREPARETRAILER);
            }
            return;
        }
        c_.methodKnown = IsBase64DataLine(line_) || DetectLineMethod(line_);
        if (IsBase64DataLine(line_)) {
            SetJobMethod(CodeMethod::MIME);
        }
        if (!c_.methodKnown) {
            // Every character belongs to both alphabets (or to neither):
            // the method whose length character fits the line decides.
            if (IsSoundDataLine(line_, CodeMethod::UU)) {
                SetJobMethod(CodeMethod::UU);
                c_.methodKnown = true;
            } else if (IsSoundDataLine(line_, CodeMethod::XX)) {
                SetJobMethod(CodeMethod::XX);
                c_.methodKnown = true;
            }
        }
        PartStatus();
    }
    c_.dataSeen = true;
    DecodeState next = DECODELINES;
    // A sound line decodes the same with force or without.
    int n = -1;
    bool stepped = true;  // the bytes are in fileSumActual
    if (fast_ && !binhex && !c_.quotedPrintable) {
        n = DecodeSoundLine(c_, line_, lineLength_, job.codeMethod, out_, CurrentPart(),
                            {!IsSingleFile(), !deferSum_});
        stepped = !deferSum_;
    }
    if (n < 0) {
        // The character rules step the file sum as they go.
        stepped = true;
        if (deferSum_ && !CatchUpFileSum()) {
            return;
        }
        n = DecodeChunk(c_.lineChoice == CHOICE_DECODE_ALL, next);
    }
    FinishDataLine(n, next, stepped);
}

// What becomes of a data line or BinHex chunk once decoded (n < 0: refused):
// the question about an invalid line and its answer, the state BinHex goes
// to, the bytes written, the pump.
void DecodeRun::FinishDataLine(int n, DecodeState next, bool stepped) {
    JobState& job = TheJob();
    const bool binhex = job.codeMethod == CodeMethod::BinHex;
    if (n < 0 && !c_.tryAll) {
        if (c_.lineChoice != CHOICE_SKIP_ALL) {
            if (interactive_) {
                char problem[1024];
                int length =
                    std::snprintf(problem, sizeof problem,
                                  "Input File: %s\r\nLine %ld: Invalid %s Encoded Data!\r\n%s",
                                  BaseName(InputName()), static_cast<long>(c_.lineNumber),
                                  codec::MethodName(job.codeMethod), c_.errorText);
                if (!binhex && length > 0 && length < static_cast<int>(sizeof problem)) {
                    std::snprintf(problem + length, sizeof problem - static_cast<size_t>(length),
                                  "\r\nOffending Line Follows:\r\n\r\n%s", line_);
                }
                c_.lineChoice = static_cast<int16_t>(AskAboutLine(owner_, problem));
            } else {
                c_.lineChoice = CHOICE_DECODE_ALL;
            }
        }
        switch (c_.lineChoice) {
            case CHOICE_ABORT:
                job.cancelRequested = true;
                c_.readNext = false;
                n = 0;
                break;
            case CHOICE_SKIP:
            case CHOICE_SKIP_ALL:
                job.apparently = true;
                SetText(job.resultNote, "\r\n\r\nPossibly not all data included in decoding.");
                n = 0;
                break;
            case CHOICE_DECODE:
            case CHOICE_DECODE_ALL:
                job.apparently = true;
                SetText(job.resultNote, "\r\n\r\nDecode attempted in spite of integrity errors.");
                n = DecodeChunk(true, next);
                break;
            default:
                // A dialog that could not be shown: the line is skipped.
                job.apparently = true;
                SetText(job.resultNote, "\r\n\r\nPossibly not all data included in decoding.");
                n = 0;
                break;
        }
        if (c_.lineChoice != CHOICE_ABORT) {
            NoteInvalidLine(c_.lineNumber, c_.lineChoice == CHOICE_DECODE_ALL
                                               ? LineFate::DecodedWithRest
                                           : c_.lineChoice == CHOICE_DECODE ? LineFate::Decoded
                                                                            : LineFate::Skipped);
        }
    }
    if (binhex) {
        SetDecodeState(c_, next);
        if (next == PREPARETRAILER) {
            c_.trailerPart = c_.trailerTotal = 1;
        }
        if (next != DECODELINES) {
            EndBinHexStream(binhex_);
        }
        c_.readNext = false;
    }
    if (n < 0) {
        c_.readNext = false;
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
    } else if (n > 0) {
        WriteDecoded(out_, n, stepped);
    }
    // The pump costs more than a line's decoding: it runs after every
    // PUMP_LINES data lines (and after every line of the searching states),
    // which keeps the window and the Cancel button live all the same.
    if (++dataLines_ % PUMP_LINES == 0) {
        ProcessPendingMessages(4);
    }
}

void DecodeRun::PrepareTrailer() {
    JobState& job = TheJob();
    c_.readNext = false;
    const bool trailerTaken = trailerInBuffer_;
    trailerInBuffer_ = false;
    if (c_.trailerPart != c_.headerPart || c_.trailerTotal != job.partCount) {
        SetErrorText(c_,
                     "Line %ld: Inconsistent Trailer!\r\nExpected Part %d of %d, Got Part %d of %d",
                     static_cast<long>(c_.lineNumber), c_.headerPart, job.partCount, c_.trailerPart,
                     c_.trailerTotal);
        SetDecodeState(c_, BADFINISH);
        return;
    }
    if (IsSingleFile()) {
        SetDecodeState(c_, CLEANFINISH);
        return;
    }
    if (!CloseOutput()) {
        return;
    }
    SetDecodeState(c_, LOOKFORHEADERTYPE);
    // A trailer that was the input's last line is consumed, not read again
    // as the header of another part.
    c_.readNext = trailerTaken;
}

void DecodeRun::ReadChecksumLine(const char* text, uint16_t& sum, int64_t& size,
                                 const char*& rest) {
    bool found = false;
    const char* p = ReadNumber(SkipBlanks(text), sum, found);
    if (*p != '\0') {
        ++p;  // the "/"
    }
    p = ReadNumber(p, size, found);
    rest = SkipBlanks(p);
}

void DecodeRun::LookForPartChecksum() {
    if (StartsWithNoCase(line_, "sum -r/size")) {
        PartRecord& current = CurrentPart();
        const char* rest = nullptr;
        ReadChecksumLine(line_ + 11, current.expectedSum, current.expectedSize, rest);
        if (!StartsWith(rest, "section")) {
            current.expectedSum = 0;
            current.expectedSize = 0;
        }
        switch (c_.lastEnd) {
            case END_OF_DATA:
                SetDecodeState(c_, LOOKFORTOTALCHECKSUM);
                break;
            case TRAILER_LINE:
                c_.readNext = false;
                SetDecodeState(c_, PREPARETRAILER);
                break;
            default:
                SetDecodeState(c_, DECODELINES);
                break;
        }
        return;
    }
    c_.readNext = false;
    SetDecodeState(
        c_, c_.lastEnd == END_OF_DATA || c_.lastEnd == BLANK_LINE ? PREPARETRAILER : DECODELINES);
}

void DecodeRun::LookForTotalChecksum() {
    const bool sumsThenTrailer = SumsThenTrailer();
    const bool found = StartsWith(line_, "sum -r/size");
    if (found) {
        uint16_t sum = 0;
        int64_t size = 0;
        const char* rest = nullptr;
        ReadChecksumLine(line_ + 11, sum, size, rest);
        if (StartsWith(rest, "entire input file")) {
            c_.fileSumExpected = sum;
            c_.fileSizeExpected = size;
        } else if (sumsThenTrailer) {
            // A section line belongs to its part, not to the whole file.
            if (StartsWith(rest, "section")) {
                CurrentPart().expectedSum = sum;
                CurrentPart().expectedSize = size;
            }
        } else {
            c_.fileSumExpected = 0;
            c_.fileSizeExpected = 0;
        }
    }
    if (IsSingleFile()) {
        c_.readNext = false;
        SetDecodeState(c_, CLEANFINISH);
    } else if (found) {
        SetDecodeState(c_, sumsThenTrailer ? DECODELINES : PREPARETRAILER);
    } else {
        c_.readNext = false;
        SetDecodeState(c_, DECODELINES);
    }
}

void DecodeRun::CleanFinish() {
    // A file is complete only when the input it came from is still the one
    // the job began reading.
    if (IsSingleFile() && InputChanged()) {
        c_.readNext = false;
        SetDecodeState(c_, CRITICALERROR);
        return;
    }
    if (!CloseOutput()) {
        return;
    }
    c_.readNext = false;
    if (IsSingleFile()) {
        // This file is complete: nothing that fails later removes it.
        CurrentPart().path[0] = '\0';
        c_.state = LOOKFORHEADERTYPE;
        c_.forcedFormat = codec::FORMAT_SINGLE_FILE;
        if (TheJob().codeMethod == CodeMethod::BinHex) {
            c_.readNext = true;
        }
        freshFile_ = true;
        c_.methodKnown = false;
        c_.fileMode = -1;
        subjectName_[0] = '\0';
        c_.quotedPrintable = false;
        return;
    }
    // The input stays open until the job returns, so that the join's output
    // can never take the input's name (MakeOutFile numbers such a name).
    c_.running = false;
}

void DecodeRun::BadFinish() {
    CloseAndClean(-1, c_.output);
    c_.output = NO_HANDLE;
    pendingCount_ = 0;
    deferSum_ = false;
    c_.running = false;
    c_.readNext = false;
}

void DecodeRun::CriticalError() {
    CleanUp(true);
    c_.running = false;
    c_.readNext = false;
}

}  // namespace decoder
