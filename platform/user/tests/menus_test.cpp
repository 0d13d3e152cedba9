// Menus from templates, the system menu and accelerators as the program's
// loop translates them.
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/user.h"
#include "support.h"

namespace {

using platform::automation::ChooseMenuItem;
using platform::automation::PressKey;
using usertest::Log;
using usertest::LogOf;

// Drives menus, accelerators and the system menu of a recording window and reads the results from
// its message log. Choosing an item or pressing a key puts work in the queue; nothing reaches the
// window procedure until a pump runs. Loop pumps with the accelerator table, as the program does,
// while a bare Pump leaves keys untranslated. The high word of a WM_COMMAND then tells the source:
// 0 for a menu, 1 for an accelerator.
constexpr UINT CMD_DECODE = 100;
constexpr UINT CMD_ENCODE = 101;
constexpr UINT CMD_EXIT = 102;
constexpr UINT CMD_ABOUT = 103;
constexpr UINT CMD_HELP = 107;
// A multiple of 16, 81 times 16, because the low four bits of a WM_SYSCOMMAND are reserved for the
// system.
constexpr WPARAM SC_ENCODEFILE = 1296;

// The text after the tab is a label and binds no key; the binding is in kKeys and the two must be
// kept in step.
const MenuItemTemplate kFile[] = {
    MenuItem("&Encode...\tF2", CMD_ENCODE),
    MenuItem("&Decode...\tF3", CMD_DECODE),
    MenuSeparator(),
    MenuItem("E&xit\tF10", CMD_EXIT),
};
const MenuItemTemplate kHelp[] = {
    MenuItem("&Index\tF1", CMD_HELP),
    MenuSeparator(),
    MenuItem("&About...\tShift-F1", CMD_ABOUT),
};
const MenuItemTemplate kBar[] = {MenuPopup("&File", kFile), MenuPopup("\b&Help", kHelp)};
const MenuTemplate kMenu = MakeMenuTemplate(kBar);

// F1 stands here twice and is told apart by FSHIFT alone, so modifiers must be compared exactly.
const ACCEL kKeys[] = {
    {FVIRTKEY, static_cast<WORD>(VK_F1), CMD_HELP},
    {FVIRTKEY | FSHIFT, static_cast<WORD>(VK_F1), CMD_ABOUT},
    {FVIRTKEY, static_cast<WORD>(VK_F2), CMD_ENCODE},
    {FVIRTKEY, static_cast<WORD>(VK_F3), CMD_DECODE},
    {FVIRTKEY, static_cast<WORD>(VK_F10), CMD_EXIT},
};

// Returns the logged WM_COMMAND values in order of arrival, with the high word kept so that
// callers can check the source as well as the command.
std::vector<WPARAM> Commands() {
    std::vector<WPARAM> commands;
    for (const auto& entry : LogOf(WM_COMMAND)) {
        commands.push_back(entry.wParam);
    }
    return commands;
}

class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        // The menu comes first because CreateWindow takes it as an argument.
        menu_ = LoadMenuIndirect(kMenu);
        window_ = CreateWindow(usertest::RecordingClass(), "Menus", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                               200, nullptr, menu_, GetProgramInstance(), nullptr);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        accelerators_ = CreateAcceleratorTable(kKeys, static_cast<int>(std::size(kKeys)));
        // Creating and showing the window logs messages of its own; they are pumped out and
        // cleared so that a test sees just what it caused.
        usertest::Pump();
        Log().clear();
    }
    void TearDown() override {
        DestroyAcceleratorTable(accelerators_);
        DestroyWindow(window_);
    }
    // Stands for the program's main loop, in which TranslateAccelerator gets a key before it is
    // dispatched.
    void Loop() { usertest::Pump(accelerators_, window_); }

    HMENU menu_ = nullptr;
    HWND window_ = nullptr;
    HACCEL accelerators_ = nullptr;
};

TEST_F(Menus, TemplateBuildsTheMenuWithItsStates) {
    EXPECT_EQ(GetMenu(window_), menu_);
    EXPECT_EQ(GetMenuItemCount(menu_), 2);
    HMENU file = GetSubMenu(menu_, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);
    // Looking up by command descends into the popups: the bar itself holds just File and Help.
    EXPECT_EQ(GetMenuState(menu_, CMD_ENCODE, MF_BYCOMMAND), MF_ENABLED);
    // All bits set means that there is no such item; 0 cannot serve, since it is MF_ENABLED.
    EXPECT_EQ(GetMenuState(menu_, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
    char text[32];
    GetMenuString(menu_, CMD_ENCODE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Encode...\tF2");
    // EnableMenuItem returns the state before the change, so this call answers enabled and the one
    // that undoes it answers grayed.
    EXPECT_EQ(EnableMenuItem(menu_, CMD_ENCODE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu_, CMD_ENCODE, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu_, CMD_ENCODE, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu_, 999, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);
}

TEST_F(Menus, ChoosingAnItemPostsItsCommand) {
    EXPECT_TRUE(ChooseMenuItem(window_, CMD_DECODE));
    EXPECT_TRUE(Commands().empty()) << "posted, not sent";
    Loop();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{MAKEWPARAM(CMD_DECODE, 0)});
    EXPECT_TRUE(ChooseMenuItem(window_, CMD_ABOUT)) << "an item of the right-hand popup";
}

TEST_F(Menus, GreyedItemCannotBeChosen) {
    EnableMenuItem(menu_, CMD_DECODE, MF_BYCOMMAND | MF_GRAYED);
    // A changed menu state is followed by DrawMenuBar, so that the bar on screen takes it over
    // before the choice is tried.
    DrawMenuBar(window_);
    EXPECT_FALSE(ChooseMenuItem(window_, CMD_DECODE));
    Loop();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Menus, AcceleratorSendsItsCommandFromTheLoop) {
    EXPECT_TRUE(PressKey(window_, VK_F2));
    EXPECT_TRUE(Commands().empty()) << "keys wait for the loop";
    Loop();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{MAKEWPARAM(CMD_ENCODE, 1)});
    // Once TranslateAccelerator has taken the key, the loop must skip dispatching it, or the
    // window would get both the command and the key.
    EXPECT_TRUE(LogOf(WM_KEYDOWN).empty()) << "a translated key is not dispatched";
}

// Both keys are queued before the loop runs, so the result also shows that commands keep the order
// of the keys.
TEST_F(Menus, AcceleratorModifiersMustMatch) {
    PressKey(window_, VK_F1, FSHIFT);
    PressKey(window_, VK_F1);
    Loop();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(CMD_ABOUT, 1), MAKEWPARAM(CMD_HELP, 1)}));
}

TEST_F(Menus, GreyedItemsAcceleratorDoesNothing) {
    EnableMenuItem(menu_, CMD_ENCODE, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar(window_);
    PressKey(window_, VK_F2);
    Loop();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(LogOf(WM_KEYDOWN).empty()) << "the key is swallowed, not passed on";
    // The same key works once the item is enabled again, which shows that the silence before came
    // from the grey state and not from a broken binding.
    EnableMenuItem(menu_, CMD_ENCODE, MF_BYCOMMAND | MF_ENABLED);
    PressKey(window_, VK_F2);
    Loop();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{MAKEWPARAM(CMD_ENCODE, 1)});
}

TEST_F(Menus, KeysAreNotTranslatedOutsideTheProgramsLoop) {
    PressKey(window_, VK_F2);
    // A pump that does not call TranslateAccelerator, as the engines' pump.
    usertest::Pump();
    EXPECT_TRUE(Commands().empty());
    auto keys = LogOf(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, VK_F2);
}

TEST_F(Menus, F10AndAltKeysComeAsSystemKeys) {
    // Alt-X has no entry in kKeys. The Alt key makes it WM_SYSKEYDOWN and also sets a bit in
    // lParam.
    PressKey(window_, 'X', FALT);
    usertest::Pump();
    auto keys = LogOf(WM_SYSKEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>('X'));
    EXPECT_NE(keys[0].lParam & KEY_ALT_DOWN, 0);
    Log().clear();
    // F10 counts as a system key even without Alt, so the loop has to match accelerators against
    // WM_SYSKEYDOWN too for Exit to work.
    PressKey(window_, VK_F10);
    Loop();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{MAKEWPARAM(CMD_EXIT, 1)});
}

TEST_F(Menus, SystemMenuCarriesAppendedEntries) {
    // FALSE gives the window's own system menu, which may be changed; TRUE further down throws the
    // changes away.
    HMENU system = GetSystemMenu(window_, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
    AppendMenu(system, MF_SEPARATOR, 0, nullptr);
    AppendMenu(system, MF_STRING, SC_ENCODEFILE, "&Encode...");
    // The last argument picks the system menu, so the choice arrives as WM_SYSCOMMAND and not as
    // WM_COMMAND.
    EXPECT_TRUE(ChooseMenuItem(window_, SC_ENCODEFILE, true));
    Loop();
    auto commands = LogOf(WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, SC_ENCODEFILE);
    EnableMenuItem(system, SC_ENCODEFILE, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(ChooseMenuItem(window_, SC_ENCODEFILE, true));
    GetSystemMenu(window_, TRUE);
    // The handle is fetched again because the reset discards the menu that the old one named.
    EXPECT_EQ(GetMenuState(GetSystemMenu(window_, FALSE), SC_ENCODEFILE, MF_BYCOMMAND),
              0xFFFFFFFFu);
}

// Follows the chain in DefWindowProc: the system command sends WM_CLOSE, whose default handling
// destroys the window, which sends WM_DESTROY. A count of 1 at each link shows that no step is run
// twice.
TEST_F(Menus, SystemCloseGoesThroughWmCloseToDestroy) {
    EXPECT_TRUE(ChooseMenuItem(window_, SC_CLOSE, true));
    Loop();
    EXPECT_EQ(LogOf(WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(LogOf(WM_CLOSE).size(), 1u);
    EXPECT_EQ(LogOf(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(window_));
}

TEST_F(Menus, FrameCloseBoxPostsSystemClose) {
    EXPECT_TRUE(platform::automation::CloseFromDesktop(window_));
    EXPECT_TRUE(IsWindow(window_)) << "the close waits for the loop";
    Loop();
    auto commands = LogOf(WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, SC_CLOSE);
    EXPECT_EQ(LogOf(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(window_));
}

// Alt-F4 is not in kKeys, so the loop dispatches it and the window closes through default handling
// of the key.
TEST_F(Menus, AltF4ClosesThroughTheDefaultProcedure) {
    PressKey(window_, VK_F4, FALT);
    Loop();
    EXPECT_EQ(LogOf(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(window_));
}

}  // namespace
