// What the decode job's tests share: a scratch directory that is the current
// directory for the test, encoding through the encoder, decoding through the
// job as the shell calls it, and looking at the files left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "codec/methods.h"
#include "decoder_test_support.h"
#include "testsupport/files.h"

namespace decoder_test {

struct EncodeSetup {
    int format;
    codec::CodeMethod method;
    bool crlf;
    bool checksum;
    size_t inputSize;
    int32_t limit;
};
std::string Describe(const EncodeSetup& s);
void PrintTo(const EncodeSetup& s, std::ostream* out);
// Describe() with every character that a test name cannot hold as "_".
std::string SetupName(const ::testing::TestParamInfo<EncodeSetup>& info);
// Every encodable format with UU and XX, CR LF and LF, with and without
// checksums: 1000 bytes in one part, and for a multi-part format also
// `multiPartSize` bytes in parts of 4500.
std::vector<EncodeSetup> UuXxSetups(size_t multiPartSize);

// A test in a scratch directory of its own, which is the current directory.
class JobTest : public DecoderTest {
  protected:
    JobTest();
    ~JobTest() override;

    // Encodes `bytes` as `name` in the scratch directory with the setup, then
    // removes `name`; answers the encoder's output files, in name order.
    std::vector<std::string> Encode(const EncodeSetup& setup, const std::string& name,
                                    const std::string& bytes);
    // Decodes the file `name` (in the scratch directory) as the shell does:
    // opened in mode 12, inputPath its bare name, codeMethod Auto for the
    // decodemethod setting 181. Answers the job's result.
    int Decode(const std::string& name, bool interactive = false);
    // Writes `text` as `name` and decodes it.
    int DecodeText(const std::string& name, const std::string& text, bool interactive = false);

    std::string File(const std::string& name) const { return directory_.File(name); }
    std::vector<std::string> Files() const { return directory_.Entries(); }
    std::string Read(const std::string& name) const { return testsupport::ReadFile(File(name)); }

    testsupport::ScratchDirectory directory_{testsupport::ScratchDirectory::Enter::Yes};
};

}  // namespace decoder_test
