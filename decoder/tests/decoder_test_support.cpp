#include "decoder_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kavril3.h"
#include "platform/files.h"
#include "shellcore/jobstate.h"
#include "shellcore/settings.h"

namespace decoder_test {

TempDirectory::TempDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tressil-decoder-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory";
    }
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

InputFile::InputFile(const std::string& bytes) {
    const std::string path = directory_.File("input.txt");
    WriteBytes(path, bytes);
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
    const size_t length = std::min(text.size(), sizeof line - 1);
    std::memcpy(line, text.data(), length);
    line[length] = '\0';
}

DecoderTest::DecoderTest() {
    ResetJobState();
    ResetSettings();
    ClearPartTable();
    recorder_ = std::make_unique<platform::automation::ScopedMessageBoxHandler>(
        [this](const platform::automation::MessageBoxRequest& request) {
            messages.push_back(request.text);
            return 0;
        });
}

DecoderTest::~DecoderTest() = default;

void DecoderTest::SetFormat(int format) {
    Job().fileFormat = static_cast<int16_t>(format);
}

void DecoderTest::SetMethod(codec::CodeMethod method) {
    Job().codeMethod = method;
}

}  // namespace decoder_test
