/*
 * Checks the path from a REGEDIT4 script to file associations: ReadScript turns the text into a
 * ClassesRoot, and AssociationsOf turns that into associations, filling a second list for what it
 * leaves out. Scripts are written as lines and joined by Crlf; Read sits between the two steps, so
 * a test of associations also fails when its script is refused. Scripts that must be refused share
 * one parameterized test, which looks for a telling piece of the error text.
 */
#include "platform/regedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace regedit = platform::regedit;
using platform::freedesktop::ExecArgument;

// The last line gets its CR LF too, so the lines a and b become "a\r\nb\r\n".
std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// A refused script is recorded as a failure with its error text, yet the root is still returned:
// ASSERT_TRUE works only in functions returning void, so the caller goes on with whatever was
// read.
regedit::ClassesRoot Read(const std::string& text) {
    regedit::ClassesRoot root;
    std::string error;
    EXPECT_TRUE(regedit::ReadScript(text, root, error)) << error;
    return root;
}

// Keys come back in lower case, without the root's name and in script order. Only string defaults
// below HKEY_CLASSES_ROOT count, so the dword default of Typed, the named values, the other root
// and the key marked with a minus add nothing. The backslash ending the hex line joins the next
// line to it.
TEST(RegistryScript, KeepsTheDefaultValuesOfTheClassesRoot) {
    const regedit::ClassesRoot root = Read(Crlf({
        "REGEDIT4",
        "",
        "; a comment",
        "[HKEY_CLASSES_ROOT\\.UUE]",
        "@=\"UUEncodedFile\"",
        "",
        "[hkey_classes_root\\UUEncodedFile\\Shell\\Decode\\Command]",
        "@=\"\\\"/opt/my apps/tressil\\\" %1 C:\\\\x\"",
        "\"Named\"=\"left alone\"",
        "[HKEY_LOCAL_MACHINE\\Software\\Other]",
        "@=\"not ours\"",
        "[HKEY_CLASSES_ROOT\\Typed]",
        "@=dword:00000001",
        "\"Binary\"=hex:01,02,\\",
        "  03,04",
        "[-HKEY_CLASSES_ROOT\\Gone]",
        "@=\"deleted keys are left alone\"",
    }));
    EXPECT_EQ(root.order,
              (std::vector<std::string>{".uue", "uuencodedfile\\shell\\decode\\command"}));
    EXPECT_EQ(root.defaults.at(".uue"), "UUEncodedFile");
    // The script's own spelling is kept under the lower-case key, so it can still be shown as
    // written.
    EXPECT_EQ(root.spelled.at(".uue"), ".UUE");
    // Two layers of escapes come off here: the C++ literal puts C:\\x into the script, and the
    // reader then makes one backslash of the pair and a plain quote of each \".
    EXPECT_EQ(root.defaults.at("uuencodedfile\\shell\\decode\\command"),
              "\"/opt/my apps/tressil\" %1 C:\\x");
}

TEST(RegistryScript, ReadsLfLineEndsAndAByteOrderMark) {
    // The mark is three bytes ahead of the header, so the first line matches REGEDIT4 only once
    // they are passed over. The last hex escape ends at the R, which is no hex digit.
    const regedit::ClassesRoot root =
        Read("\xEF\xBB\xBFREGEDIT4\n[HKEY_CLASSES_ROOT\\.xx]\n@=\"XXEncodedFile\"\n");
    EXPECT_EQ(root.defaults.at(".xx"), "XXEncodedFile");
}

// The name becomes part of a GoogleTest test name, so it must hold only letters, digits and
// underscores. The reason is a piece that the error text must contain.
struct BadCase {
    const char* name;
    std::string text;
    std::string reason;
};

class BadScript : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScript, IsRefusedWhole) {
    regedit::ClassesRoot root;
    std::string error;
    EXPECT_FALSE(regedit::ReadScript(GetParam().text, root, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScript,
    ::testing::Values(
        BadCase{"NoHeader", "[HKEY_CLASSES_ROOT\\.uue]\r\n@=\"x\"\r\n", "REGEDIT4"},
        BadCase{"OtherHeader", "Windows Registry Editor Version 5.00\r\n", "REGEDIT4"},
        BadCase{"Empty", "", "REGEDIT4"},
        BadCase{"UnclosedKey", "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\.uue\r\n", "line 2"},
        BadCase{"UnclosedString", "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\.uue]\r\n@=\"UUEncodedFile\r\n",
                "line 3"},
        BadCase{"TextAfterTheString", "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\.uue]\r\n@=\"a\" \"b\"\r\n",
                "line 3"},
        BadCase{"NoEquals", "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\.uue]\r\n@\"a\"\r\n", "line 3"},
        BadCase{"Stray", "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\.uue]\r\nrm -rf ~\r\n", "line 3"},
        BadCase{"ValueBeforeAnyKey", "REGEDIT4\r\n@=\"x\"\r\n", "before any key"}),
    [](const auto& info) { return std::string(info.param.name); });

// The next test relies on how the two classes differ: UUEncodedFile has two extensions, two verbs,
// a Shell default and an icon, while BinhexEncodedFile has one verb, no Shell default, no icon and
// no %1.
const std::string TRESSIL_CLASSES = Crlf({
    "REGEDIT4",
    "",
    "[HKEY_CLASSES_ROOT\\.uue]",
    "@=\"UUEncodedFile\"",
    "[HKEY_CLASSES_ROOT\\.uu]",
    "@=\"UUEncodedFile\"",
    "[HKEY_CLASSES_ROOT\\.hqx]",
    "@=\"BinhexEncodedFile\"",
    "[HKEY_CLASSES_ROOT\\UUEncodedFile]",
    "@=\"UU Encoded File\"",
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell]",
    "@=\"Decode\"",
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell\\Decode\\Command]",
    "@=\"/opt/tressil/tressil %1\"",
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell\\Print\\Command]",
    "@=\"/usr/bin/lpr %1\"",
    "[HKEY_CLASSES_ROOT\\UUEncodedFile\\DefaultIcon]",
    "@=\"/opt/tressil/tressil,0\"",
    "[HKEY_CLASSES_ROOT\\BinhexEncodedFile]",
    "@=\"Binhex Encoded File\"",
    "[HKEY_CLASSES_ROOT\\BinhexEncodedFile\\Shell\\open\\Command]",
    "@=\"\\\"/opt/my apps/tressil\\\" -n\"",
});

TEST(Associations, EachClassOfAnExtensionWithItsCommandAndExtensions) {
    std::vector<std::string> skipped;
    const auto associations = regedit::AssociationsOf(Read(TRESSIL_CLASSES), skipped);
    EXPECT_TRUE(skipped.empty());
    // Fatal, because indexing a shorter list below would run past its end.
    ASSERT_EQ(associations.size(), 2u);
    const regedit::Association& uu = associations[0];
    EXPECT_EQ(uu.className, "UUEncodedFile");
    EXPECT_EQ(uu.description, "UU Encoded File");
    EXPECT_EQ(uu.verb, "Decode") << "the Shell key's default, not the other verb";
    EXPECT_EQ(uu.program, "/opt/tressil/tressil");
    ASSERT_EQ(uu.arguments.size(), 1u);
    EXPECT_TRUE(uu.arguments[0].file);
    // The ",0" that follows the path in DefaultIcon is not part of the result.
    EXPECT_EQ(uu.icon, "/opt/tressil/tressil");
    EXPECT_EQ(uu.extensions, (std::vector<std::string>{".uue", ".uu"}));
    EXPECT_EQ(regedit::MimeTypeOf(uu.className), "application/x-uuencodedfile");
    EXPECT_EQ(regedit::EntryIdOf(uu.className), "regedit-uuencodedfile.desktop");

    const regedit::Association& binhex = associations[1];
    EXPECT_EQ(binhex.verb, "open") << "no default verb: open";
    EXPECT_EQ(binhex.program, "/opt/my apps/tressil");
    ASSERT_EQ(binhex.arguments.size(), 2u);
    EXPECT_EQ(binhex.arguments[0].text, "-n");
    EXPECT_TRUE(binhex.arguments[1].file) << "a command without %1 is given the file at its end";
    EXPECT_EQ(binhex.icon, "");
}

// Four things are left out: Relative has a program path with a slash that is not absolute, Inside
// has %1 within a longer word, NoCommand has no command key, and .d* is no plain extension. Good
// still comes through by way of .e, and the %L in its command does not stop it.
TEST(Associations, ACommandThatCannotBeCarriedLeavesItsClassOut) {
    std::vector<std::string> skipped;
    const auto associations = regedit::AssociationsOf(
        Read(Crlf({"REGEDIT4", "[HKEY_CLASSES_ROOT\\.a]", "@=\"Relative\"",
                   "[HKEY_CLASSES_ROOT\\Relative\\Shell\\open\\Command]", "@=\"bin/x %1\"",
                   "[HKEY_CLASSES_ROOT\\.b]", "@=\"Inside\"",
                   "[HKEY_CLASSES_ROOT\\Inside\\Shell\\open\\Command]", "@=\"/bin/x --in=%1\"",
                   "[HKEY_CLASSES_ROOT\\.c]", "@=\"NoCommand\"", "[HKEY_CLASSES_ROOT\\.d*]",
                   "@=\"Good\"", "[HKEY_CLASSES_ROOT\\.e]", "@=\"Good\"",
                   "[HKEY_CLASSES_ROOT\\Good\\Shell\\view\\Command]", "@=\"x %L\""})),
        skipped);
    ASSERT_EQ(associations.size(), 1u);
    EXPECT_EQ(associations[0].className, "Good");
    EXPECT_EQ(associations[0].verb, "view") << "the only verb";
    EXPECT_EQ(associations[0].program, "x") << "a bare name is looked up along PATH";
    EXPECT_EQ(associations[0].extensions, std::vector<std::string>{".e"});
    EXPECT_EQ(skipped.size(), 4u);
}

}  // namespace
