// Recognition of what precedes the data of a part: the header line of each
// posting style (FileFormat), the separator between header and data, the
// begin line, the MIME part header and the BinHex marker.
//
// Job state used: fileFormat and partCount (read), codeMethod (set by the
// MIME and BinHex rules). The lines that a rule reads ahead count in
// lineNumber; a rule that fails leaves them consumed, except a line it puts
// back.
#pragma once

#include <cstdint>

#include "codec/methods.h"
#include "decode_context.h"

namespace decoder {

// Finds the header of a posting in `line` and answers its FileFormat id (3 to
// 20), or 0 when the line is no header. The rules are tried in a fixed order
// and the first that succeeds answers:
//   1 begin line          "begin 644 x.zip", "*begin x.zip"  (3, or the format in force)
//   2 SimTel              "------------ Part 2 of 5 ------------"
//   3 Comp.binaries       "Archive-name: x/part03"   (cuts the line at the "/")
//   4 Subject             "Subject: x.zip (2/5)" and its kin (6 to 9), bitftp (17)
//   5 section             "section 2/5   file x.zip ..." (13), "section 2 of uuencode ... of
//                         file x.zip" (20); part 1 passes a translation table behind it
//   6 BEGIN line          shar (10), xmitBin (16)
//   7 X-File              "X-File-Name:" and up to three lines behind it (11)
//   8 POST                "POST V1.2.0 x.zip (Part 2/5)" (14, 15)
//   9 MIME part header    ReadMimeHeader (3 with codeMethod MIME)
//  10 BinHex marker       "(This file must be converted..." (3 with codeMethod BinHex)
//  11 AOL                 "Subj: #2(5)" (18)
//  12 Squirrel            "------ begin of x.zip part 2/5" (19)
//  13 TOVRIX              "x.zip    section  2/5   TOVRIX ..." (12)
// When no rule matches, a byte from 0x80 to 0xFF in the line sets binarySeen.
//
// `part` and `total` start at 0 and `name` at UNKNOWN_NAME. Rules 1 and 9
// set nameFromHeader; rules 1 and 5 step section text into the part table
// (the begin line into the current record, a translation table into record
// 1).
int DetectHeader(DecodeContext& context, LineBuffer& line, int16_t input, int16_t& part,
                 int16_t& total, NameBuffer& name);

// A header rule that does not answer a format answers one of these.
inline constexpr int RULE_PASS = 0;   // not this rule: the next one is tried
inline constexpr int RULE_STOP = -1;  // not a header: no further rule is tried

// The MIME rule of DetectHeader, for a line that begins with "Content-Type:".
// Reads the part header block that follows (each line one more lineNumber)
// and answers 3 (codeMethod set to MIME, part = total = 1, nameFromHeader
// set, the name from a "name=" or "filename=" parameter, sanitised) when the
// block announces BASE64; RULE_STOP for a "mac-binhex40" part that does;
// RULE_PASS when the block ends or the input ends before BASE64 is announced.
int ReadMimeHeader(DecodeContext& context, const char* line, int16_t input, int16_t& part,
                   int16_t& total, NameBuffer& name);

// A begin line: "begin", blanks, a mode of digits and the name up to white
// space; or "*begin", blanks and the name. On success sets nameFromHeader,
// steps the line into the current record's section sum and size and answers
// true; otherwise `name` becomes UNKNOWN_NAME.
bool ParseBeginLine(DecodeContext& context, const char* line, NameBuffer& name);

// "begin-base64 644 x.zip" (GNU uuencode -m): the mode and the name as a
// begin line has them; sets nameFromHeader and fileMode. Its data are base64
// lines up to a line of "====".
bool ParseBase64BeginLine(DecodeContext& context, const char* line, NameBuffer& name);

// Passes blank lines behind a "section" header of part 1; when the first
// line that is not blank begins with "table", that line and the two behind
// it (the translation table) are stepped into record 1's section sum and
// size, record 1 becomes the current one, and the answer is true. Any other
// line is put back. False also when the input ends first.
bool SkipTranslationTable(DecodeContext& context, int16_t input);

// True when `line` is the separator that the job's fileFormat puts between
// its header and its data. For bitftp the line behind the separator (the
// alphabet) is read into `line` and passed over.
bool IsSeparator(DecodeContext& context, LineBuffer& line, int16_t input);

// Keeps the header fields of a MIME part that may come before its
// Content-Type line (Content-Transfer-Encoding, Content-Disposition, with
// their folded lines) for ReadMimeHeader; a blank line forgets them.
void NoteEarlyMimeField(DecodeContext& context, const char* line);

// Among the lines of a message/partial body: true when `line` begins the
// next message, an mbox "From " line or the first line of a header block
// that holds a message/partial Content-Type. Reads ahead as far as that
// block's end and puts back every line it read.
bool StartsAnotherMessage(DecodeContext& context, const char* line, int16_t input);

// In a style whose postings may lack the separator (dataWithoutSeparator):
// true when `line`, met while the separator is looked for, starts the data
// of part `part`: a begin line ("begin 644 x", "begin-base64 644 x",
// "=ybegin ..."), or in a later part a full line of UU or XX data of the
// method (either, while the method is not known).
bool StartsData(int part, const char* line, codec::CodeMethod method);

}  // namespace decoder
