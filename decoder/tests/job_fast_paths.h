// The decode job with its fast paths and without them, on the same inputs:
// what a test sees of a run (the result, the files left behind and their
// bytes, the messages, the dialogs and the answers they get, the status
// texts, every progress report, the job state that the report reads, and the
// checksum report with every value it compares), and a fixture that runs the
// job both ways and expects the same.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codec/file_formats.h"
#include "decode_context.h"
#include "decoder/decoder.h"
#include "group_coding.h"
#include "job_test_support.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "postings.h"
#include "sound_runs.h"

namespace decoder {
namespace fast_paths_test {

using decoder_test::JobTest;
using decoder_test::SumR;

// --- Inputs written the plain way -------------------------------------------------

// Bytes with runs of every length, and 0x90 among them.
inline std::string Runny(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        const char c = random() % 3 == 0 ? '\x90' : static_cast<char>(random());
        bytes.append(std::min<size_t>(random() % 4 == 0 ? random() % 300 : 1, size - bytes.size()),
                     c);
        if (bytes.size() < size && random() % 2 == 0) {
            bytes += static_cast<char>(random());
        }
    }
    return bytes.substr(0, size);
}

// The offsets of the line starts of `text`.
inline std::vector<size_t> LineStarts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return starts;
}

// --- What the job leaves to be seen ---------------------------------------------------

struct Seen {
    int result = 0;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> messages;
    std::vector<std::string> dialogs;
    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::vector<std::string> report;  // ListChecksumErrors' lines
    std::string job;                  // the job state the shell reads
    std::string compared;             // every value the report compares
    bool operator==(const Seen&) const = default;
};

template <typename T>
inline void PrintList(std::ostream& out, const char* what, const std::vector<T>& items) {
    out << what << " (" << items.size() << "):";
    for (const T& item : items) {
        out << " [" << item << "]";
    }
    out << "\n";
}

inline std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << "result " << s.result << "\n";
    out << "files:";
    for (const auto& [name, bytes] : s.files) {
        out << " " << name << " (" << bytes.size() << " bytes, sum " << SumR(bytes) << ")";
    }
    out << "\n";
    PrintList(out, "messages", s.messages);
    PrintList(out, "dialogs", s.dialogs);
    PrintList(out, "statuses", s.statuses);
    PrintList(out, "progress", s.progress);
    PrintList(out, "report", s.report);
    return out << "job " << s.job << "\ncompared " << s.compared << "\n";
}

// How the dialogs are answered: the Decode Error dialog with `lineAnswer`,
// the others with Cancel.
struct Answers {
    int lineAnswer = IDC_SKIPLINE;
};

class FastPaths : public JobTest {
  protected:
    ~FastPaths() override {
        UseDecodeFastPaths(true);
        UseGroupCoder(BestGroupCoder());
        UseSoundRunBlocks({});
    }
    // Runs the job on `text` as file `name`, with the fast paths on or off,
    // in an otherwise empty directory; answers all that can be seen.
    Seen Run(const std::string& name, const std::string& text, bool fast, bool interactive,
             Answers answers = {}) {
        for (const std::string& file : Files()) {
            std::remove(File(file).c_str());
        }
        Seen seen;
        messages.clear();
        seam.statuses.clear();
        seam.progress.clear();
        seam.answerQuestion = [&](const jobtest::SeamQuestion& question) {
            if (question.kind == jobtest::Question::AboutLine) {
                seen.dialogs.push_back("line: " + question.text);
                return answers.lineAnswer;
            }
            seen.dialogs.push_back("other: " + question.text);
            return question.kind == jobtest::Question::RetryFormat ? RETRY_ABORT : WHICHCODE_CANCEL;
        };
        UseDecodeFastPaths(fast);
        ClearJobNotes(false);
        seen.result = DecodeText(name, text, interactive);
        UseDecodeFastPaths(true);
        seen.statuses = seam.statuses;
        seen.progress = seam.progress;
        seen.messages = messages;
        for (const std::string& file : Files()) {
            if (file != name) {
                seen.files.emplace_back(file, Read(file));
            }
        }
        const int errors = ListChecksumErrors(&seen.report);
        EXPECT_EQ(errors, static_cast<int>(seen.report.size()));
        const JobState& job = TheJob();
        std::ostringstream state;
        state << "output " << job.outputPath << ", note [" << job.resultNote << "], apparently "
              << job.apparently << ", parts " << job.partCount << ", format " << job.fileFormat
              << ", method " << static_cast<int>(job.codeMethod) << ", error ["
              << TheDecodeContext().errorText << "], invalid lines " << TheJobNotes().invalidLines;
        for (const InvalidLineNote& note : TheJobNotes().firstInvalidLines) {
            state << " " << note.line << ":" << static_cast<int>(note.fate);
        }
        seen.job = state.str();
        // The values that the report compares, wherever it compares them.
        const DecodeContext& c = TheDecodeContext();
        std::ostringstream compared;
        if (c.fileSizeExpected > 0) {
            compared << "size " << c.fileSizeExpected << "/" << c.fileSizeActual << " ";
        }
        if (c.fileSumExpected != 0) {
            compared << "sum " << c.fileSumExpected << "/" << c.fileSumActual << " ";
        }
        for (int k = 1; k <= std::min<int>(job.partCount, MAX_PARTS); ++k) {
            const PartRecord& record = PartAt(k);
            if (record.expectedSize > 0) {
                compared << "part " << k << " size " << record.expectedSize << "/"
                         << record.actualSize << " ";
            }
            if (record.expectedSum != 0) {
                compared << "part " << k << " sum " << record.expectedSum << "/" << record.actualSum
                         << " ";
            }
        }
        seen.compared = compared.str();
        return seen;
    }

    // The job with the fast paths, with every group coder the processor
    // runs, sees what the job without them sees; and so it does with the
    // buffer path reading blocks of a few bytes, which put the line ends and
    // the LFs behind a CR on every block boundary. Answers what it sees.
    Seen ExpectSame(const std::string& what, const std::string& text, bool interactive = false,
                    Answers answers = {}) {
        const Seen slow = Run("in.txt", text, false, interactive, answers);
        for (GroupCoder coder : {GroupCoder::TABLES, GroupCoder::SSSE3, GroupCoder::AVX2}) {
            if (!GroupCoderRuns(coder)) {
                continue;
            }
            UseGroupCoder(coder);
            const Seen fast = Run("in.txt", text, true, interactive, answers);
            EXPECT_EQ(fast, slow) << what << ", coder " << static_cast<int>(coder);
        }
        UseGroupCoder(BestGroupCoder());
        for (RunBlocks blocks : SMALL_BLOCKS) {
            UseSoundRunBlocks(blocks);
            const Seen fast = Run("in.txt", text, true, interactive, answers);
            UseSoundRunBlocks({});
            EXPECT_EQ(fast, slow) << what << ", blocks " << blocks.first << " to " << blocks.most;
        }
        return slow;
    }

    // A block of one byte at a time, and blocks that grow from a few bytes
    // to fewer than a line's.
    static constexpr RunBlocks SMALL_BLOCKS[] = {{1, 1}, {3, 41}};
};

}  // namespace fast_paths_test
}  // namespace decoder
