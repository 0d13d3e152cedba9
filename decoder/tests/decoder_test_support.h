// What the decoder's tests share: a clean job state and decode context for
// every test, the message boxes that a test caused, input files read through
// KAVRIL3 as the shell opens them, and line buffers filled from literals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/methods.h"
#include "decode_context.h"
#include "seam_recorder.h"
#include "testsupport/files.h"

namespace decoder_test {

// The mode the shell opens an input in: CR, LF and CR LF each end a line,
// and the line end stays in the delivered text.
inline constexpr int16_t INPUT_MODE = 12;

// A text file opened for reading as the shell opens an input; closed at the
// end.
class InputFile {
  public:
    explicit InputFile(const std::string& bytes);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int16_t handle() const { return handle_; }
    // The next line as KVGETS delivers it ("" at the end).
    std::string NextLine();

  private:
    testsupport::ScratchDirectory directory_;
    int16_t handle_ = -1;
};

// Copies `text` (cut to 254 characters) into `line`; the bytes behind the NUL
// are filled with 'x', so that a reader who passes the NUL sees text.
void Fill(decoder::LineBuffer& line, const std::string& text);

// Every test starts from the job state, part table, settings and decode
// context of a new run, and records what it tells the person (a message box
// takes its default button, a question its default answer).
class DecoderTest : public ::testing::Test {
  protected:
    DecoderTest();
    ~DecoderTest() override;

    decoder::DecodeContext context;
    // The texts of the messages, in order.
    std::vector<std::string> messages;
    jobtest::SeamRecorder seam;

    void SetFormat(int format);
    void SetMethod(codec::CodeMethod method);
};

}  // namespace decoder_test
