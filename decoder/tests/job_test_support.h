// What the decode job's tests share: a scratch directory that is the current
// directory for the test, encoding through the encoder, decoding through the
// job as the shell calls it, and looking at the files left behind.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "codec/methods.h"
#include "decoder_test_support.h"

namespace decoder_test {

// The current directory for the life of the object.
class InDirectory {
  public:
    explicit InDirectory(const std::string& path);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    std::string previous_;
};

std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// Names of the files in `path`, sorted ("." and ".." left out).
std::vector<std::string> FilesIn(const std::string& path);
std::string RandomBytes(size_t size, uint32_t seed);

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
    std::vector<std::string> Files() const { return FilesIn(directory_.path()); }
    std::string Read(const std::string& name) const { return ReadBytes(File(name)); }

    TempDirectory directory_;

  private:
    std::unique_ptr<InDirectory> inside_;
};

}  // namespace decoder_test
