// Decoding from the window: dropped sets joined or decoded one by one, a set
// of decodes and encodes, the checksum details in the report, a decode
// "Apparently", and a decode that hands its file over to the encoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "jobcore/jobstate.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "shell/ids.h"
#include "shellui/checksum_dialog.h"
#include "shellui/decode_dialogs.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"
#include "window_support.h"

namespace {

using platform::automation::FileDialogAnswer;
using platform::automation::FileDialogKind;
using platform::automation::FileDialogRequest;
using platform::automation::ScopedDialogHandler;
using platform::automation::ScopedFileDialogHandler;
using shelltest::ProgramWindow;
using testsupport::Exists;
using testsupport::ListDirectory;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

using Names = std::vector<std::string>;

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
    // Joining the returned pieces gives back the text unchanged, which lets the tests cut an
    // encoded file between any two lines. A last line without a line feed is kept as it is: "a\nb"
    // gives "a\n" and "b", and an empty text gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

class WindowDecodeJobs : public ProgramWindow {
  protected:
    // GNU uuencode's text for `bytes`, stored as `name`.
    std::string UuText(const std::string& name, const std::string& bytes) {
        // The encoder reads its input from a scratch file in the work folder, while the name in
        // the encoded text comes from the last argument. That argument reaches the shell unquoted,
        // so it must hold no blanks or shell characters; the folder is quoted.
        WriteFile(Work("peer.in"), bytes);
        std::string text;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns a string.
        EXPECT_EQ(testsupport::RunShell("cd '" + Work("") + "' && uuencode peer.in " + name, &text),
                  0);
        // A test that compares the whole directory listing would otherwise find this extra file.
        std::filesystem::remove(Work("peer.in"));
        return text;
    }

    // Drops, then works until idle; the save dialog takes the proposed name.
    void Drop(const Names& names) {
        Names paths;
        for (const std::string& name : names) {
            paths.push_back(Work(name));
        }
        // A fatal failure here leaves only this helper; the calling test runs on to its own
        // checks.
        ASSERT_TRUE(platform::automation::DropFiles(main_, paths));
        Pump();
    }

    // The boxes pile up over a whole test, so a test that drops twice clears them in between to
    // compare only the second run.
    Names BoxTexts() const {
        Names texts;
        for (const auto& box : boxes_) {
            texts.push_back(box.text);
        }
        return texts;
    }
};

TEST_F(WindowDecodeJobs, ThreeDroppedFilesAreJoinedInTheOrderOfTheDrop) {
    Configure({{"decodejoin", "1"}, {"decodemethod", "180"}});
    const std::string original = RandomBytes(6000, 21);
    std::vector<std::string> lines = Lines(UuText("ORIG.BIN", original));
    // Makes sure that each third holds at least ten lines. At 45 bytes a line, 6000 bytes give 134
    // data lines, 137 with the begin line and the two closing lines.
    ASSERT_GT(lines.size(), 30u);
    // Three pieces whose names sort otherwise than the drop gives them.
    const size_t third = lines.size() / 3;
    const char* names[] = {"3.UUE", "1.UUE", "2.UUE"};
    for (int piece = 0; piece < 3; ++piece) {
        std::string text;
        // The last piece also takes the remainder of the division: 137 lines are cut into 45, 45
        // and 47.
        const size_t end = piece == 2 ? lines.size() : (piece + 1) * third;
        for (size_t i = piece * third; i < end; ++i) {
            text += lines[i];
        }
        WriteFile(Work(names[piece]), text);
    }
    // Same order as in the array above, so 3.UUE brings the begin line. A join sorted by name
    // would start with 1.UUE, the middle of the data, and the comparison below would fail.
    Drop({"3.UUE", "1.UUE", "2.UUE"});
    EXPECT_TRUE(ReadFile(Work("ORIG.BIN")) == original);
    ASSERT_EQ(boxes_.size(), 1u);
    // The search starts at the blank before "Successfully", so the test does not fix which input
    // name the box gives for the joined set.
    EXPECT_NE(boxes_[0].text.find(" Successfully UU Decoded as\r\n" + Work("ORIG.BIN")),
              std::string::npos)
        << boxes_[0].text;
    // The joined temporary input is gone; the dropped files stay.
    EXPECT_EQ(ListDirectory(Work("")), (Names{"1.UUE", "2.UUE", "3.UUE", "ORIG.BIN"}));
}

TEST_F(WindowDecodeJobs, WithoutTheJoinEachFileIsDecodedOnItsOwn) {
    Configure({{"decodejoin", "0"}, {"decodemethod", "180"}});
    // Different sizes and seeds make swapped outputs show up. The five bytes of the third file
    // fill only one short data line.
    const std::string a = RandomBytes(700, 22), b = RandomBytes(900, 23), c = RandomBytes(5, 24);
    WriteFile(Work("A.UUE"), UuText("A.BIN", a));
    WriteFile(Work("B.UUE"), UuText("B.BIN", b));
    WriteFile(Work("C.UUE"), UuText("C.BIN", c));
    Drop({"B.UUE", "A.UUE", "C.UUE"});
    EXPECT_TRUE(ReadFile(Work("A.BIN")) == a);
    EXPECT_TRUE(ReadFile(Work("B.BIN")) == b);
    EXPECT_TRUE(ReadFile(Work("C.BIN")) == c);
    // The boxes are compared in sequence, B before A, so this also checks that the files are
    // handled in the order of the drop and not by name.
    EXPECT_EQ(BoxTexts(), (Names{"B.UUE Successfully UU Decoded as\r\n" + Work("B.BIN"),
                                 "A.UUE Successfully UU Decoded as\r\n" + Work("A.BIN"),
                                 "C.UUE Successfully UU Decoded as\r\n" + Work("C.BIN")}));
}

TEST_F(WindowDecodeJobs, AnEncodedNameAndAnotherAreDecodedAndEncoded) {
    Configure({{"decodejoin", "1"}, {"decodemethod", "180"}});
    const std::string x = RandomBytes(1200, 25);
    WriteFile(Work("X.UUE"), UuText("X.BIN", x));
    WriteFile(Work("Y.ZIP"), RandomBytes(800, 26));
    // The join is switched on, yet the two names go separate ways: one box reports a decode, the
    // other an encode.
    Drop({"X.UUE", "Y.ZIP"});
    EXPECT_TRUE(ReadFile(Work("X.BIN")) == x);
    EXPECT_TRUE(ReadFile(Work("Y.uue")).starts_with("begin 644 Y.ZIP"));
    EXPECT_EQ(BoxTexts(), (Names{"X.UUE Successfully UU Decoded as\r\n" + Work("X.BIN"),
                                 "Y.ZIP Successfully UU Encoded to\r\n" + Work("Y.uue")}));
}

TEST_F(WindowDecodeJobs, AFixedMethodDecodesAndJoinsWhateverTheNames) {
    Configure({{"decodejoin", "1"}, {"decodemethod", "182"}});
    const std::string original = RandomBytes(3000, 27);
    std::vector<std::string> lines = Lines(UuText("FIXED.BIN", original));
    const size_t half = lines.size() / 2;
    std::string first, second;
    // Both operands are strings of the same type, so the conditional yields the chosen string
    // itself and the line is appended to it. The first half alone has the begin line, the second
    // alone the end.
    for (size_t i = 0; i < lines.size(); ++i) {
        (i < half ? first : second) += lines[i];
    }
    WriteFile(Work("part.one"), first);
    WriteFile(Work("part.two"), second);
    Drop({"part.one", "part.two"});
    EXPECT_TRUE(ReadFile(Work("FIXED.BIN")) == original);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(WindowDecodeJobs, ChecksumDifferencesAreShownInTheDetailsDialog) {
    // Three SimTel parts with their checksums, made by the program itself.
    Configure({{"decodemethod", "180"},
               {"encodetype", "5"},
               {"encodeoutputsize", "4500"},
               {"encodechecksum", "1"},
               {"usedefaultnames", "1"}});
    WriteFile(Work("DATA.BIN"), RandomBytes(9000, 28));
    Drop({"DATA.BIN"});
    ASSERT_TRUE(Exists(Work("DATA3.uue")));
    std::string last = ReadFile(Work("DATA3.uue"));
    // Only the stated total size is changed, by a text of equal length. The encoded data and the
    // other checksum figures stay as they were, so exactly one difference is to be listed.
    const size_t size = last.find("/9000 entire input file");
    ASSERT_NE(size, std::string::npos);
    last.replace(size, 5, "/9010");
    WriteFile(Work("DATA3.uue"), last);
    // With the source gone, the DATA.BIN found at the end can only come from the decode.
    std::filesystem::remove(Work("DATA.BIN"));
    boxes_.clear();

    std::string caption;
    std::vector<std::string> listed;
    // Set up after the encode, so it answers only dialogs of the decode. The strings it fills are
    // declared before it and therefore outlive it.
    ScopedDialogHandler details([&](HWND dialog) {
        char text[256] = "";
        GetWindowText(dialog, text, sizeof text);
        caption = text;
        HWND list = GetDlgItem(dialog, shellui::IDC_CHECKSUM_LIST);
        const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT is given no buffer length, so an entry must fit into the 256 bytes. The
            // buffer is shared with the caption, which has been copied out by now.
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
        }
        platform::automation::ClickButton(dialog, IDOK);
    });
    Drop({"DATA1.uue", "DATA2.uue", "DATA3.uue"});
    EXPECT_EQ(caption, "TRESSIL Checksum Error Details");
    EXPECT_EQ(listed, (Names{"Output File DATA.BIN Size:\tExpected 9010\tCalculated 9000"}));
    // The details take the place of the success message.
    EXPECT_EQ(BoxTexts(), Names{});
    // A size difference is reported, but the decoded file is kept.
    EXPECT_TRUE(Exists(Work("DATA.BIN")));
}

TEST_F(WindowDecodeJobs, ASkippedInvalidLineEndsApparentlyWithItsNote) {
    Configure({{"decodejoin", "0"}, {"decodemethod", "180"}});
    std::vector<std::string> lines = Lines(UuText("BAD.BIN", RandomBytes(2000, 29)));
    lines[5][10] = '~';
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    WriteFile(Work("BAD.UUE"), text);
    // The count shows that one bad line brings one question, and not one for each line after it.
    int asked = 0;
    ScopedDialogHandler skip([&](HWND dialog) {
        ++asked;
        platform::automation::ClickButton(dialog, IDC_SKIPLINE);
    });
    Drop({"BAD.UUE"});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(BoxTexts(), (Names{"BAD.UUE Apparently UU Decoded as\r\n" + Work("BAD.BIN") +
                                 "\r\n\r\nPossibly not all data included in decoding."}));
}

TEST_F(WindowDecodeJobs, ADecodeThatTheUserTurnsIntoAnEncode) {
    // By the data: a file that holds no encoded text brings the question.
    Configure({{"decodemethod", "181"}});
    WriteFile(Work("PLAIN.BIN"), RandomBytes(3000, 30));
    ScopedDialogHandler encodeInstead(
        [&](HWND dialog) { platform::automation::ClickButton(dialog, shellui::IDC_CHOOSEENCODE); });
    Drop({"PLAIN.BIN"});
    ASSERT_TRUE(Exists(Work("PLAIN.uue")));
    EXPECT_TRUE(ReadFile(Work("PLAIN.uue")).starts_with("begin 644 PLAIN.BIN"));
    EXPECT_EQ(BoxTexts(), (Names{"PLAIN.BIN Successfully UU Encoded to\r\n" + Work("PLAIN.uue")}));
}

TEST_F(WindowDecodeJobs, NamesWithBlanksChosenTogetherInTheOpenDialogAreEachDecoded) {
    Configure({{"decodejoin", "0"}, {"decodemethod", "180"}, {"usedefaultnames", "1"}});
    // The last name has two blanks in a row, so splitting at blanks or merging them would lose the
    // file.
    const Names inputs = {"a.uue", "c d.uue", "e  f g.uue"};
    std::vector<std::string> originals;
    Names chosen;
    for (size_t i = 0; i < inputs.size(); ++i) {
        originals.push_back(RandomBytes(900 + i * 100, 40 + static_cast<unsigned>(i)));
        WriteFile(Work(inputs[i]), UuText("OUT" + std::to_string(i) + ".BIN", originals[i]));
        chosen.push_back(Work(inputs[i]));
    }
    ScopedFileDialogHandler open([&](const FileDialogRequest& request) {
        EXPECT_EQ(request.kind, FileDialogKind::Open);
        return FileDialogAnswer::Choose(chosen);
    });
    SendMessage(main_, WM_COMMAND, IDM_DECODE, 0);
    Pump();
    Names expected;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string output = "OUT" + std::to_string(i) + ".BIN";
        EXPECT_TRUE(ReadFile(Work(output)) == originals[i]) << output;
        // Here the box gives the bare output name, where the decodes started by a drop show the
        // full path.
        expected.push_back(inputs[i] + " Successfully UU Decoded as\r\n" + output);
    }
    EXPECT_EQ(BoxTexts(), expected);
}

TEST_F(WindowDecodeJobs, AMenuDecodeOfANameWithoutAMethodFindsTheMethodInTheData) {
    // An XX encode leaves its method in the job state.
    Configure({{"decodemethod", "180"}, {"encodemethod", "183"}, {"usedefaultnames", "1"}});
    WriteFile(Work("OTHER.BIN"), RandomBytes(2000, 31));
    Drop({"OTHER.BIN"});
    ASSERT_TRUE(Exists(Work("OTHER.xxe")));
    // Removes the box of the encode, which would otherwise come first in the final comparison.
    boxes_.clear();
    // UU text under a name that tells no method.
    const std::string original = RandomBytes(2500, 32);
    WriteFile(Work("MAIL.TXT"), UuText("MAIL.BIN", original));
    ScopedFileDialogHandler open([&](const FileDialogRequest& request) {
        if (request.kind == FileDialogKind::Open) {
            return FileDialogAnswer::Choose({Work("MAIL.TXT")});
        }
        // Any other file dialog gets the proposed name, placed in the work folder.
        return FileDialogAnswer::Choose({Work(request.proposedName)});
    });
    int questions = 0;
    // An unexpected dialog is counted and then dismissed with Escape, so that it shows up as a
    // failed count below.
    ScopedDialogHandler noQuestions([&](HWND dialog) {
        ++questions;
        platform::automation::PressKey(dialog, VK_ESCAPE);
    });
    SendMessage(main_, WM_COMMAND, IDM_DECODE, 0);
    Pump();
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(ReadFile(Work("MAIL.BIN")) == original);
    EXPECT_EQ(BoxTexts(), (Names{"MAIL.TXT Successfully UU Decoded as\r\nMAIL.BIN"}));
}

}  // namespace
