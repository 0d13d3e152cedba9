// The open and save dialogs answered by a handler, and what the caller reads
// back: names, multiple selections, refusals and cancels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/automation.h"
#include "platform/commdlg.h"
#include "testsupport/files.h"

namespace {

using platform::automation::FileDialogAnswer;
using platform::automation::FileDialogKind;
using platform::automation::FileDialogRequest;
using platform::automation::ScopedFileDialogHandler;

// Answers the open and save dialogs without a person and checks what they write back into the
// caller's record. A test installs a scoped handler, fills an OPENFILENAME through Record, calls
// GetOpenFileName or GetSaveFileName, then reads the buffers, the offsets and
// CommDlgExtendedError. The two console tests install no handler and rely on the dialogs resolving
// the proposed name themselves. The handler has to be in place before the call, and the error code
// belongs to the call just made.
const char kFilter[] = "Encoded Files\0*.UUE;*.XXE\0UU Encoded Files\0*.UUE\0";

// Builds the record that the tests start from. It stores the caller's pointers without copying, so
// the buffers must outlive the record. A null title with size 0 means that no file title is
// wanted. Flags starts without OFN_ALLOWMULTISELECT; a test that wants several names overwrites
// it.
OPENFILENAME Record(char* buffer, DWORD size, char* title = nullptr, DWORD titleSize = 0) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = size;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = titleSize;
    ofn.lpstrTitle = "Encode Output To";
    ofn.Flags = OFN_HIDEREADONLY;
    return ofn;
}

TEST(FileDialogs, HandlerSeesTheRequestAndTheChoiceComesBack) {
    FileDialogRequest seen{};
    ScopedFileDialogHandler handler([&](const FileDialogRequest& request) {
        // The request is copied out so that the checks can run after the dialog has returned.
        seen = request;
        return FileDialogAnswer::Choose({"/tmp/out/file.uue"});
    });
    char name[129] = "file.uue";
    char title[129] = {};
    OPENFILENAME ofn = Record(name, sizeof name, title, sizeof title);
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(seen.kind, FileDialogKind::Save);
    EXPECT_EQ(seen.title, "Encode Output To");
    EXPECT_EQ(seen.proposedName, "file.uue");
    EXPECT_EQ(seen.flags, OFN_HIDEREADONLY);
    // The filter is a run of description and pattern strings, each ended by a NUL, so its four
    // strings make two pairs. The literal's implicit terminator gives the empty string that ends
    // the list.
    ASSERT_EQ(seen.filters.size(), 2u);
    EXPECT_EQ(seen.filters[0].first, "Encoded Files");
    EXPECT_EQ(seen.filters[0].second, "*.UUE;*.XXE");
    EXPECT_EQ(seen.filters[1].second, "*.UUE");
    EXPECT_STREQ(name, "/tmp/out/file.uue");
    EXPECT_STREQ(title, "file.uue");
    // "/tmp/out/" is 9 characters, so the name starts at index 9; "file." adds 5, so the extension
    // starts at 14.
    EXPECT_EQ(ofn.nFileOffset, 9);
    EXPECT_EQ(ofn.nFileExtension, 14);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(FileDialogs, MultipleSelectionIsTheDirectoryThenTheNames) {
    ScopedFileDialogHandler handler([](const FileDialogRequest&) {
        return FileDialogAnswer::Choose({"/data/in/a.uue", "/data/in/b.uue", "/data/in/c.uue"});
    });
    char names[10240] = {};
    OPENFILENAME ofn = Record(names, sizeof names);
    ofn.Flags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // Without OFN_EXPLORER the directory and the names share one string with spaces between them,
    // so a name holding a space could not be told from two names.
    EXPECT_STREQ(names, "/data/in a.uue b.uue c.uue");
}

TEST(FileDialogs, AnExplorerSelectionIsAListThatKeepsEveryName) {
    ScopedFileDialogHandler handler([](const FileDialogRequest&) {
        return FileDialogAnswer::Choose(
            {"/data/my in/a.uue", "/data/my in/c d.uue", "/data/my in/e  f g.uue"});
    });
    char names[10240];
    // Filling with 'x' makes a NUL that the call fails to write show up; a zeroed buffer would
    // hide it.
    std::memset(names, 'x', sizeof names);
    OPENFILENAME ofn = Record(names, sizeof names);
    ofn.Flags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // The list ends with two NULs: the written \0 closes the last name and the literal's own
    // terminator closes the list, 38 bytes in all.
    const char expected[] = "/data/my in\0a.uue\0c d.uue\0e  f g.uue\0";
    // Comparing by length looks past the inner NULs, where a C string comparison would stop after
    // the directory.
    EXPECT_EQ(std::string(names, sizeof expected), std::string(expected, sizeof expected));
    // The directory has 11 characters and its NUL takes index 11, so the first name starts at 12.
    EXPECT_EQ(ofn.nFileOffset, std::strlen("/data/my in") + 1);
    // One name alone is the full name, as without OFN_EXPLORER.
    ScopedFileDialogHandler single(
        [](const FileDialogRequest&) { return FileDialogAnswer::Choose({"/data/my in/c d.uue"}); });
    // The same record goes in again, still holding the previous list, and the handler installed
    // last answers.
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(names, "/data/my in/c d.uue");
    // The character before nFileOffset tells the two forms apart: a slash for one full name, a NUL
    // for a directory followed by names.
    EXPECT_EQ(names[ofn.nFileOffset - 1], '/');
}

TEST(FileDialogs, AnExplorerListThatDoesNotFitTellsTheSizeItNeeds) {
    ScopedFileDialogHandler handler([](const FileDialogRequest&) {
        return FileDialogAnswer::Choose({"/d/a.uue", "/d/b.uue"});
    });
    // The list needs 3 bytes for "/d", 6 for each of the two names and 1 for the closing NUL, 16
    // in all, so 12 cannot hold it.
    char names[12] = {};
    OPENFILENAME ofn = Record(names, sizeof names);
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // On this failure the first two bytes of the buffer are a WORD with the needed size, not text.
    // Copying them out avoids reading a char array through a WORD pointer.
    WORD needed = 0;
    std::memcpy(&needed, names, 2);
    EXPECT_EQ(needed, sizeof "/d\0a.uue\0b.uue\0");
}

// Record leaves OFN_ALLOWMULTISELECT out, so the second path of the answer is dropped without an
// error.
TEST(FileDialogs, WithoutMultiSelectionOnlyTheFirstNameComes) {
    ScopedFileDialogHandler handler([](const FileDialogRequest&) {
        return FileDialogAnswer::Choose({"/data/in/a.uue", "/data/in/b.uue"});
    });
    char names[256] = {};
    OPENFILENAME ofn = Record(names, sizeof names);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(names, "/data/in/a.uue");
}

TEST(FileDialogs, CancelIsErrorZero) {
    ScopedFileDialogHandler handler(
        [](const FileDialogRequest&) { return FileDialogAnswer::Cancel(); });
    char name[129] = "x.uue";
    OPENFILENAME ofn = Record(name, sizeof name);
    EXPECT_FALSE(GetSaveFileName(&ofn));
    // A cancel and a failure both return FALSE; the error code 0 is what marks the cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(FileDialogs, RefusedNameReportsInvalidFileNameWithTheTypedText) {
    ScopedFileDialogHandler handler(
        [](const FileDialogRequest&) { return FileDialogAnswer::InvalidName("bad\x01name"); });
    char name[129] = "x.uue";
    OPENFILENAME ofn = Record(name, sizeof name);
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_INVALIDFILENAME);
    // The refused text replaces the proposed "x.uue", so the caller can show what was typed. The
    // hex escape stops at 'n', which is no hex digit, leaving one control byte between "bad" and
    // "name".
    EXPECT_STREQ(name, "bad\x01name");
}

TEST(FileDialogs, NamesThisDesktopCannotTakeAreRefused) {
    const std::string tooLong = "/tmp/" + std::string(256, 'a');
    // One path has a tab in its name, the other a last component of 256 characters. The longer one
    // needs 262 bytes with its NUL, so the buffer of 400 rules out a size error as the cause.
    for (const std::string& chosen : {std::string("/tmp/a\tb"), tooLong}) {
        ScopedFileDialogHandler handler(
            [&](const FileDialogRequest&) { return FileDialogAnswer::Choose({chosen}); });
        char name[400] = {};
        OPENFILENAME ofn = Record(name, sizeof name);
        EXPECT_FALSE(GetSaveFileName(&ofn)) << chosen;
        EXPECT_EQ(CommDlgExtendedError(), FNERR_INVALIDFILENAME) << chosen;
    }
}

TEST(FileDialogs, ShortBufferReportsTheSizeNeeded) {
    ScopedFileDialogHandler handler([](const FileDialogRequest&) {
        return FileDialogAnswer::Choose({"/tmp/a-long-name.uue"});
    });
    char name[8] = {};
    OPENFILENAME ofn = Record(name, sizeof name);
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD needed = 0;
    std::memcpy(&needed, name, 2);
    // The path has 20 characters, so the size reported is 21: the terminator is counted.
    EXPECT_EQ(needed, std::strlen("/tmp/a-long-name.uue") + 1);
}

TEST(FileDialogs, ConsoleSaveTakesTheProposedNameAsAFullPath) {
    // No handler is installed here, so the result depends on console mode; the assertion stops the
    // test before a real dialog could be asked for.
    ASSERT_TRUE(IsConsoleMode());
    char name[129] = "out.uue";
    OPENFILENAME ofn = Record(name, sizeof name);
    ofn.lpstrInitialDir = "/srv/files";
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(name, "/srv/files/out.uue");
    // A pattern is no file name to save to, so the console answers as if the user had cancelled.
    char wildcard[129] = "*.*";
    OPENFILENAME again = Record(wildcard, sizeof wildcard);
    EXPECT_FALSE(GetSaveFileName(&again));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(FileDialogs, ConsoleOpenTakesAnExistingFileOnlyAndOtherwiseCancels) {
    testsupport::ScratchDirectory dir;
    ASSERT_FALSE(dir.path().empty());
    std::string path = dir.File("in.uue");
    testsupport::WriteFile(path, "begin 644 x\n");
    char name[129];
    // Guards both strcpy calls below: "missing.uue" is longer than "in.uue", and the strict
    // comparison leaves room for the NUL.
    ASSERT_LT(dir.File("missing.uue").size(), sizeof name)
        << "the temporary folder's name is too long for the buffer";
    std::strcpy(name, path.c_str());
    OPENFILENAME ofn = Record(name, sizeof name);
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(name, path.c_str());
    std::strcpy(name, dir.File("missing.uue").c_str());
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // An empty proposal gives the console nothing to open, which also comes back as FALSE.
    name[0] = '\0';
    EXPECT_FALSE(GetOpenFileName(&ofn));
}

}  // namespace
