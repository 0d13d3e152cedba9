// The string table and the filling of its texts.
#include "setup/strings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SetupStrings, HoldEveryNumberedMessageWithinItsLength) {
    const int ids[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1009, 1010, 1011,
                       1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021};
    // The list skips 1007 and 1008; 1007 is checked apart below because it is meant to have no
    // text.
    for (int id : ids) {
        const char* text = setup::SetupString(id);
        EXPECT_GT(std::strlen(text), 0u) << id;
        EXPECT_LE(std::strlen(text), 198u) << id;
    }
    // The lookup answers with an empty string here, not null: EXPECT_STREQ would fail on a null
    // pointer.
    EXPECT_STREQ(setup::SetupString(1007), "");
    EXPECT_STREQ(setup::SetupString(1020), "Source and Destination Directory cannot be the Same!");
}

TEST(SetupStrings, AreFilledInOrderAndAMountPointStandsForTheDrive) {
    EXPECT_EQ(setup::FormatSetupText(setup::SetupString(setup::IDS_NOT_ENOUGH_SPACE),
                                     {"/media/usb", "12", "3400"}),
              "Drive /media/usb contains 12K of free disk space.\nSetup requires a minimum of "
              "3400K.\nPlease select another drive or make enough disk space available.");
    // The colon after %c goes when a mount point fills the place, so "/" does not come out as
    // "/:".
    EXPECT_EQ(setup::FormatSetupText("Disk Space Available on %c:", {"/"}),
              "Disk Space Available on /");
    EXPECT_EQ(setup::FormatSetupText(setup::SetupString(setup::IDS_NOT_INSTALLED),
                                     {"Tressil", "Tressil"}),
              "Tressil has not been successfully installed.\nYou must run Setup again before "
              "using Tressil.");
    // The value is 2^64 - 1, more than a signed 64-bit number holds, so it has to go in as text
    // whatever %ld says.
    EXPECT_EQ(setup::FormatSetupText("%ld K", {"18446744073709551615"}), "18446744073709551615 K")
        << "64-bit counts are shown whole";
    // %% gives one percent sign and uses up no value, so "x" still reaches %s; the unknown %q
    // stays as written.
    EXPECT_EQ(setup::FormatSetupText("100%% of %s, %q", {"x"}), "100% of x, %q");
    EXPECT_EQ(setup::FormatSetupText("%s and %s", {"one"}), "one and ");
}

}  // namespace
