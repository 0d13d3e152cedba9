// The COMPRESS tool's format: our expansion against a plain reference, our
// compressor through it, and every kind of damage read as damage.
#include "platform/szdd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testsupport/random_bytes.h"

namespace {

using platform::szdd::Compress;
using platform::szdd::Expander;
using platform::szdd::ExpandFile;
using platform::szdd::Header;
using platform::szdd::HeaderKind;
using platform::szdd::ReadHeader;
using Bytes = std::vector<unsigned char>;

Bytes Of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// What mscompress writes for "hello hello hello hello world\n".
const Bytes PEER_FILE = {0x53, 0x5a, 0x44, 0x44, 0x88, 0xf0, 0x27, 0x33, 0x41, 0x00, 0x1e,
                         0x00, 0x00, 0x00, 0xbf, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x20, 0xf0,
                         0xfd, 0x6f, 0x7f, 0x20, 0x77, 0x6f, 0x72, 0x6c, 0x64, 0x0a};

// One item of a compressed stream: a literal, or a repeat from a window slot.
struct Item {
    bool literal;
    unsigned char byte;
    // Where copying starts in the 4096-byte window, 0 to 4095. Literals leave it unused.
    unsigned slot;
    // A repeat is 3 to 18 bytes long, because the stream stores length - 3 in four bits.
    unsigned length;
};

// The stream's bytes, written as plainly as the format reads.
Bytes Encode(const std::vector<Item>& items, uint32_t size, unsigned char missing = 0) {
    Bytes out(platform::szdd::HEADER_SIZE);
    platform::szdd::WriteHeader(Header{missing, size}, out.data());
    size_t flagAt = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // Each group of up to eight items is led by a flag byte. Its place is remembered, since
        // its bits are only known as the items follow.
        if (i % 8 == 0) {
            flagAt = out.size();
            out.push_back(0);
        }
        const Item& item = items[i];
        if (item.literal) {
            // A set bit means a literal, and the first item of the group has the lowest bit.
            out[flagAt] = static_cast<unsigned char>(out[flagAt] | (1u << (i % 8)));
            out.push_back(item.byte);
        } else {
            // Low eight bits of the slot first, then its top four bits above the length. Slot 4080
            // (0xFF0) with length 16 gives 0xF0 and 0xFD, the pair found in PEER_FILE.
            out.push_back(static_cast<unsigned char>(item.slot & 0xFF));
            out.push_back(
                static_cast<unsigned char>(((item.slot >> 4) & 0xF0) | (item.length - 3)));
        }
    }
    return out;
}

// The reference: a window of blanks, written from slot 4080 on.
Bytes Reference(const std::vector<Item>& items) {
    std::vector<unsigned char> window(4096, ' ');
    unsigned at = 4080;
    Bytes out;
    for (const Item& item : items) {
        if (item.literal) {
            out.push_back(item.byte);
            window[at] = item.byte;
            at = (at + 1) % 4096;
            continue;
        }
        // Copies byte by byte because a repeat may overlap its own output. With "hello " written
        // from slot 4080, a repeat of 16 from there reads its own first bytes again from the
        // seventh on.
        for (unsigned k = 0; k < item.length; ++k) {
            const unsigned char byte = window[(item.slot + k) % 4096];
            out.push_back(byte);
            window[at] = byte;
            at = (at + 1) % 4096;
        }
    }
    return out;
}

// Random valid streams: repeats only from slots this stream has written.
std::vector<Item> RandomItems(std::mt19937& random, size_t count) {
    std::vector<Item> items;
    // Counts expanded bytes, not items, because it fixes the next window slot: (4080 + produced) %
    // 4096.
    size_t produced = 0;
    for (size_t i = 0; i < count; ++i) {
        if (produced == 0 || random() % 3 == 0) {
            items.push_back({true, static_cast<unsigned char>(random()), 0, 0});
            ++produced;
            continue;
        }
        // Stops at 4095, since a distance of 4096 would name the slot about to be written, which
        // counts as damage.
        const size_t reach = produced < 4095 ? produced : 4095;
        const size_t distance = 1 + random() % reach;
        // After 6 bytes, a distance of 6 gives slot 4080, the first one written. The subtraction
        // cannot go below zero because distance is at most produced.
        const unsigned slot = static_cast<unsigned>((4080 + produced - distance) % 4096);
        const unsigned length = 3 + random() % 16;
        items.push_back({false, 0, slot, length});
        produced += length;
    }
    return items;
}

TEST(Szdd, ExpandsWhatThePeerWrote) {
    Bytes out;
    // Flag byte 0xBF stands for six literals "hello ", a repeat of 16 and the literal "o"; 0x7F
    // stands for the seven literals " world\n". That is 6 + 16 + 1 + 7 = 30 bytes, the 0x1E in the
    // header.
    ASSERT_TRUE(ExpandFile(PEER_FILE.data(), PEER_FILE.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello hello hello hello world\n");
}

TEST(Szdd, HeadersAreToldApart) {
    Header header{};
    EXPECT_EQ(ReadHeader(PEER_FILE.data(), PEER_FILE.size(), header), HeaderKind::Compressed);
    EXPECT_EQ(header.expandedSize, 30u);
    EXPECT_EQ(header.missingChar, 0);
    EXPECT_EQ(ReadHeader(PEER_FILE.data(), 7, header), HeaderKind::Plain) << "magic cut short";
    // One byte short of the 14-byte header, but with the 8-byte magic whole, so the file is known
    // for what it is.
    EXPECT_EQ(ReadHeader(PEER_FILE.data(), 13, header), HeaderKind::Truncated);
    Bytes other = PEER_FILE;
    // Byte 8, just after the magic, names the method; PEER_FILE has 0x41, 'A', there. A change
    // inside the magic, as in byte 3 below, makes the file Plain instead.
    other[8] = 'B';
    EXPECT_EQ(ReadHeader(other.data(), other.size(), header), HeaderKind::UnknownMethod);
    other = PEER_FILE;
    other[3] = 'X';
    EXPECT_EQ(ReadHeader(other.data(), other.size(), header), HeaderKind::Plain);
}

TEST(Szdd, RandomStreamsExpandAsTheReferenceSays) {
    // A fixed seed gives the same streams on each run, so the round number in a failure is enough
    // to find it again.
    std::mt19937 random(12);
    for (int round = 0; round < 200; ++round) {
        const std::vector<Item> items = RandomItems(random, 1 + random() % 2000);
        const Bytes expected = Reference(items);
        const Bytes file = Encode(items, static_cast<uint32_t>(expected.size()));
        Bytes out;
        ASSERT_TRUE(ExpandFile(file.data(), file.size(), out)) << "round " << round;
        ASSERT_EQ(out, expected) << "round " << round;
    }
}

TEST(Szdd, WhereTheInputAndOutputPiecesEndDoesNotMatter) {
    std::mt19937 random(5);
    const std::vector<Item> items = RandomItems(random, 3000);
    const Bytes expected = Reference(items);
    const Bytes file = Encode(items, static_cast<uint32_t>(expected.size()));
    // Pieces of one byte part the two bytes of a repeat and part flags from their items. Output
    // pieces below 18 bytes make a long repeat continue over several calls, so the Expander has to
    // keep its place between them.
    for (size_t inPiece : {1u, 2u, 3u, 7u, 64u, 4096u}) {
        for (size_t outPiece : {1u, 5u, 18u, 1000u, 16384u}) {
            Expander expander(static_cast<uint32_t>(expected.size()));
            Bytes out;
            // The Expander takes only the stream; the size from the header goes to its
            // constructor.
            size_t at = platform::szdd::HEADER_SIZE;
            std::vector<unsigned char> block(outPiece);
            while (!expander.Done() && !expander.Malformed()) {
                // Can be 0 once the input is used up, while the rest of a repeat still waits for
                // room in the output.
                const size_t take = std::min(inPiece, file.size() - at);
                size_t consumed = 0;
                const size_t got =
                    expander.Expand(file.data() + at, take, consumed, block.data(), block.size());
                at += consumed;
                out.insert(out.end(), block.begin(), block.begin() + got);
                // A call that neither takes nor gives anything would leave this loop running
                // forever.
                ASSERT_TRUE(got > 0 || consumed > 0) << "no progress";
            }
            EXPECT_FALSE(expander.Malformed());
            EXPECT_EQ(at, file.size());
            EXPECT_EQ(out, expected) << inPiece << " in, " << outPiece << " out";
        }
    }
}

struct Damage {
    const char* name;
    std::vector<Item> items;
    int sizeChange;  // the header's size against what the items give
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage.
// Without it, failure messages would show the struct as raw bytes.
void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.name;
}

class SzddDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(SzddDamage, IsMalformedNeverAWrongResult) {
    const Damage& d = GetParam();
    // Reference reads unwritten slots as blanks, so it gives a length even for repeats that reach
    // before the start. Cases with a sizeChange of 0 therefore fail for the repeat alone, not for
    // a wrong size.
    const Bytes real = Reference(d.items);
    const Bytes file =
        Encode(d.items, static_cast<uint32_t>(static_cast<int>(real.size()) + d.sizeChange));
    Bytes out;
    EXPECT_FALSE(ExpandFile(file.data(), file.size(), out));
    EXPECT_TRUE(out.empty());
}

// Fills slots 4080 to 4082, so 4083 is the slot written next.
const std::vector<Item> ABC = {{true, 'a', 0, 0}, {true, 'b', 0, 0}, {true, 'c', 0, 0}};

// Takes the list by value, so ABC itself stays unchanged for the other cases.
std::vector<Item> With(std::vector<Item> items, Item more) {
    items.push_back(more);
    return items;
}

// RepeatRunsPastTheSize yields 3 + 3 = 6 bytes under a header that says 4, so the size is reached
// inside the repeat. The blanks case reads slots 4064 to 4079, which end just before the first
// slot written.
INSTANTIATE_TEST_SUITE_P(
    Cases, SzddDamage,
    ::testing::Values(Damage{"SizeLargerThanTheData", ABC, 1},
                      Damage{"SizeSmallerThanTheData", ABC, -1},
                      Damage{"RepeatRunsPastTheSize", With(ABC, {false, 0, 4080, 3}), -2},
                      Damage{"RepeatBeforeTheStart", {{false, 0, 0, 5}}, 0},
                      Damage{"RepeatOfBlanksBeforeTheFirstByte", {{false, 0, 4064, 16}}, 0},
                      Damage{"RepeatOfTheSlotBeingWritten", With(ABC, {false, 0, 4083, 3}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Szdd, EveryCutOfAFileIsMalformed) {
    const Bytes data = Of(std::string(300, 'x') + "the end of the story, the end");
    Bytes file;
    ASSERT_TRUE(Compress(data.data(), data.size(), 't', file));
    // Starts with a file that is all header and no stream, and ends one byte short of the whole.
    for (size_t cut = platform::szdd::HEADER_SIZE; cut < file.size(); ++cut) {
        Bytes out;
        EXPECT_FALSE(ExpandFile(file.data(), cut, out)) << "cut at " << cut;
    }
    Bytes out;
    EXPECT_TRUE(ExpandFile(file.data(), file.size(), out));
    EXPECT_EQ(out, data);
}

struct Sample {
    const char* name;
    Bytes data;
};

void PrintTo(const Sample& s, std::ostream* out) {
    *out << s.name;
}

class SzddRoundTrip : public ::testing::TestWithParam<Sample> {};

TEST_P(SzddRoundTrip, OurCompressorWritesWhatExpandsAgain) {
    const Bytes& data = GetParam().data;
    Bytes file;
    // For the Empty sample the pointer may be null, so Compress has to accept that with size 0.
    ASSERT_TRUE(Compress(data.data(), data.size(), 'x', file));
    Header header{};
    ASSERT_EQ(ReadHeader(file.data(), file.size(), header), HeaderKind::Compressed);
    EXPECT_EQ(header.expandedSize, data.size());
    EXPECT_EQ(header.missingChar, 'x');
    Bytes out;
    ASSERT_TRUE(ExpandFile(file.data(), file.size(), out));
    EXPECT_EQ(out, data);
}

Bytes Random(size_t size, uint32_t seed) {
    return Of(testsupport::RandomBytes(size, seed));
}

Bytes Repeated(const std::string& unit, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return Of(text);
}

// The 4096-byte period puts each earlier copy exactly at the slot being written, one further than
// a repeat may reach.
INSTANTIATE_TEST_SUITE_P(
    Samples, SzddRoundTrip,
    ::testing::Values(Sample{"Empty", {}}, Sample{"OneByte", {'q'}},
                      Sample{"Blanks", Bytes(5000, ' ')}, Sample{"Zeros", Bytes(70000, 0)},
                      Sample{"Random", Random(100000, 3)},
                      Sample{"Text",
                             Repeated("the quick brown fox jumps over the lazy dog\n", 900)},
                      Sample{"PeriodAtTheWindowsEdge", Repeated(std::string(4095, 'a') + "b", 5)},
                      Sample{"PeriodPastTheWindow",
                             [] {
                                 // At 4097 bytes the second copy starts when the first byte of the
                                 // unit has already been overwritten in the window.
                                 Bytes unit = Random(4097, 8);
                                 Bytes twice = unit;
                                 twice.insert(twice.end(), unit.begin(), unit.end());
                                 return twice;
                             }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Szdd, RepetitiveDataGetsSmaller) {
    const Bytes text = Repeated("Tressil turns binary files into text. ", 2000);
    Bytes file;
    ASSERT_TRUE(Compress(text.data(), text.size(), 0, file));
    // A full repeat costs 17 bits with its flag for 144 bits of text, about an eighth, so a sixth
    // leaves room for literals and shorter repeats.
    EXPECT_LT(file.size(), text.size() / 6) << "repeats of 18 bytes take 2 bytes and a bit";
    const Bytes noise = Random(20000, 9);
    ASSERT_TRUE(Compress(noise.data(), noise.size(), 0, file));
    // The worst case is all literals, where eight bytes take nine: 14 + 20000 + 2500 + 1 = 22515,
    // the last 1 covering a flag byte for a group that is not full.
    EXPECT_LE(file.size(), platform::szdd::HEADER_SIZE + noise.size() + noise.size() / 8 + 1);
}

}  // namespace
