/*
 * Builds encoded text and binary streams in memory as strings, for a decoder to be run on. The
 * UU/XX, base64 and BinHex writers each cut the bytes into groups of three, pack a group into 24
 * bits and look up six bits at a time in an alphabet from codec. BinHex goes through stages whose
 * order matters: the stream with its CRCs is built first, then run-length coded as a whole, then
 * turned into characters and wrapped in lines. No state is kept between calls.
 */
#include "postings.h"

#include <algorithm>

#include "codec/alphabets.h"
#include "codec/checksums.h"

namespace decoder_test {

uint16_t SumR(const std::string& bytes) {
    uint16_t sum = 0;
    for (char c : bytes) {
        // The cast keeps bytes from 0x80 up positive where char is signed.
        sum = codec::SumRStep(static_cast<uint8_t>(c), sum);
    }
    return sum;
}

uint16_t Crc(const std::string& bytes) {
    uint16_t crc = 0;
    for (char c : bytes) {
        crc = codec::CrcStep(static_cast<uint8_t>(c), crc);
    }
    // CrcFinish runs once, after the last byte, and for an empty fork too.
    return codec::CrcFinish(crc);
}

void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v >> 16));
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
}

std::string WholeFileSumLine(const std::string& bytes, int delta) {
    // The cast wraps the sum to 16 bits, so a sum of 0 with delta -1 is written as 65535.
    return "sum -r/size " + std::to_string(static_cast<uint16_t>(SumR(bytes) + delta)) + "/" +
           std::to_string(bytes.size()) + " entire input file";
}

std::string SixBitData(const std::string& bytes, codec::CodeMethod method, const std::string& eol) {
    const char* alphabet = codec::Alphabet(method);
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 45) {
        const size_t n = std::min<size_t>(45, bytes.size() - at);
        // The length character counts real bytes, which tells a reader how much of the last group
        // is padding: one byte gives alphabet[1] and still four data characters.
        text += alphabet[n];
        for (size_t i = 0; i < n; i += 3) {
            uint32_t group = 0;
            for (size_t k = 0; k < 3; ++k) {
                group = group << 8 | (i + k < n ? static_cast<uint8_t>(bytes[at + i + k]) : 0u);
            }
            for (int k = 3; k >= 0; --k) {
                text += alphabet[(group >> (6 * k)) & 63];
            }
        }
        text += eol;
    }
    return text + alphabet[0] + eol;
}

std::string SixBitFile(const std::string& name, const std::string& bytes, codec::CodeMethod method,
                       const std::string& eol, const std::string& after) {
    return "begin 644 " + name + eol + SixBitData(bytes, method, eol) + "end" + eol + after;
}

std::string Base64Lines(const std::string& bytes, size_t width, const std::string& eol) {
    std::string text;
    std::string line;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = 0;
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        for (size_t k = 0; k < 3; ++k) {
            group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        }
        for (size_t k = 0; k < 4; ++k) {
            // n bytes fill n + 1 characters and "=" fills the rest: one byte gives two characters
            // and "==".
            line += k <= n ? codec::MIME_ALPHABET[(group >> (18 - 6 * k)) & 63] : '=';
        }
        // Tested only after a whole group, so a width that is no multiple of 4 runs over: 70 gives
        // lines of 72.
        if (line.size() >= width) {
            text += line + eol;
            line.clear();
        }
    }
    if (!line.empty()) {
        text += line + eol;
    }
    return text;
}

std::string MimeFile(const std::string& name, const std::string& eol, const std::string& body) {
    return "Content-Type: application/octet-stream; name=\"" + name + "\"" + eol +
           "Content-Transfer-Encoding: base64" + eol + eol + body + eol;
}

std::string BinHexStream(const std::string& name, const std::string& data,
                         const std::string& resource, int headerCrcDelta) {
    std::string header;
    // The length is a single byte, so a name must not exceed 255 bytes.
    header += static_cast<char>(name.size());
    header += name;
    header += '\0';
    header += "TEXTttxt";
    Put16(header, 0);
    Put32(header, static_cast<uint32_t>(data.size()));
    Put32(header, static_cast<uint32_t>(resource.size()));
    std::string stream = header;
    // The CRC covers the header alone, so it is taken before anything is appended.
    Put16(stream, static_cast<uint16_t>(Crc(header) + headerCrcDelta));
    stream += data;
    Put16(stream, Crc(data));
    stream += resource;
    Put16(stream, Crc(resource));
    return stream;
}

std::string EscapeRuns(const std::string& stream) {
    std::string out;
    for (char c : stream) {
        out += c;
        if (static_cast<uint8_t>(c) == 0x90) {
            out += '\0';
        }
    }
    return out;
}

std::string RunLengths(const std::string& stream, bool pairs) {
    std::string out;
    bool one = true;
    for (size_t i = 0; i < stream.size();) {
        const char c = stream[i];
        size_t n = 1;
        // Stopping at 255 keeps the count in one byte; 300 equal bytes become a run of 255 and one
        // of 45.
        while (i + n < stream.size() && stream[i + n] == c && n < 255) {
            ++n;
        }
        out += c;
        if (static_cast<uint8_t>(c) == 0x90) {
            out += '\0';
        }
        if (n >= 3 || (pairs && n == 2)) {
            out += '\x90';
            out += static_cast<char>(n == 2 ? (one ? 1 : 2) : n);
            one = !one;
        } else {
            // An uncounted pair advances by one byte, so its second byte is written by the next
            // pass.
            n = 1;
        }
        i += n;
    }
    return out;
}

std::string BinHexChars(const std::string& rle, size_t width, const std::string& eol, size_t blanks,
                        bool close) {
    std::string chars;
    for (size_t i = 0; i < rle.size(); i += 3) {
        uint32_t group = 0;
        const size_t n = std::min<size_t>(3, rle.size() - i);
        for (size_t k = 0; k < 3; ++k) {
            group = group << 8 | (k < n ? static_cast<uint8_t>(rle[i + k]) : 0u);
        }
        // A short last group gets no padding characters: one byte gives two, two bytes give three.
        for (size_t k = 0; k <= n; ++k) {
            chars += codec::BINHEX_ALPHABET[(group >> (18 - 6 * k)) & 63];
        }
    }
    std::string text = ":";
    // The opening colon takes the first column, so at width 64 the first line holds 63 characters
    // of data. Blanks and the closing colon are not counted and can make a line longer.
    size_t column = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (column == width) {
            text += eol;
            column = 0;
        }
        if (blanks != 0 && i % blanks == blanks - 1) {
            // An odd spacing alternates the two: with 3, a space comes before index 2 and a tab
            // before index 5. An even spacing gives tabs only.
            text += i % 2 == 0 ? ' ' : '\t';
        }
        text += chars[i];
        ++column;
    }
    return text + (close ? ":" : "") + eol;
}

std::string BinHexText(const std::string& rle, size_t width, const std::string& eol, size_t blanks,
                       bool close) {
    return "(This file must be converted with BinHex 4.0)" + eol +
           BinHexChars(rle, width, eol, blanks, close);
}

std::string BinHexFile(const std::string& name, const std::string& data, size_t width,
                       const std::string& eol, size_t blanks) {
    // Runs are coded over the joined stream, so one may cross from the header or a CRC into the
    // data.
    return BinHexText(RunLengths(BinHexStream(name, data)), width, eol, blanks);
}

}  // namespace decoder_test
