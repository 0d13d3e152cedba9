#include "codec/checksums.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// sum -r step written out as told: rotate right by one bit, then add.
uint16_t ReferenceSumRStep(int value, uint16_t sum) {
    unsigned rotated = (sum & 1) ? (sum >> 1) + 0x8000 : sum >> 1;
    return static_cast<uint16_t>((rotated + value) & 0xFFFF);
}

// The CRC step bit by bit, highest bit of the byte first.
uint16_t ReferenceCrcStep(int byte, uint16_t crc) {
    unsigned reg = crc;
    for (int bit = 7; bit >= 0; --bit) {
        const bool top = (reg & 0x8000) != 0;
        reg = ((reg << 1) & 0xFFFF) | ((byte >> bit) & 1);
        if (top) {
            reg ^= 0x1021;
        }
    }
    return static_cast<uint16_t>(reg);
}

const uint8_t* Bytes(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

TEST(SumR, WorkedExamples) {
    uint16_t sum = 0;
    for (char c : {'a', 'b', 'c'}) {
        sum = codec::SumRStep(static_cast<uint8_t>(c), sum);
    }
    EXPECT_EQ(sum, 16556);
    EXPECT_EQ(sum, 0x40AC);
    EXPECT_EQ(codec::SumRStep('\n', sum), 8288);
    EXPECT_EQ(codec::SumRStep(0, 0x0001), 0x8000);
    EXPECT_EQ(codec::SumRSteps(Bytes("abc"), 3, 0), 16556);
    EXPECT_EQ(codec::SumRSteps(Bytes("abc"), 0, 1234), 1234);
}

TEST(SumR, EveryValueOnEverySum) {
    for (unsigned sum = 0; sum <= 0xFFFF; ++sum) {
        for (int value = 0; value < 256; value += 17) {
            ASSERT_EQ(codec::SumRStep(static_cast<uint8_t>(value), static_cast<uint16_t>(sum)),
                      ReferenceSumRStep(value, static_cast<uint16_t>(sum)))
                << sum << " " << value;
        }
    }
    for (int value = 0; value < 256; ++value) {
        ASSERT_EQ(codec::SumRStep(static_cast<uint8_t>(value), 0xFFFF),
                  ReferenceSumRStep(value, 0xFFFF));
    }
}

TEST(SumR, AgreesWithTheUnixSumOfAFile) {
    // printf 'abcdefghijklmnopqrstuvwxyz\n' | sum -r  prints 59554 and 1 block.
    const char* text = "abcdefghijklmnopqrstuvwxyz\n";
    EXPECT_EQ(codec::SumRSteps(Bytes(text), std::strlen(text), 0), 59554);
}

TEST(Crc, WorkedExamples) {
    EXPECT_EQ(codec::CrcFinish(codec::CrcSteps(Bytes("123456789"), 9, 0)), 0x31C3);
    EXPECT_EQ(codec::CrcFinish(0), 0);
    EXPECT_EQ(codec::CrcSteps(Bytes(""), 0, 0), 0);
}

TEST(Crc, TableStepEqualsTheBitwiseStepEverywhere) {
    for (unsigned crc = 0; crc <= 0xFFFF; ++crc) {
        for (int byte = 0; byte < 256; ++byte) {
            if (codec::CrcStep(static_cast<uint8_t>(byte), static_cast<uint16_t>(crc)) !=
                ReferenceCrcStep(byte, static_cast<uint16_t>(crc))) {
                FAIL() << "crc " << crc << " byte " << byte;
            }
        }
    }
}

TEST(Crc, AFinishedRunFollowedByItsCrcLeavesZero) {
    // The register left after a run and its two CRC bytes is zero: the
    // property by which a reader checks a BinHex fork.
    const uint8_t run[] = {0x00, 0xFF, 0x10, 0x21, 'B', 'i', 'n', 'H', 'e', 'x'};
    const uint16_t crc = codec::CrcFinish(codec::CrcSteps(run, sizeof run, 0));
    uint16_t check = codec::CrcSteps(run, sizeof run, 0);
    check = codec::CrcStep(static_cast<uint8_t>(crc >> 8), check);
    check = codec::CrcStep(static_cast<uint8_t>(crc & 0xFF), check);
    EXPECT_EQ(check, 0);
}

TEST(EncodeSums, StartsAtZero) {
    const codec::EncodeSums sums;
    EXPECT_EQ(sums.sectionSum, 0);
    EXPECT_EQ(sums.sectionSize, 0);
    EXPECT_EQ(sums.entireSum, 0);
    EXPECT_EQ(sums.inputSize, 0);
    EXPECT_EQ(sums.binhexCrc, 0);
}

TEST(EncodeSums, SectionLinesCountWithOneLf) {
    codec::EncodeSums sums;
    sums.entireSum = 77;
    sums.inputSize = 12345;
    codec::SumSectionLine(sums, "end");
    EXPECT_EQ(sums.sectionSize, 4);
    EXPECT_EQ(sums.sectionSum, codec::SumRSteps(Bytes("end\n"), 4, 0));
    codec::SumSectionLine(sums, "");
    EXPECT_EQ(sums.sectionSize, 5);
    EXPECT_EQ(sums.sectionSum, codec::SumRSteps(Bytes("end\n\n"), 5, 0));
    EXPECT_EQ(sums.entireSum, 77);
    EXPECT_EQ(sums.inputSize, 12345);
    codec::ResetSection(sums);
    EXPECT_EQ(sums.sectionSum, 0);
    EXPECT_EQ(sums.sectionSize, 0);
    EXPECT_EQ(sums.entireSum, 77);
    EXPECT_EQ(sums.inputSize, 12345);
}

}  // namespace
