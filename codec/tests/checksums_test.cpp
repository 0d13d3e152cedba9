#include "codec/checksums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "guarded_memory.h"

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

// CRC-16/XMODEM of `count` bytes bit by bit, from `crc`: each byte enters
// the register's top, and 0x1021 is added whenever a set bit leaves it.
uint16_t ReferenceDirectCrc(const uint8_t* data, size_t count, uint16_t crc) {
    unsigned reg = crc;
    for (size_t i = 0; i < count; ++i) {
        reg ^= unsigned{data[i]} << 8;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 0x8000) != 0 ? ((reg << 1) ^ 0x1021) & 0xFFFF : (reg << 1) & 0xFFFF;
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

// The direct CRC of runs by each coder this processor runs, against the
// bit-by-bit CRC.
class DirectCrc : public ::testing::TestWithParam<codec::CrcCoder> {
  protected:
    void SetUp() override {
        if (!codec::CrcCoderRuns(GetParam())) {
            GTEST_SKIP() << "this processor does not run the carry-less multiply coder";
        }
    }
    uint16_t Crc(const uint8_t* data, size_t count, uint16_t crc) const {
        return codec::DirectCrcBy(GetParam(), data, count, crc);
    }
};

TEST_P(DirectCrc, WorkedExamplesAndTheAugmentedForm) {
    EXPECT_EQ(Crc(Bytes("123456789"), 9, 0), 0x31C3);
    EXPECT_EQ(Crc(Bytes(""), 0, 0x1234), 0x1234);
    std::mt19937 random(16);
    std::vector<uint8_t> run(5000);
    for (uint8_t& byte : run) {
        byte = static_cast<uint8_t>(random());
    }
    // The direct CRC of a run equals the augmented register after it and
    // two zero steps, at every length.
    uint16_t augmented = 0;
    for (size_t length = 0; length <= run.size(); ++length) {
        ASSERT_EQ(Crc(run.data(), length, 0), codec::CrcFinish(augmented)) << length;
        if (length < run.size()) {
            augmented = codec::CrcStep(run[length], augmented);
        }
    }
}

// Each byte value at each place of a run as long as four folds, two single
// folds and a tail: a byte the folding drops or moves shows here.
TEST_P(DirectCrc, EveryByteValueAtEveryPlace) {
    std::mt19937 random(17);
    constexpr size_t LENGTH = 64 + 64 + 32 + 7;
    std::vector<uint8_t> run(LENGTH);
    for (uint8_t& byte : run) {
        byte = static_cast<uint8_t>(random());
    }
    for (size_t place = 0; place < LENGTH; ++place) {
        const uint8_t kept = run[place];
        for (int value = 0; value < 256; ++value) {
            run[place] = static_cast<uint8_t>(value);
            const auto start = static_cast<uint16_t>(random());
            if (Crc(run.data(), LENGTH, start) != ReferenceDirectCrc(run.data(), LENGTH, start)) {
                FAIL() << "value " << value << " at " << place;
            }
        }
        run[place] = kept;
    }
}

// Every length at every alignment, from any CRC, in memory that ends with the
// run; and a run split anywhere gives the CRC of the whole.
TEST_P(DirectCrc, EveryLengthAlignmentStartAndSplit) {
    std::mt19937 random(18);
    for (size_t length = 0; length <= 300; ++length) {
        for (size_t shift = 0; shift < 16; ++shift) {
            Guarded memory(length + shift);
            uint8_t* run = memory.data() + shift;
            for (size_t i = 0; i < length; ++i) {
                run[i] = static_cast<uint8_t>(random());
            }
            const auto start = static_cast<uint16_t>(random());
            const uint16_t whole = ReferenceDirectCrc(run, length, start);
            ASSERT_EQ(Crc(run, length, start), whole) << length << " at " << shift;
            const size_t split = length == 0 ? 0 : random() % (length + 1);
            ASSERT_EQ(Crc(run + split, length - split, Crc(run, split, start)), whole)
                << length << " split at " << split;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Coders, DirectCrc,
                         ::testing::Values(codec::CrcCoder::TABLES, codec::CrcCoder::CLMUL),
                         [](const ::testing::TestParamInfo<codec::CrcCoder>& info) {
                             return info.param == codec::CrcCoder::TABLES ? "tables" : "clmul";
                         });

}  // namespace
