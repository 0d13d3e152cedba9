// Message boxes answered by a test's handler.
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/user.h"

namespace {

using platform::automation::MessageBoxRequest;
using platform::automation::ScopedMessageBoxHandler;

// Answers MessageBox from a scoped handler instead of a person and checks both directions: what
// the handler is told and what the caller gets back. A nonzero answer is returned as it is, while
// 0 means no answer and selects the box's default button. Handlers nest, the innermost one
// answering until its scope ends.
TEST(MessageBoxes, HandlerSeesTextCaptionAndStyleAndItsAnswerIsReturned) {
    std::vector<MessageBoxRequest> seen;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        seen.push_back(request);
        return IDNO;
    });
    int answer = MessageBox(nullptr, "Overwrite Existing /tmp/a.uue", "Tressil",
                            MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Overwrite Existing /tmp/a.uue");
    EXPECT_EQ(seen[0].caption, "Tressil");
    EXPECT_EQ(seen[0].style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(seen[0].owner, nullptr);
}

struct DefaultCase {
    // The button set combined with an optional MB_DEFBUTTON flag; without the flag the first
    // button is the default.
    UINT style;
    int expected;
};

class MessageBoxDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(MessageBoxDefaults, NoAnswerTakesTheDefaultButton) {
    // Returning 0 works because no button has that identifier.
    ScopedMessageBoxHandler handler([](const MessageBoxRequest&) { return 0; });
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", GetParam().style), GetParam().expected);
}

// The default button is found by position in the set: in Yes, No, Cancel the second is No and the
// third Cancel. MB_YESNO with MB_DEFBUTTON3 points past its two buttons and falls back to the
// first, so Yes is expected.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxDefaults,
    ::testing::Values(DefaultCase{MB_OK, IDOK}, DefaultCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                      DefaultCase{MB_YESNOCANCEL, IDYES},
                      DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
                      DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                      DefaultCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                      DefaultCase{MB_YESNO | MB_DEFBUTTON3, IDYES},
                      DefaultCase{MB_RETRYCANCEL, IDRETRY},
                      DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE}));

TEST(MessageBoxes, HandlerCanBeNestedAndIsPutBack) {
    ScopedMessageBoxHandler outer([](const MessageBoxRequest&) { return IDCANCEL; });
    {
        // Ends with this block, and its destructor makes `outer` the current handler again. The
        // same call is made inside and after the block, so the changed answer comes from the
        // handler alone.
        ScopedMessageBoxHandler inner([](const MessageBoxRequest&) { return IDRETRY; });
        EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_RETRYCANCEL), IDRETRY);
    }
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_RETRYCANCEL), IDCANCEL);
}

TEST(MessageBoxes, MissingCaptionIsError) {
    // Starts empty, so the check also fails if the handler is never called.
    std::string caption;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        caption = request.caption;
        return IDOK;
    });
    // A null caption is valid input and is replaced before the handler sees it.
    MessageBox(nullptr, "text", nullptr, MB_OK);
    EXPECT_EQ(caption, "Error");
}

}  // namespace
