// KAVRIL3 on a file made from the fuzzer's bytes, read and then written by a
// script of calls that the bytes spell. The first byte is the mode, the
// second picks the buffer size; the rest is split in two: a pattern that,
// repeated, makes a file of up to 800 KB (so reads and writes go well beyond
// a handle's first 64 KiB), and the script. Each read, seek and position
// query is checked against the plain model of the rules, and the written
// file against the bytes put, translated as the mode says.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/kv_reference.h"
#include "kavril3.h"
#include "testsupport/fuzz_scratch.h"

namespace {

// The most bytes a script reads or writes.
constexpr size_t kMostMoved = 600000;

void Check(bool same) {
    if (!same) {
        __builtin_trap();
    }
}

// The process's scratch folder (removed when it ends).
const std::string& Directory() {
    return fuzzsupport::Scratch::Get().path();
}

// Reads the script's calls through a handle and the model side by side.
void ReadByScript(const std::string& path, const std::string& content, int mode,
                  const uint8_t* script, size_t length) {
    const int16_t handle = KVLOPEN(path.c_str(), OF_READ, static_cast<int16_t>(mode));
    Check(handle >= 0);
    kvtest::ReferenceReader reference(content, mode);
    static std::vector<char> buffer(2 * 600000 + 2);
    int lastLine = 0;
    // A script that reads the file again and again is cut short: a few
    // rounds show what many would.
    size_t delivered = 0;
    for (size_t at = 0; at + 3 <= length && delivered < kMostMoved; at += 3) {
        const uint8_t kind = script[at];
        const unsigned a = script[at + 1];
        const unsigned b = script[at + 2];
        switch (kind % 6) {
            case 0: {
                const int n = 2 + static_cast<int>(a);
                const kvtest::LineRead expected = reference.GetLine(n);
                const int16_t got = KVGETS(handle, buffer.data(), static_cast<int16_t>(n));
                Check(got == expected.result);
                Check(std::memcmp(buffer.data(), expected.stored.data(), expected.stored.size()) ==
                      0);
                Check(buffer[expected.stored.size()] == '\0');
                Check(KVISEOF(handle) == (reference.AtEnd() ? 1 : 0));
                delivered += expected.stored.size();
                lastLine = got;
                break;
            }
            case 1:
            case 5: {
                const int32_t count =
                    kind % 6 == 5 ? static_cast<int32_t>(a * b % 32768)
                                  : static_cast<int32_t>((a << 8 | b) * ((kind & 0x80) ? 9 : 1));
                const kvtest::LineRead expected = reference.GetBlock(count);
                const int32_t got = KVGETBL(handle, buffer.data(), count);
                Check(got == expected.result);
                Check(std::memcmp(buffer.data(), expected.stored.data(), expected.stored.size()) ==
                      0);
                if (mode & KV_FTYPE_TEXT) {
                    Check(buffer[expected.stored.size()] == '\0');
                }
                // A seek leaves the status alone; a read that takes a
                // character sets it anew.
                if (count > 0) {
                    Check(KVISEOF(handle) == (reference.AtEnd() ? 1 : 0));
                }
                delivered += expected.stored.size();
                lastLine = 0;
                break;
            }
            case 2: {
                // Anywhere in the file, or a short way back from here
                // (into what the buffer may still hold).
                const size_t here = reference.Position();
                const size_t target = (kind & 0x40) ? here - (a << 8 | b) * 4u % (here + 1)
                                                    : ((a << 8 | b) * 37u) % (content.size() + 1);
                const int origin = static_cast<int>(kind / 6 % 3);
                const int64_t offset =
                    origin == 0 ? static_cast<int64_t>(target)
                    : origin == 1
                        ? static_cast<int64_t>(target) - static_cast<int64_t>(reference.Position())
                        : static_cast<int64_t>(target) - static_cast<int64_t>(content.size());
                Check(KVSEEK(handle, static_cast<int32_t>(offset), static_cast<int16_t>(origin)) ==
                      static_cast<int32_t>(target));
                reference.Seek(target);
                lastLine = 0;
                break;
            }
            case 3:
                Check(KVTELL(handle) == static_cast<int32_t>(reference.Position()));
                break;
            case 4:
                // A step back over the line just read.
                if (lastLine > 0) {
                    const size_t back = reference.Position() - static_cast<size_t>(lastLine);
                    Check(KVSEEK(handle, -lastLine, 1) == static_cast<int32_t>(back));
                    reference.Seek(back);
                    lastLine = 0;
                }
                break;
        }
        Check(KVISERROR(handle) == 0);
    }
    Check(KVCLOSE(handle) == 0);
}

// Puts pieces of the content by the script's calls; the file must hold them.
void WriteByScript(const std::string& path, const std::string& content, int mode,
                   const uint8_t* script, size_t length) {
    const int16_t handle = KVLOPEN(path.c_str(), OF_CREATE, static_cast<int16_t>(mode));
    Check(handle >= 0);
    const bool translate = (mode & 6) == 6;
    std::string expected;
    char last = static_cast<char>(0xFF);
    // The bytes put, translated: runs up to each LF at once.
    auto expect = [&](const char* bytes, size_t count) {
        while (count > 0) {
            const void* lf = translate ? std::memchr(bytes, '\n', count) : nullptr;
            const size_t run =
                lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - bytes) : count;
            expected.append(bytes, run);
            if (run > 0) {
                last = bytes[run - 1];
            }
            if (run == count) {
                return;
            }
            if (last != '\r') {
                expected += '\r';
            }
            expected += '\n';
            last = '\n';
            bytes += run + 1;
            count -= run + 1;
        }
    };
    for (size_t at = 0; at + 3 <= length && expected.size() < kMostMoved; at += 3) {
        const uint8_t kind = script[at];
        const size_t from = (script[at + 1] * 977u) % content.size();
        const size_t most = content.size() - from;
        switch (kind % 5) {
            case 0: {
                std::string text =
                    content.substr(from, std::min<size_t>(most, script[at + 2] * 3u));
                text.resize(std::strlen(text.c_str()));
                Check(KVPUTS(handle, text.c_str()) == static_cast<int16_t>(text.size()));
                expect(text.data(), text.size());
                break;
            }
            case 1: {
                const auto count =
                    static_cast<int16_t>(std::min<size_t>(most, script[at + 2] * 128u));
                Check(KVPUTB(handle, content.data() + from, count) == count);
                expect(content.data() + from, static_cast<size_t>(count));
                break;
            }
            case 2: {
                const auto count =
                    static_cast<int32_t>(std::min<size_t>(most, script[at + 2] * 1500u));
                Check(KVPUTBL(handle, content.data() + from, count) == count);
                expect(content.data() + from, static_cast<size_t>(count));
                break;
            }
            case 3:
                Check(KVFLUSH(handle) >= 0);
                break;
            case 4:
                Check(KVTELL(handle) == static_cast<int32_t>(expected.size()));
                break;
        }
        Check(KVISERROR(handle) == 0);
    }
    Check(KVCLOSE(handle) == 0);
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string written(static_cast<size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(written.data(), static_cast<std::streamsize>(written.size()));
    Check(written == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const int mode = data[0] & 0x0F;
    static const char* const kBufferSizes[] = {"512", "1000", "8192", "32768"};
    LIBMAIN(kBufferSizes[data[1] % 4]);
    const size_t split = 2 + (size - 2) / 2;
    const std::string pattern(reinterpret_cast<const char*>(data) + 2, split - 2);
    const uint8_t* script = data + split;
    const size_t scriptLength = size - split;
    std::string content;
    const size_t length =
        1 + (static_cast<size_t>(script[0]) * 1571u + pattern.size()) * 4 % 800000;
    while (content.size() < length) {
        content += pattern.empty() ? std::string("x\n") : pattern;
    }
    content.resize(length);
    const std::string in = Directory() + "/in.txt";
    const std::string out = Directory() + "/out.txt";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    ReadByScript(in, content, mode, script, scriptLength);
    WriteByScript(out, content, mode, script, scriptLength);
    unlink(in.c_str());
    unlink(out.c_str());
    return 0;
}
