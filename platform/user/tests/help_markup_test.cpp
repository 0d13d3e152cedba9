// The help file's markup looked over before Qt is given it, and the help
// window and the reader of topics, which show only a file within the bounds
// and read nothing but the file itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/helpwindow.h"
#include "platform/user.h"
#include "testsupport/files.h"

namespace {

using platform::automation::MessageBoxRequest;
using platform::automation::ScopedMessageBoxHandler;
using platform::help::HelpMarkupProblem;

// Tests the limits put on help markup, first by giving text straight to HelpMarkupProblem and then
// by opening files through the help window. The parameterised half compares the problem text,
// where an empty string means that the markup is accepted. The fixture half writes files into a
// scratch directory, collects the message boxes shown on opening, and checks both the window's
// state and the topic list. Repeat and Nested generate the deep or long markup that both halves
// need.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Wraps one character in `depth` layers: Nested("<b>", "</b>", 2) gives "<b><b>x</b></b>".
std::string Nested(const std::string& open, const std::string& close, int depth) {
    return Repeat(open, depth) + "x" + Repeat(close, depth);
}

struct MarkupCase {
    // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::string text;
    const char* problem;  // "" for a file that is shown
};

// Googletest finds this by argument lookup and prints the short name; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const MarkupCase& c, std::ostream* out) {
    *out << c.name;
}

class Markup : public ::testing::TestWithParam<MarkupCase> {};

// The whole message is compared, so a rewording in the checker has to be repeated in the cases.
TEST_P(Markup, IsShownOnlyWithinTheBounds) {
    EXPECT_EQ(HelpMarkupProblem(GetParam().text), GetParam().problem);
}

// Opens three elements for one table, so 20 levels make at most 60 open elements. That stays under
// the limit of 64, and a refusal can come from the table limit alone.
const std::string TABLE_OPEN = "<table><tr><td>";
const std::string TABLE_CLOSE = "</td></tr></table>";

// Limits are tested on both sides: 4 tables pass and 5 fail, 64 elements pass and 65 fail, and the
// size case is one byte over 4 MiB. Depth counts, not quantity: 500 groups of 3 nested tables
// pass. A hundred "<div></span>" leave 100 divs open and fail, while a closing div also drops the
// b, i and font inside it, so 1000 rounds never go deeper than 4. The huge span has more digits
// than a 64-bit integer can hold and must still be reported as too wide.
INSTANTIATE_TEST_SUITE_P(
    HelpFiles, Markup,
    ::testing::Values(
        MarkupCase{
            "TheProgramsOwn",
            testsupport::ReadFile(std::string(TRESSIL_SOURCE_DIR) + "/shell/help/TRESSIL.HLP"), ""},
        MarkupCase{"FourTablesDeep", Nested(TABLE_OPEN, TABLE_CLOSE, 4), ""},
        MarkupCase{"FiveTablesDeep", Nested(TABLE_OPEN, TABLE_CLOSE, 5),
                   "its markup nests more than 4 tables"},
        // Twenty tables deep took Qt many seconds to lay out.
        MarkupCase{"TwentyTablesUnclosed", Repeat(TABLE_OPEN, 20),
                   "its markup nests more than 4 tables"},
        MarkupCase{"TablesSideBySide", Repeat(Nested(TABLE_OPEN, TABLE_CLOSE, 3), 500), ""},
        MarkupCase{"SixtyFourElementsDeep", Nested("<div>", "</div>", 64), ""},
        MarkupCase{"SixtyFiveElementsDeep", Nested("<b>", "</b>", 65),
                   "its markup nests more than 64 elements"},
        // 20,000 levels of markup hung the help window.
        MarkupCase{"TwentyThousandLevels", Repeat("<font><i>", 10000),
                   "its markup nests more than 64 elements"},
        // An end tag of an element not open closes nothing.
        MarkupCase{"StrayEndTagsLowerNothing", Repeat("<div></span>", 100),
                   "its markup nests more than 64 elements"},
        MarkupCase{"AnEndTagClosesWhatIsInsideItsElement", Repeat("<div><b><i><font>x</div>", 1000),
                   ""},
        // Paragraphs, list items and cells close themselves.
        MarkupCase{"OpenParagraphsAndItems", Repeat("<p><li><td><tr><br><hr><img src=a>", 5000),
                   ""},
        MarkupCase{"SelfClosedElements", Repeat("<span/>", 1000), ""},
        MarkupCase{"TagsInCommentsAndQuotes",
                   Repeat("<!-- <div><div> --><a title=\"<div><div>\" href='<b>'>x</a>", 1000), ""},
        MarkupCase{"ANarrowSpan", "<table><tr><td colspan=64 rowspan=\"2\">x</table>", ""},
        MarkupCase{"AWideSpan", "<table><tr><td COLSPAN = '100000'>x</table>",
                   "a table cell spans more than 64 rows or columns"},
        MarkupCase{"AHugeSpan", "<td rowspan=99999999999999999999999>",
                   "a table cell spans more than 64 rows or columns"},
        MarkupCase{"TooLarge", std::string((4u << 20) + 1, 'a'), "it is larger than 4 MiB"},
        MarkupCase{"CutInATag", "<div title=\"unclosed", ""}, MarkupCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

class HelpReader : public ::testing::Test {
  protected:
    // Closes the help window, which would otherwise stay open into the next test and upset its
    // check of CurrentHelpView.
    void TearDown() override { WinHelp(nullptr, "", HELP_QUIT, 0); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_.File(name);
        // EXPECT records a failed write but lets the path be returned, as ASSERT cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(testsupport::WriteFile(path, text));
        return path;
    }

    // Asks the help window for the index of `path`; the message boxes it
    // shows are kept.
    BOOL Open(const std::string& path) {
        // The handler lives for this one call. IDOK answers the box at once, so a refusal does not
        // wait for a person.
        ScopedMessageBoxHandler boxes([this](const MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return IDOK;
        });
        return HelpWindowProvider(nullptr, path.c_str(), HELP_INDEX, 0);
    }

    testsupport::ScratchDirectory dir_;
    // Grows over the calls of Open within a test and starts empty in the next, since googletest
    // builds a new fixture for each.
    std::vector<std::string> boxes_;
};

// The file does hold an "index" anchor, so an empty topic list shows that HelpTopics applies the
// limits too and not just the window.
TEST_F(HelpReader, AFileBeyondTheBoundsIsToldAndNotShown) {
    const std::string path =
        Write("deep.hlp", "<a name=\"index\">Index</a>" + Nested(TABLE_OPEN, TABLE_CLOSE, 20));
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Cannot show the help file " + path +
                                               ": its markup nests more than 4 tables."});
    EXPECT_FALSE(platform::help::CurrentHelpView().open);
    EXPECT_TRUE(platform::help::HelpTopics(path.c_str()).empty());
}

TEST_F(HelpReader, AFifoIsNeverRead) {
    const std::string path = dir_.File("pipe.hlp");
    // A FIFO without a writer blocks whoever opens it for reading in the ordinary way, so a reader
    // that tried would hang the test. Mode 0600 lets the owner read it, which rules out
    // permissions as the cause of the refusal.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Cannot open the help file " + path + "."});
    EXPECT_TRUE(platform::help::HelpTopics(path.c_str()).empty());
}

TEST_F(HelpReader, NoOtherFileThatTheMarkupNamesIsRead) {
    // Read, /dev/zero would never end, and a FIFO would never open.
    const std::string fifo = dir_.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Names outside files in four places: a stylesheet link, a background image and two pictures.
    // The markup is otherwise within the limits and has to be shown, so the test returns only if
    // none of those files is waited for.
    const std::string path = Write(
        "pictures.hlp",
        "<html><head><link rel=stylesheet href=\"" + fifo +
            "\"></head><body style=\"background-image: url(/dev/zero)\"><a name=\"index\">Index</a>"
            "<img src=\"/dev/zero\"><img src=\"" +
            fifo + "\"><p><a name=\"Topic\">Topic</a></body></html>");
    EXPECT_TRUE(Open(path));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(platform::help::CurrentHelpView().open);
    // Topics are the names of the anchors, in document order and with their case kept.
    EXPECT_EQ(platform::help::HelpTopics(path.c_str()),
              (std::vector<std::string>{"index", "Topic"}));
}

}  // namespace
