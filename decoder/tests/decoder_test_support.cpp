/*
 * Backs the decoder's tests with real files and freshly reset global state. An InputFile writes
 * its bytes into a scratch directory and holds one open handle on them, which NextLine and the
 * code under test read from in turn. The fixture's constructor resets the job, settings and part
 * table, then answers each message with 0 and keeps its text.
 */
#include "decoder_test_support.h"

#include <cstring>

#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/files.h"

namespace decoder_test {

InputFile::InputFile(const std::string& bytes) {
    const std::string path = directory_.File("input.txt");
    testsupport::WriteFile(path, bytes);
    handle_ = KVLOPEN(path.c_str(), OF_READ, INPUT_MODE);
    EXPECT_GE(handle_, 0) << "cannot open " << path;
}

InputFile::~InputFile() {
    if (handle_ >= 0) {
        KVCLOSE(handle_);
    }
}

std::string InputFile::NextLine() {
    char buffer[decoder::LINE_BUFFER_SIZE];
    const int16_t count = KVGETS(handle_, buffer, decoder::LINE_BUFFER_SIZE);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

void Fill(decoder::LineBuffer& line, const std::string& text) {
    std::memset(line, 'x', sizeof line);
    // `line` is a reference to the array, so sizeof gives the buffer's full size; one byte stays
    // free for the NUL.
    const size_t length = std::min(text.size(), sizeof line - 1);
    std::memcpy(line, text.data(), length);
    line[length] = '\0';
}

DecoderTest::DecoderTest() {
    ResetJobState();
    ResetSettings();
    ClearPartTable();
    seam.answerMessage = [this](const jobtest::SeamMessage& message) {
        messages.push_back(message.text);
        return 0;
    };
}

DecoderTest::~DecoderTest() = default;

void DecoderTest::SetFormat(int format) {
    TheJob().fileFormat = static_cast<int16_t>(format);
}

void DecoderTest::SetMethod(codec::CodeMethod method) {
    TheJob().codeMethod = method;
}

}  // namespace decoder_test
