// szdd_compress INPUT [OUTPUT]: writes INPUT in the COMPRESS tool's format.
// Without OUTPUT, the output is INPUT's name with its last character
// replaced by '_'; that character is kept in the header, so the expansion
// library gives the file its name back. The output takes the input's
// permissions and modification time. Exit status 0, or 1 with a message.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/filetime.h"
#include "platform/replace.h"
#include "platform/szdd.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "szdd_compress: %s\n", message.c_str());
    return 1;
}

// Appends blocks until a read of 0 bytes marks the end, so short reads do no harm. The error value
// must be tested before the insert: as a UINT it is a huge count that would run far past `block`.
bool ReadAll(HFILE file, std::vector<unsigned char>& data) {
    unsigned char block[65536];
    for (;;) {
        const UINT n = _lread(file, block, sizeof block);
        if (n == static_cast<UINT>(HFILE_ERROR)) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        data.insert(data.end(), block, block + n);
    }
}

// Writes pieces of at most 1 MiB, so the cast to UINT cannot cut a size short: 2.5 MiB goes out as
// 1, 1 and 0.5. A short write counts as failure, and empty data succeeds without a write.
bool WriteAll(HFILE file, const std::vector<unsigned char>& data) {
    size_t done = 0;
    while (done < data.size()) {
        const size_t take = data.size() - done < (1u << 20) ? data.size() - done : (1u << 20);
        if (_lwrite(file, data.data() + done, static_cast<UINT>(take)) != take) {
            return false;
        }
        done += take;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: szdd_compress INPUT [OUTPUT]\n");
        return 2;
    }
    const std::string input = argv[1];
    const size_t slash = input.rfind('/');
    const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    // The name is empty when INPUT ends in '/'. A final '_' is refused only without OUTPUT,
    // because the derived name would then be the input's own.
    if (name.empty() || (argc == 2 && name.back() == '_')) {
        return Fail(input + ": the name must not end in '_'");
    }
    // "disk/tressil" becomes "disk/tressi_", and the 'l' goes to Compress as the character to
    // keep.
    const std::string output = argc == 3 ? argv[2] : input.substr(0, input.size() - 1) + "_";

    const HFILE source = _lopen(input.c_str(), OF_READ);
    if (source == HFILE_ERROR) {
        return Fail("cannot open " + input);
    }
    std::vector<unsigned char> data;
    std::vector<unsigned char> packed;
    if (!ReadAll(source, data)) {
        _lclose(source);
        return Fail("cannot read " + input);
    }
    if (!platform::szdd::Compress(data.data(), data.size(), static_cast<unsigned char>(name.back()),
                                  packed)) {
        _lclose(source);
        return Fail(input + " is too large for the format (4 GiB or more)");
    }
    char temporary[4096];
    // The packed bytes go to the file named in `temporary`; from here a failure must abandon it,
    // and OUTPUT takes its place only at the commit.
    const HFILE target = CreateReplacement(output.c_str(), temporary, sizeof temporary);
    if (target == HFILE_ERROR) {
        _lclose(source);
        return Fail("cannot create " + output);
    }
    if (!WriteAll(target, packed)) {
        AbandonReplacement(target, temporary);
        _lclose(source);
        return Fail("cannot write " + output);
    }
    // Done after the last write, which would otherwise set a new modification time, and before the
    // commit, so the file has both when it takes its name. This is why the source stays open until
    // now.
    CopyFilePermissions(source, target);
    CopyFileDateTime(source, target);
    _lclose(source);
    if (CommitReplacement(target, temporary, output.c_str()) != 0) {
        return Fail("cannot write " + output);
    }
    return 0;
}
