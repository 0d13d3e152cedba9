// A line of a joined set's input named by its file and its line there: the
// decoder's own line number of an invalid line, translated back, is the line
// of the file that holds it, whatever line ends the files and the join use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/report.h"
#include "decoder/decoder.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "testsupport/files.h"

namespace {

// A short UU posting whose line `bad` (counted from 1, its begin line) holds
// a character outside the alphabet; lines end in `end`.
std::string PostingWithBadLine(int bad, const std::string& end) {
    std::string text = "begin 644 joined.bin" + end;
    const std::string full = "M" + std::string(60, 'A');
    for (int line = 2; line <= 12; ++line) {
        text += (line == bad ? "M" + std::string(59, 'A') + "~" : full) + end;
    }
    return text + "`" + end + "end" + end;
}

struct JoinCase {
    const char* title;
    std::vector<std::string> before;  // the files ahead of the posting
    std::string end;                  // the posting's line end
    int bad;                          // its invalid line
};

TEST(JoinedFileStarts, NameTheLineOfTheFileThatHoldsIt) {
    const std::string longLine(600, 'x');
    const JoinCase cases[] = {
        {"lines ended by LF", {"a\nb\n", "c\n"}, "\n", 5},
        {"last lines without their end", {"a\nb", "c"}, "\r\n", 3},
        {"CR LF and bare CR", {"a\r\nb\r\n", "c\rd\r"}, "\r", 7},
        {"blank lines behind CR LF", {"a\r\n\n\n", "\n\nb\n"}, "\n", 4},
        {"empty files", {"", "a\n", ""}, "\r\n", 2},
        {"long lines read in pieces", {longLine + "\n", longLine}, "\n", 6},
    };
    for (const char* lineEnd : {"crlf", "lf"}) {
        for (const JoinCase& c : cases) {
            ResetSettings();
            ResetJobState();
            TheSettings().encodecrlf = std::string(lineEnd) == "lf" ? EOL_LF : EOL_CRLF;
            testsupport::ScratchDirectory dir(testsupport::ScratchDirectory::Enter::Yes);
            std::vector<std::string> names;
            for (size_t i = 0; i < c.before.size(); ++i) {
                names.push_back("f" + std::to_string(i));
                ASSERT_TRUE(testsupport::WriteFile(dir.File(names.back()), c.before[i]));
            }
            names.push_back("posting.uue");
            ASSERT_TRUE(
                testsupport::WriteFile(dir.File(names.back()), PostingWithBadLine(c.bad, c.end)));
            const std::string joined = dir.File("joined");
            SetText(TheJob().outputPath, joined.c_str());
            ASSERT_EQ(decoder::JoinInputFiles(nullptr, names), JobResult::Done);

            ClearJobNotes(true);
            const int16_t input = KVLOPEN(joined.c_str(), OF_READ, KV_FTYPE_TEXT | KV_CR_ENDS_LINE);
            ASSERT_GE(input, 0);
            SetText(TheJob().inputPath, "joined");
            decoder::DecodeJob(nullptr, input, false);
            const JobNotes& notes = TheJobNotes();
            ASSERT_EQ(notes.firstInvalidLines.size(), 1u) << c.title << ", " << lineEnd;

            const std::vector<long> starts = console::JoinedFileStarts(names, joined);
            ASSERT_EQ(starts.size(), names.size()) << c.title;
            EXPECT_EQ(notes.firstInvalidLines[0].line - starts.back() + 1, c.bad)
                << c.title << ", " << lineEnd;
            // The lines of the files go up with the files.
            for (size_t i = 1; i < starts.size(); ++i) {
                EXPECT_LE(starts[i - 1], starts[i]) << c.title;
            }
        }
    }
    ClearJobNotes(true);
    ResetSettings();
    ResetJobState();
}

TEST(JoinedFileStarts, AreNoneWhenAFileIsGone) {
    EXPECT_TRUE(
        console::JoinedFileStarts({"/nonexistent/a", "/nonexistent/b"}, "/nonexistent/j").empty());
}

}  // namespace
