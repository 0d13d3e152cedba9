/*
 * Prepares and runs encode jobs for the tests, and computes by slow, direct means what the encoder
 * should produce. Apply goes before RunEncode, since it resets the shared settings and job state
 * that the job then works from. The reference lines are built in layers: ReferenceLines cuts the
 * input, ReferenceLine adds length or padding, and SixBits maps the bits through the alphabet.
 */
#include "support.h"

#include <gtest/gtest.h>

#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"

namespace encoder_test {
JobSetup AsWritten(JobSetup setup) {
    if (setup.format == codec::FORMAT_SHAR) {
        setup.crlf = false;
        setup.method = codec::CodeMethod::UU;
    }
    return setup;
}

void Apply(const JobSetup& setup) {
    // The resets come first, as they would otherwise wipe the values assigned below.
    ResetSettings();
    ResetJobState();
    QueueClear();
    ClearPartTable();
    Settings& settings = TheSettings();
    settings.usedefaultnames = 1;
    settings.overwriteexisting = 1;
    settings.encodetype = setup.format;
    // The settings store the method as its enum value plus 181.
    settings.encodemethod = static_cast<int16_t>(static_cast<int>(setup.method) + 181);
    settings.encodecrlf = setup.crlf ? EOL_CRLF : EOL_LF;
    settings.encodechecksum = setup.checksum ? 1 : 0;
    settings.encodeoutputsize = setup.limit;
    settings.decodelongnames = setup.longNames ? 1 : 0;
    TheJob().operation = codec::Operation::Encode;
}

int RunEncode(const std::string& name, int interactive) {
    const int16_t input = KVLOPEN(name.c_str(), OF_READ, 0);
    if (input < 0) {
        ADD_FAILURE() << "cannot open " << name;
        // The job is not run in this case; the test is already marked as failed.
        return -100;
    }
    SetText(TheJob().inputPath, name.c_str());
    TheJob().cancelRequested = false;
    return ResultCode(encoder::EncodeJob(nullptr, input, interactive));
}

std::string AlphabetOf(codec::CodeMethod method) {
    switch (method) {
        case codec::CodeMethod::UU: {
            // The backquote stands for 0 in place of the space; the loop adds the other 63
            // characters, so value v above 0 is character 0x20 + v.
            std::string uu = "`";
            for (char c = 0x21; c <= 0x5F; ++c) {
                uu += c;
            }
            return uu;
        }
        case codec::CodeMethod::XX:
            return "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        case codec::CodeMethod::MIME:
            return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        case codec::CodeMethod::BinHex:
            return "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
        default:
            return "";
    }
}

std::string SixBits(const std::string& bytes, const std::string& alphabet) {
    std::vector<int> bits;
    for (const char c : bytes) {
        for (int k = 7; k >= 0; --k) {
            // Bits go in from the highest down. The cast keeps bytes above 0x7F from being
            // sign-extended.
            bits.push_back((static_cast<unsigned char>(c) >> k) & 1);
        }
    }
    // Zero bits fill the last group: "A" (01000001) becomes 010000 010000, values 16 and 16, or
    // "QQ" in the MIME alphabet.
    while (bits.size() % 6 != 0) {
        bits.push_back(0);
    }
    std::string text;
    for (size_t i = 0; i < bits.size(); i += 6) {
        int value = 0;
        for (size_t k = 0; k < 6; ++k) {
            value = value * 2 + bits[i + k];
        }
        text += alphabet[static_cast<size_t>(value)];
    }
    return text;
}

std::string ReferenceLine(codec::CodeMethod method, const std::string& bytes) {
    const std::string alphabet = AlphabetOf(method);
    std::string line = SixBits(bytes, alphabet);
    if (method == codec::CodeMethod::MIME) {
        while (line.size() % 4 != 0) {
            line += '=';
        }
        return line;
    }
    // The mask keeps the index inside the 64 characters. A full line of 45 bytes starts with "M"
    // in UU and "h" in XX.
    return alphabet[bytes.size() & 0x3F] + line;
}

std::vector<std::string> ReferenceLines(codec::CodeMethod method, const std::string& input) {
    std::vector<std::string> lines;
    // The last line takes what is left: 100 bytes give lines of 45, 45 and 10. Empty input gives
    // no lines.
    for (size_t offset = 0; offset < input.size(); offset += 45) {
        lines.push_back(ReferenceLine(method, input.substr(offset, 45)));
    }
    return lines;
}

uint16_t ReferenceSumR(const std::string& text) {
    unsigned sum = 0;
    for (const char c : text) {
        // Rotates the 16-bit sum right by one before each byte is added. For "ab", 97 rotates to
        // 32816, and adding 98 gives 32914.
        sum = (sum >> 1) + ((sum & 1) << 15);
        sum = (sum + static_cast<unsigned char>(c)) & 0xFFFF;
    }
    return static_cast<uint16_t>(sum);
}

uint16_t ReferenceCrc(const std::string& bytes) {
    unsigned crc = 0;
    for (const char c : bytes) {
        // The byte enters at the top of the 16 bits, so the test of 0x8000 takes its highest bit
        // first. A single byte 0x01 gives 0x1021.
        crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8;
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
        }
    }
    return static_cast<uint16_t>(crc);
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    // If one string is a prefix of the other, the offset reported is the shorter length.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at " << at;
}

std::string Crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // A CR already before the LF is not looked at, so the text passed in should have bare LF
        // line ends.
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace encoder_test
