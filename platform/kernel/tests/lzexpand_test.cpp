// The expansion library by handle: compressed files read expanded, other
// files as they are, damaged ones as read errors, and its names and limits.
#include "platform/lzexpand.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/syscalls.h"
#include "platform/szdd.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace {

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Builds the whole compressed file in memory, so that tests can cut it, alter a byte or append to
// it before it goes to disk. `missing` is the last character of the original name, kept in the
// header; 0 stands for none. A failed compression marks the test as failed but still returns what
// there is.
std::string Compressed(const std::string& data, char missing) {
    std::vector<unsigned char> file;
    EXPECT_TRUE(platform::szdd::Compress(reinterpret_cast<const unsigned char*>(data.data()),
                                         data.size(), static_cast<unsigned char>(missing), file));
    return std::string(file.begin(), file.end());
}

// Each test runs on its own fixture object and so with its own scratch directory; names used
// twice, such as "a.tx_", never meet.
class LzExpand : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test builds paths on an empty
    // directory name.
    void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
    std::string Path(const std::string& name) const { return scratch_.File(name); }

    // All of the file read through LZRead in pieces of `piece` bytes; the
    // last result (0 at the end, or an error) in `last`.
    std::string ReadAll(const std::string& name, int piece, int* last) {
        // The file handle is handed to LZInit and not closed here: after a successful LZInit the
        // LZ handle stands for both, and LZClose ends it.
        const HFILE file = _lopen(Path(name).c_str(), OF_READ);
        EXPECT_GE(file, 0);
        const int lz = LZInit(file);
        EXPECT_GE(lz, LZ_HANDLE_BASE);
        std::string out;
        std::vector<char> buffer(static_cast<size_t>(piece));
        int got = 0;
        // Only a positive result is appended; 0 and the negative error codes both end the loop,
        // and the caller tells them apart through `last`.
        while ((got = LZRead(lz, buffer.data(), piece)) > 0) {
            out.append(buffer.data(), static_cast<size_t>(got));
        }
        *last = got;
        LZClose(lz);
        return out;
    }

    testsupport::ScratchDirectory scratch_;
};

TEST_F(LzExpand, ACompressedFileReadsExpandedInAnyPieces) {
    // 80999 bytes in all: bytes that hardly compress, a long run, then more random bytes. The
    // pieces go from one byte to 200000, more than the whole file, so a read may neither depend on
    // its size nor report bytes beyond the end.
    const std::string data = RandomBytes(50000, 1) + std::string(30000, 'z') + RandomBytes(999, 2);
    WriteFile(Path("data.bi_"), Compressed(data, 'n'));
    for (int piece : {1, 100, 16384, 200000}) {
        // Starts at 1, so that the 0 expected below can only come from ReadAll.
        int last = 1;
        EXPECT_EQ(ReadAll("data.bi_", piece, &last), data) << piece;
        EXPECT_EQ(last, 0);
    }
}

TEST_F(LzExpand, DataThatEndsInARepeatReadsToItsEndInSmallPieces) {
    // The last input byte comes long before the last output byte: the
    // repeat gives the rest from the window alone.
    for (const std::string& data :
         {std::string(5000, 'a'), std::string("xyz") + std::string(40, ' '),
          RandomBytes(3000, 7) + RandomBytes(3000, 7)}) {
        // The third text asks for the same 3000 bytes twice, so its second half can refer back
        // 3000 bytes, within the format's 4096-byte window. Pieces of 1 and 2 are shorter than the
        // shortest repeat of 3 bytes, so a repeat has to be carried over from one LZRead to the
        // next.
        WriteFile(Path("ends.re_"), Compressed(data, 'p'));
        for (int piece : {1, 2, 17, 16384}) {
            int last = 1;
            // Compared as a bool, so a failure prints the piece size and not thousands of raw
            // bytes.
            EXPECT_TRUE(ReadAll("ends.re_", piece, &last) == data) << piece;
            EXPECT_EQ(last, 0) << piece;
        }
    }
}

TEST_F(LzExpand, AFileThatIsNotCompressedPassesThrough) {
    // The short texts end before the eight-byte signature is complete, even the one that begins
    // like it, and so count as plain. They still get an LZ handle, which ReadAll checks, so
    // callers need not know which kind of file they have.
    for (const std::string& data : {std::string(), std::string("SZ"), std::string("SZDD\x88\xF0"),
                                    std::string("short"), RandomBytes(40000, 4)}) {
        WriteFile(Path("plain"), data);
        int last = 1;
        EXPECT_EQ(ReadAll("plain", 16384, &last), data);
        EXPECT_EQ(last, 0);
    }
}

TEST_F(LzExpand, ADamagedFileIsAReadErrorEveryTime) {
    std::string file = Compressed(RandomBytes(40000, 6), 'x');
    // The header still promises 40000 bytes. Two full reads give 32768; the third needs the other
    // 7232 and runs into the cut.
    file.resize(file.size() - 100);
    WriteFile(Path("cut.bi_"), file);
    const HFILE handle = _lopen(Path("cut.bi_").c_str(), OF_READ);
    const int lz = LZInit(handle);
    ASSERT_GE(lz, LZ_HANDLE_BASE);
    std::vector<char> buffer(16384);
    int got = 0;
    int reads = 0;
    while ((got = LZRead(lz, buffer.data(), 16384)) == 16384) {
        ++reads;
    }
    EXPECT_EQ(got, LZERROR_READ) << "after " << reads << " full reads";
    // The error has to stay: a caller that reads again must not get 0 and take the cut file for a
    // complete one.
    EXPECT_EQ(LZRead(lz, buffer.data(), 16384), LZERROR_READ);
    LZClose(lz);
}

TEST_F(LzExpand, DataBeyondTheSizeIsAReadError) {
    // The header gives a size of 9 for "some text", and four bytes follow its data. Only the last
    // result counts here; it starts at 0, the value of a clean end, so that a missed error shows.
    WriteFile(Path("long.tx_"), Compressed("some text", 't') + "more");
    int last = 0;
    ReadAll("long.tx_", 100, &last);
    EXPECT_EQ(last, LZERROR_READ);
}

TEST_F(LzExpand, InitTellsItsErrors) {
    EXPECT_EQ(LZInit(-1), LZERROR_BADINHANDLE);
    EXPECT_EQ(LZInit(9999), LZERROR_BADINHANDLE);

    std::string other = Compressed("abc", 'c');
    // Byte 8 follows the signature and names the method. With the signature whole the file counts
    // as compressed, so an unknown method is an error and not a reason to pass the bytes through.
    other[8] = 'Z';
    WriteFile(Path("other"), other);
    HFILE file = _lopen(Path("other").c_str(), OF_READ);
    EXPECT_EQ(LZInit(file), LZERROR_UNKNOWNALG);
    // A failed LZInit does not take the file over; _lclose succeeds only because the handle is
    // still open.
    EXPECT_EQ(_lclose(file), 0) << "the file stays the caller's";

    // Twelve bytes hold the signature, the method, the missing character and two of the four size
    // bytes. Unlike a cut signature, a cut header is a read error.
    WriteFile(Path("head"), Compressed("abc", 'c').substr(0, 12));
    file = _lopen(Path("head").c_str(), OF_READ);
    EXPECT_EQ(LZInit(file), LZERROR_READ);
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(LzExpand, NoMemoryIsGlobAlloc) {
    WriteFile(Path("a.tx_"), Compressed("abc", 't'));
    const HFILE file = _lopen(Path("a.tx_").c_str(), OF_READ);
    platform::SysCalls calls = platform::RealSysCalls();
    // The rest of the table stays real, so the header can be read and only the allocation fails.
    calls.calloc = [](size_t, size_t) -> void* { return nullptr; };
    {
        // The failing table is in force to the end of this block; _lclose below runs with the real
        // calls again.
        platform::ScopedSysCalls scoped(calls);
        EXPECT_EQ(LZInit(file), LZERROR_GLOBALLOC);
    }
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(LzExpand, AtMostSixteenAreOpen) {
    WriteFile(Path("a"), "plain");
    std::vector<int> handles;
    // Plain files take a place in the table too, so uncompressed text is enough to fill it.
    for (int i = 0; i < LZ_MAX_FILES; ++i) {
        handles.push_back(LZOpenFile(Path("a").c_str(), nullptr, OF_READ));
        ASSERT_GE(handles.back(), LZ_HANDLE_BASE);
    }
    const HFILE file = _lopen(Path("a").c_str(), OF_READ);
    // The file itself opened; it is the full table that LZInit reports, with the same code as for
    // missing memory.
    EXPECT_EQ(LZInit(file), LZERROR_GLOBALLOC);
    _lclose(file);
    for (int handle : handles) {
        LZClose(handle);
    }
    // LZClose must give the places back, or a program would run out of them after sixteen files.
    const int again = LZOpenFile(Path("a").c_str(), nullptr, OF_READ);
    EXPECT_GE(again, LZ_HANDLE_BASE);
    LZClose(again);
}

TEST_F(LzExpand, AFailingReadIsAReadError) {
    WriteFile(Path("a.tx_"), Compressed(RandomBytes(9000, 2), 't'));
    // Opened with the real calls, so the header is read and the failure can only meet LZRead.
    const int lz = LZOpenFile(Path("a.tx_").c_str(), nullptr, OF_READ);
    ASSERT_GE(lz, LZ_HANDLE_BASE);
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = [](int, void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    char buffer[100];
    {
        platform::ScopedSysCalls scoped(calls);
        int got = 0;
        // Bytes fetched before the failure may still be handed out; the loop takes them until the
        // error appears.
        while ((got = LZRead(lz, buffer, sizeof buffer)) > 0) {
        }
        EXPECT_EQ(got, LZERROR_READ);
    }
    LZClose(lz);
}

TEST_F(LzExpand, ReadRefusesWhatIsNoLzHandle) {
    char buffer[4];
    EXPECT_EQ(LZRead(LZ_HANDLE_BASE + 3, buffer, 4), LZERROR_BADINHANDLE);
    EXPECT_EQ(LZRead(0, buffer, 4), LZERROR_BADINHANDLE);
    WriteFile(Path("a"), "abc");
    const int lz = LZOpenFile(Path("a").c_str(), nullptr, OF_READ);
    // The handle is valid here, so the bad count and the null buffer get a code of their own.
    EXPECT_EQ(LZRead(lz, buffer, -1), LZERROR_BADVALUE);
    EXPECT_EQ(LZRead(lz, nullptr, 4), LZERROR_BADVALUE);
    LZClose(lz);
}

TEST_F(LzExpand, OpenFileForWritingGivesAFileHandle) {
    OFSTRUCT record{};
    const HFILE file = LZOpenFile(Path("new").c_str(), &record, OF_CREATE | OF_WRITE);
    ASSERT_GE(file, 0);
    // A file opened for writing is never expanded and gets an ordinary handle. The two ranges do
    // not overlap, which lets LZClose take either kind.
    EXPECT_LT(file, LZ_HANDLE_BASE);
    EXPECT_EQ(_lwrite(file, "xyz", 3), 3u);
    LZClose(file);
    EXPECT_EQ(ReadFile(Path("new")), "xyz");
    EXPECT_EQ(LZOpenFile(Path("missing").c_str(), &record, OF_READ), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, OF_ERR_FILE_NOT_FOUND);
}

// One file on the disk and the name expected for it. `missing` matters only when `compressed` is
// set.
struct NameCase {
    const char* name;  // the file's name on the disk
    bool compressed;
    char missing;          // kept in the header
    const char* expanded;  // what GetExpandedName gives
};

class ExpandedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExpandedName, FollowsTheHeader) {
    const NameCase& c = GetParam();
    testsupport::ScratchDirectory scratch;
    // One case has its file in a subdirectory; only the last part of the path may change.
    ASSERT_EQ(mkdir(scratch.File("sub").c_str(), 0700), 0);
    const std::string path = scratch.File(c.name);
    WriteFile(path, c.compressed ? Compressed("data", c.missing) : std::string("data"));
    // Room for the path and its NUL is enough: the character replaces the underscore or the
    // underscore is dropped, so the name never grows.
    std::vector<char> buffer(path.size() + 1);
    ASSERT_EQ(GetExpandedName(path.c_str(), buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.data()), scratch.File(c.expanded));
}

// The underscore gives way to the character in the header, or goes when there is none. It stays
// when dropping it would leave no name ("_") or the result would be ".." ("._" with '.'). A '/' is
// not put into the name and counts as none.
INSTANTIATE_TEST_SUITE_P(Cases, ExpandedName,
                         ::testing::Values(NameCase{"README.TX_", true, 'T', "README.TXT"},
                                           NameCase{"tressi_", true, 'l', "tressil"},
                                           NameCase{"a.txt_", true, 0, "a.txt"},
                                           NameCase{"sub/lib.s_", true, 'o', "sub/lib.so"},
                                           NameCase{"plain.tx_", false, 0, "plain.tx_"},
                                           NameCase{"noscore", true, 'x', "noscore"},
                                           NameCase{"_", true, 0, "_"},
                                           NameCase{"x.b_", true, '/', "x.b"},
                                           NameCase{"._", true, '.', "._"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores:
                             // "sub/lib.s_" becomes "sub_lib_s__compressed".
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name + (info.param.compressed ? "_compressed" : "_plain");
                         });

TEST(ExpandedNameOf, AMissingFileIsABadHandle) {
    char buffer[64];
    EXPECT_EQ(GetExpandedName("/nonexistent/x.tx_", buffer), LZERROR_BADINHANDLE);
}

TEST(LoadLibraryOfTheLayer, AnswersForTheExpansionLibraryOnly) {
    for (const char* name :
         {"LZEXPAND.DLL", "lzexpand.dll", "LZEXPAND", "C:\\WINDOWS\\LZEXPAND.DLL"}) {
        // Letter case, a directory in front and a left-out extension make no difference. Errors
        // come back as values below HINSTANCE_ERROR in place of a handle, hence the comparison as
        // a number.
        HINSTANCE module = LoadLibrary(name);
        EXPECT_GE(reinterpret_cast<uintptr_t>(module), static_cast<uintptr_t>(HINSTANCE_ERROR))
            << name;
        EXPECT_TRUE(IsLibraryHandle(module));
        FreeLibrary(module);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(LoadLibrary("VER.DLL")),
              static_cast<uintptr_t>(LOADLIBRARY_NOT_FOUND));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(LoadLibrary(nullptr)),
              static_cast<uintptr_t>(LOADLIBRARY_NOT_FOUND));
    {
        platform::ScopedMissingModule missing("LZEXPAND.DLL");
        EXPECT_EQ(reinterpret_cast<uintptr_t>(LoadLibrary("LZEXPAND.DLL")),
                  static_cast<uintptr_t>(LOADLIBRARY_NOT_FOUND));
    }
    // The module is missing only while the object above lives; afterwards the same name loads
    // again.
    HINSTANCE back = LoadLibrary("LZEXPAND.DLL");
    EXPECT_TRUE(IsLibraryHandle(back));
    FreeLibrary(back);
}

}  // namespace
