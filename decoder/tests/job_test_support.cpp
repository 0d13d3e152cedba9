/*
 * Runs whole encode and decode jobs for the tests, through the same global settings and job state
 * that the jobs read. A test picks an `EncodeSetup`, lets `Encode` turn bytes into postings on
 * disk, and hands those or its own text to `Decode`, which returns the job's result code. Both
 * reset the job state before they fill it in, so a test sets its options in the settings. The
 * fixture's destructor then checks that no file handle stayed open.
 */
#include "job_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "codec/file_formats.h"
#include "decoder/decoder.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/files.h"

namespace decoder_test {

std::string Describe(const EncodeSetup& s) {
    return std::string(codec::FormatName(s.format)) + " " + codec::MethodName(s.method) +
           (s.crlf ? " CRLF" : " LF") + (s.checksum ? " sums" : "") + " " +
           std::to_string(s.inputSize) + " bytes";
}

void PrintTo(const EncodeSetup& s, std::ostream* out) {
    *out << Describe(s);
}

// Test names may hold only letters, digits and underscores, and must be unique within a suite. The
// limit is not part of the name, so two setups that differ in nothing else would collide.
std::string SetupName(const ::testing::TestParamInfo<EncodeSetup>& info) {
    std::string name = Describe(info.param);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

std::vector<EncodeSetup> UuXxSetups(size_t multiPartSize) {
    std::vector<EncodeSetup> setups;
    for (int format = codec::FORMAT_SINGLE_FILE; format < codec::FORMAT_COUNT; ++format) {
        if (!codec::InEncodeList(format)) {
            continue;
        }
        for (codec::CodeMethod method : {codec::CodeMethod::UU, codec::CodeMethod::XX}) {
            for (bool crlf : {true, false}) {
                for (bool sums : {false, true}) {
                    setups.push_back({format, method, crlf, sums, 1000, 60000});
                    // With 1000 bytes and a limit of 60000 the first setup stays small; this one
                    // sets `multiPartSize` against 4500, so 14000 bytes cannot fit in one part.
                    // `multiPartSize` must not be 1000, or both setups get the same name.
                    if (format != codec::FORMAT_SINGLE_FILE) {
                        setups.push_back({format, method, crlf, sums, multiPartSize, 4500});
                    }
                }
            }
        }
    }
    return setups;
}

JobTest::JobTest() {
    Settings& settings = TheSettings();
    settings.usedefaultnames = 1;
    settings.overwriteexisting = 1;
}

JobTest::~JobTest() {
    // Every job closes its input and every file it opened.
    const KvSlot* slots = KVTEST();
    for (int handle = 0; handle < KV_MAX_HANDLES; ++handle) {
        EXPECT_LT(slots[handle].systemHandle, 0) << "handle " << handle << " left open";
        // The expectation above records a failure without stopping, so a leaked handle is still
        // closed here.
        if (slots[handle].systemHandle >= 0) {
            KVCLOSE(static_cast<int16_t>(handle));
        }
    }
}

std::vector<std::string> JobTest::Encode(const EncodeSetup& s, const std::string& name,
                                         const std::string& bytes) {
    // Taken before the input is written. The input must be gone again before the second listing,
    // or it would count as a posting.
    const std::vector<std::string> before = Files();
    Settings& settings = TheSettings();
    settings.encodetype = static_cast<int16_t>(s.format);
    settings.encodemethod = static_cast<int16_t>(static_cast<int>(s.method) + METHOD_BUTTON_OFFSET);
    settings.encodecrlf = s.crlf ? EOL_CRLF : EOL_LF;
    settings.encodechecksum = s.checksum ? 1 : 0;
    settings.encodeoutputsize = s.limit;
    ResetJobState();
    QueueClear();
    TheJob().operation = codec::Operation::Encode;
    testsupport::WriteFile(File(name), bytes);
    const int16_t handle = KVLOPEN(name.c_str(), OF_READ, 0);
    EXPECT_GE(handle, 0);
    SetText(TheJob().inputPath, name.c_str());
    EXPECT_EQ(encoder::EncodeJob(nullptr, handle, 0), JobResult::Done) << Describe(s);
    encoder::EndEncodeBatch();
    unlink(File(name).c_str());
    std::vector<std::string> made;
    for (const std::string& file : Files()) {
        if (std::find(before.begin(), before.end(), file) == before.end()) {
            made.push_back(file);
        }
    }
    ResetJobState();
    ClearPartTable();
    return made;
}

int JobTest::Decode(const std::string& name, bool interactive) {
    // These two are options a test sets beforehand, so they are carried across the reset.
    const bool listMode = TheJob().listMode;
    const std::string override = TheJob().outputOverride;
    ResetJobState();
    TheJob().listMode = listMode;
    SetText(TheJob().outputOverride, override.c_str());
    TheJob().operation = codec::Operation::Decode;
    SetText(TheJob().inputPath, name.c_str());
    const int16_t method = TheSettings().decodemethod;
    // A setting outside the method buttons' range means the decoder detects the method itself.
    TheJob().codeMethod = method >= METHOD_UU && method <= METHOD_BINHEX
                              ? static_cast<codec::CodeMethod>(method - METHOD_BUTTON_OFFSET)
                              : codec::CodeMethod::Auto;
    const int16_t handle = KVLOPEN(name.c_str(), OF_READ, INPUT_MODE);
    EXPECT_GE(handle, 0) << name;
    return ResultCode(decoder::DecodeJob(nullptr, handle, interactive));
}

// The input file stays on disk afterwards, so it shows up in `Files()`.
int JobTest::DecodeText(const std::string& name, const std::string& text, bool interactive) {
    testsupport::WriteFile(File(name), text);
    return Decode(name, interactive);
}

}  // namespace decoder_test
