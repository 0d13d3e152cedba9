// The file type registration: the registry script to the byte, and the
// step of the sequence with its question, its failures and the editor.
#include "setup/file_types.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "platform/winexec.h"
#include "setup/run.h"
#include "setup/sequence.h"
#include "support.h"

namespace {

using setuptest::MessageBoxRequest;

// The script comes as a list of pieces. Joining them keeps the tests free of where one piece ends
// and the next begins.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) {
        all += text;
    }
    return all;
}

// EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. If the
// texts are refused, the test is marked as failed and goes on with what was collected.
std::string Script(const std::string& program, WORD mask) {
    std::vector<std::string> texts;
    EXPECT_TRUE(setup::RegistryScriptTexts(program, mask, texts));
    return Joined(texts);
}

// The script the registration writes for the main product at D:\TRESSIL,
// with the program's path the only change: /d/TRESSIL/TRESSIL.EXE.
const std::string TRESSIL_REG =
    "REGEDIT4\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.uue]\r\n@=\"UUEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.uu]\r\n@=\"UUEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.xxe]\r\n@=\"XXEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.xx]\r\n@=\"XXEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.mme]\r\n@=\"MIMEEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.mm]\r\n@=\"MIMEEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.b64]\r\n@=\"MIMEEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.hqx]\r\n@=\"BinhexEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.hex]\r\n@=\"BinhexEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile]\r\n@=\"UU Encoded File\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell]\r\n@=\"Decode\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell\\Decode\\Command]\r\n"
    "@=\"/d/TRESSIL/TRESSIL.EXE %1\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\DefaultIcon]\r\n@=\"/d/TRESSIL/TRESSIL.EXE,0\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile]\r\n@=\"XX Encoded File\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile\\Shell]\r\n@=\"Decode\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile\\Shell\\Decode\\Command]\r\n"
    "@=\"/d/TRESSIL/TRESSIL.EXE %1\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile\\DefaultIcon]\r\n@=\"/d/TRESSIL/TRESSIL.EXE,0\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\MIMEEncodedFile]\r\n@=\"MIME base64 Encoded File\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\MIMEEncodedFile\\Shell]\r\n@=\"Decode\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\MIMEEncodedFile\\Shell\\Decode\\Command]\r\n"
    "@=\"/d/TRESSIL/TRESSIL.EXE %1\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\MIMEEncodedFile\\DefaultIcon]\r\n@=\"/d/TRESSIL/TRESSIL.EXE,0\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\BinhexEncodedFile]\r\n@=\"Binhex Encoded File\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\BinhexEncodedFile\\Shell]\r\n@=\"Decode\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\BinhexEncodedFile\\Shell\\Decode\\Command]\r\n"
    "@=\"/d/TRESSIL/TRESSIL.EXE %1\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\BinhexEncodedFile\\DefaultIcon]\r\n@=\"/d/TRESSIL/TRESSIL.EXE,0\"\r\n\r\n";

// Four of the nine extensions and two of the four types of the script above, in the same order:
// the MIME and Binhex parts are missing, and nothing else differs but the program's path.
const std::string WENDEX_REG =
    "REGEDIT4\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.uue]\r\n@=\"UUEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.uu]\r\n@=\"UUEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.xxe]\r\n@=\"XXEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\.xx]\r\n@=\"XXEncodedFile\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile]\r\n@=\"UU Encoded File\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell]\r\n@=\"Decode\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell\\Decode\\Command]\r\n"
    "@=\"/d/WENDEX/WENDEX.EXE %1\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\DefaultIcon]\r\n@=\"/d/WENDEX/WENDEX.EXE,0\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile]\r\n@=\"XX Encoded File\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile\\Shell]\r\n@=\"Decode\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile\\Shell\\Decode\\Command]\r\n"
    "@=\"/d/WENDEX/WENDEX.EXE %1\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\XXEncodedFile\\DefaultIcon]\r\n@=\"/d/WENDEX/WENDEX.EXE,0\"\r\n\r\n";

// The mask is taken from the file name, not written out, so the test covers the way from name to
// script.
TEST(RegistryScript, ForTheMainProductHoldsAllFourTypesToTheByte) {
    EXPECT_EQ(Script("/d/TRESSIL/TRESSIL.EXE", setup::ProductMaskOf("TRESSIL.EXE")), TRESSIL_REG);
    EXPECT_EQ(setup::RegistryScriptPath("/d/TRESSIL/TRESSIL.EXE"), "/d/TRESSIL/TRESSIL.REG");
}

TEST(RegistryScript, ForTheOlderProductHoldsUuAndXxOnly) {
    EXPECT_EQ(Script("/d/WENDEX/WENDEX.EXE", setup::ProductMaskOf("WENDEX.EXE")), WENDEX_REG);
}

TEST(RegistryScript, ForAnotherFirstFileHoldsTheHeaderAlone) {
    EXPECT_EQ(setup::ProductMaskOf("README.TXT"), setup::PRODUCT_NONE);
    // A file of no known product is not an error: the texts are still granted, with the header and
    // its empty line as the whole script.
    EXPECT_EQ(Script("/d/X/README.TXT", setup::PRODUCT_NONE), "REGEDIT4\r\n\r\n");
}

// The name has to begin with the product's word, in any case, and may go on after it:
// "Tressil32.exe" and "wendexer" count. "tressi" is one letter short and gives no product, as does
// the empty name.
TEST(RegistryScript, TheProductIsToldByTheFirstFilesNameInAnyCase) {
    EXPECT_EQ(setup::ProductMaskOf("tressil"), setup::PRODUCT_MAIN);
    EXPECT_EQ(setup::ProductMaskOf("Tressil32.exe"), setup::PRODUCT_MAIN);
    EXPECT_EQ(setup::ProductMaskOf("wendexer"), setup::PRODUCT_OLDER);
    EXPECT_EQ(setup::ProductMaskOf("tressi"), setup::PRODUCT_NONE);
    EXPECT_EQ(setup::ProductMaskOf(""), setup::PRODUCT_NONE);
}

TEST(RegistryScript, ItsNameTakesTheProgramsExtensionAndNeverThePath) {
    EXPECT_EQ(setup::RegistryScriptPath("/home/u/.local/opt/tressil/tressil"),
              "/home/u/.local/opt/tressil/tressil.REG")
        << "a program without an extension: the script is never the program itself";
    // The last dot belongs to the folder "a.b", so nothing is replaced and .REG is appended.
    EXPECT_EQ(setup::RegistryScriptPath("/opt/a.b/prog"), "/opt/a.b/prog.REG");
    // A dot that begins the file's name starts no extension. In "x.tar.gz" below only the part
    // after the last dot is replaced.
    EXPECT_EQ(setup::RegistryScriptPath("/opt/.hidden"), "/opt/.hidden.REG");
    EXPECT_EQ(setup::RegistryScriptPath("/opt/x.tar.gz"), "/opt/x.tar.REG");
}

TEST(RegistryScript, APathWithABlankOrAQuoteKeepsItsCommandWhole) {
    const std::string script = Script("/opt/my \"apps\"/tressil", setup::PRODUCT_MAIN);
    // Two layers of quoting. Without the script's backslashes the command reads "/opt/my
    // ""apps""/tressil" %1: the path is wrapped in quotes because of its blank, and its own quotes
    // are doubled. The script then puts a backslash before each of those quotes.
    EXPECT_NE(script.find("@=\"\\\"/opt/my \\\"\\\"apps\\\"\\\"/tressil\\\" %1\"\r\n"),
              std::string::npos)
        << script;
    // The icon's path is not wrapped or doubled; its quotes only get the script's backslash.
    EXPECT_NE(script.find("@=\"/opt/my \\\"apps\\\"/tressil,0\"\r\n"), std::string::npos);
    std::vector<std::string> texts;
    EXPECT_FALSE(setup::RegistryScriptTexts("/opt/a\r\n[HKEY_CLASSES_ROOT\\.x]/t",
                                            setup::PRODUCT_MAIN, texts))
        << "a line break would start a section of its own";
}

// The step in the sequence; the registry editor is a recorder.
std::vector<std::string> gEdits;

// Takes the place of starting regedit: keeps the command tail it was given and reports a
// successful start, so no process runs. It is a plain function without a fixture, which is why the
// list is global.
UINT RecordEdit(const std::string& tail, UINT) {
    gEdits.push_back(tail);
    return WINEXEC_STARTED;
}

class Registration : public setuptest::SequenceTest {
  protected:
    void SetUp() override {
        SequenceTest::SetUp();
        gEdits.clear();
        editor_ = std::make_unique<platform::ScopedStandIn>("regedit", RecordEdit);
    }
    std::unique_ptr<platform::ScopedStandIn> editor_;
};

TEST_F(Registration, AsksWritesTheScriptBesideTheProgramAndStartsTheEditor) {
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // Taking the last box also shows that no message, such as a failure, came after the question.
    const MessageBoxRequest& question = boxes_.back();
    EXPECT_EQ(question.text,
              "Do you want to update the registry for Tressil Setup Program file type "
              "associations?");
    EXPECT_EQ(question.caption, "Tressil Setup Program");
    // The style may carry other bits, so only those of the buttons and the icon are compared.
    EXPECT_EQ(question.style & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONQUESTION);
    EXPECT_NE(question.owner, nullptr) << "owned by the progress dialog";
    const std::string script = Destination("tressil.REG");
    // The expected text comes from the same generator, as its bytes are pinned by the tests above.
    // What counts here is that the file holds all of it, for the path of the installed program.
    EXPECT_EQ(testsupport::ReadFile(script), Script(Destination("tressil"), setup::PRODUCT_MAIN));
    // One start, with the script's bare path as the whole tail.
    EXPECT_EQ(gEdits, std::vector<std::string>{script});
}

// The install dialog makes every destination a full path without a
// separator at its end (the root aside); the join does not look.
TEST_F(Registration, ADestinationEndingInASeparatorGivesTwoAtTheJoin) {
    // With the step taken out, the run installs the program but writes no script and starts no
    // editor. The call below is then the only source of both.
    setup::Steps().registerFileTypes = nullptr;
    ASSERT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // The join adds its own separator, so "dest/" and "tressil" become "dest//tressil", in the
    // command as well as in the path given to the editor.
    setup::Run().destinationDirectory = Destination() + "/";
    setup::RegisterFileTypes(nullptr);
    const std::string text = testsupport::ReadFile(Destination("tressil.REG"));
    EXPECT_NE(text.find("@=\"" + Destination() + "//tressil %1\"\r\n"), std::string::npos) << text;
    EXPECT_EQ(gEdits, std::vector<std::string>{Destination() + "//tressil.REG"});
}

TEST_F(Registration, NoWritesNothingAndStartsNoEditor) {
    // Answers No to the registry question alone; other boxes get 0, which is no button's number.
    answer_ = [](const MessageBoxRequest& box) {
        return box.text.find("update the registry") != std::string::npos ? IDNO : 0;
    };
    // Declining the file types does not change the result: the product still counts as installed.
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_FALSE(testsupport::Exists(Destination("tressil.REG")));
    EXPECT_TRUE(gEdits.empty());
}

// Bytes the pretended disk still takes. It is global because ShortWrite is installed as a plain
// function and has no other place to keep a count between calls.
int gRoom = 0;

// Writes what still fits and reports that number, as a nearly full disk does. With a room of 5, a
// write of 12 bytes returns 5, and the next finds no room and fails with ENOSPC. The count never
// falls below zero, because no more is taken than is left. All descriptors share it.
ssize_t ShortWrite(int fd, const void* buffer, size_t count) {
    const size_t take = count < static_cast<size_t>(gRoom) ? count : gRoom;
    gRoom -= static_cast<int>(take);
    if (take == 0) {
        errno = ENOSPC;
        return -1;
    }
    return platform::RealSysCalls().write(fd, buffer, take);
}

// Runs the registration fixture with a number, the bytes that fit before the disk is full.
class WriteFailure : public Registration, public ::testing::WithParamInterface<int> {};

// The disk fills after `room` bytes of the script: its part is removed,
// message 1021 names it, and no editor applies half a script.
TEST_P(WriteFailure, Is1021WithNoScriptAndNoEditor) {
    // The program is installed first with the real calls, so that the full disk meets nothing but
    // the script.
    setup::Steps().registerFileTypes = nullptr;
    ASSERT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // Drops the boxes of the installation: afterwards the question is at 0 and the error at 1.
    boxes_.clear();
    // A copy of the real table with write alone exchanged, so creating and removing the file still
    // work.
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = ShortWrite;
    // Set afresh for each number, since ShortWrite uses it up.
    gRoom = GetParam();
    {
        // Lasts only for the call to the step; the checks below run with the real calls again.
        platform::ScopedSysCalls full(calls);
        setup::RegisterFileTypes(nullptr);
    }
    // ASSERT, because the lines below read the second box.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Can't create registry file " + Destination("tressil.REG") + "!");
    EXPECT_EQ(boxes_[1].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes_[1].style & MB_TASKMODAL, MB_TASKMODAL);
    EXPECT_FALSE(testsupport::Exists(Destination("tressil.REG")));
    EXPECT_TRUE(gEdits.empty());
}

// 0 fails at the first byte, 5 breaks off within the word REGEDIT4, and 700 lies past the
// extensions' sections, among those of the types.
INSTANTIATE_TEST_SUITE_P(Room, WriteFailure, ::testing::Values(0, 5, 700),
                         [](const auto& info) { return "After" + std::to_string(info.param); });

TEST_F(Registration, AScriptThatCannotBeCreatedIs1021) {
    setup::Steps().registerFileTypes = nullptr;
    ASSERT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // A folder in the script's place cannot be opened for writing, not even by root, for whom a
    // folder without write permission would be no obstacle.
    ASSERT_EQ(mkdir(Destination("tressil.REG").c_str(), 0755), 0);
    boxes_.clear();
    setup::RegisterFileTypes(nullptr);
    // The question comes first even here, as the script is not created until it has been answered;
    // the error follows.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Can't create registry file " + Destination("tressil.REG") + "!");
    EXPECT_TRUE(gEdits.empty());
}

}  // namespace
