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
#include "decoder/context.h"
#include "platform/automation.h"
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
// context of a new run, and records the message boxes it causes (answered
// with their default button).
class DecoderTest : public ::testing::Test {
  protected:
    DecoderTest();
    ~DecoderTest() override;

    decoder::DecodeContext context;
    std::vector<std::string> messages;

    void SetFormat(int format);
    void SetMethod(codec::CodeMethod method);

  private:
    std::unique_ptr<platform::automation::ScopedMessageBoxHandler> recorder_;
};

}  // namespace decoder_test
