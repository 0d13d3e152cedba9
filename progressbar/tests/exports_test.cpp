// libvoltan.so's interface: exactly its eight exports, and the dialog
// editor's entry points.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "progressbar/voltan.h"

// Declared with C linkage because the function is called by its plain, unmangled name.
extern "C" int VoltanCallerFromC(void);

namespace {

using platform::automation::ClickButton;
using platform::automation::ScopedDialogHandler;

// The names a shared library exports: the defined global and weak symbols
// of its dynamic symbol table.
std::set<std::string> ExportedNames(const std::string& path) {
    // The whole file is read into memory, and the ELF structures below are laid over that image. A
    // file that cannot be opened gives an empty image.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // An empty set is the answer for anything that is not a 64-bit ELF file. The comparison in the
    // test then fails rather than passing unnoticed.
    if (image.size() < sizeof(Elf64_Ehdr)) {
        return names;
    }
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64) {
        return names;
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) {
            continue;
        }
        // For a dynamic symbol table, sh_link is the section index of the string table that holds
        // its names.
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols =
            reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            unsigned char binding = ELF64_ST_BIND(symbols[s].st_info);
            // Undefined symbols are those the library takes from elsewhere, and local ones are not
            // visible outside, so neither counts as an export.
            if (symbols[s].st_shndx == SHN_UNDEF ||
                (binding != STB_GLOBAL && binding != STB_WEAK)) {
                continue;
            }
            // st_name is an offset into the string table, where the name ends with a zero byte.
            // The set keeps a repeated name once.
            names.insert(image.data() + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

TEST(VoltanLibrary, ExportsExactlyItsEightNames) {
    std::set<std::string> names = ExportedNames(std::string(TRESSIL_BIN_DIR) + "/libvoltan.so");
    // Comparing whole sets catches both a missing export and an extra one, such as a helper that
    // should have stayed hidden.
    EXPECT_EQ(names,
              (std::set<std::string>{"WEP", "LIBMAIN", "VOLTANVERSION", "VOLTANWNDFN", "VOLTANINFO",
                                     "VOLTANDLGFN", "VOLTANSTYLE", "VOLTANFLAGS"}));
}

TEST(VoltanLibrary, VersionIs101AndUnloadReleasesNothing) {
    EXPECT_EQ(VOLTANVERSION(), 101);
    EXPECT_EQ(WEP(0), 1);
    WNDCLASS wc{};
    // Looked up after WEP has run, to show that WEP leaves the class in place.
    EXPECT_TRUE(GetClassInfo(nullptr, VOLTAN_CLASS, &wc)) << "the class stays registered";
}

TEST(VoltanLibrary, InfoBlockDescribesTheControl) {
    HGLOBAL block = VOLTANINFO();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), static_cast<DWORD>(CTLINFO_BLOCK_SIZE));
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    const auto* info = reinterpret_cast<const CTLINFO*>(bytes);
    EXPECT_EQ(info->wVersion, 101);
    EXPECT_EQ(info->wCtlTypes, 1);
    EXPECT_STREQ(info->szClass, "voltan");
    EXPECT_STREQ(info->szTitle, "Bar Control");
    EXPECT_EQ(info->Type[0].wWidth, 100);
    EXPECT_EQ(info->Type[0].wHeight, 16);
    // This is WS_CHILD, written out as a number so that the value itself is pinned.
    EXPECT_EQ(info->Type[0].dwStyle, 0x40000000u);
    EXPECT_STREQ(info->Type[0].szDescr, "voltan");
    // Starts right after the structure. ASSERT stops at the first wrong byte instead of reporting
    // each one.
    for (size_t i = sizeof(CTLINFO); i < CTLINFO_BLOCK_SIZE; ++i) {
        ASSERT_EQ(bytes[i], 0) << "the rest of the block is zero, at " << i;
    }
    GlobalUnlock(block);
    // GlobalFree returns null on success. The block is unlocked first, to balance the lock above.
    EXPECT_EQ(GlobalFree(block), nullptr) << "the caller owns the block";
}

TEST(VoltanLibrary, StyleWithoutAStyleHandleReturnsAtOnce) {
    int dialogs = 0;
    // No dialog should appear. If one did, the handler would count and close it, so the test fails
    // instead of waiting in a modal dialog.
    ScopedDialogHandler handler([&](HWND dialog) {
        ++dialogs;
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(VOLTANSTYLE(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(dialogs, 0);
}

TEST(VoltanLibrary, StyleDialogShowsItsTextsAndReturnsTheStyleUnchanged) {
    HGLOBAL style = GlobalAlloc(GHND, 16);
    std::vector<std::string> texts;
    // Runs while VOLTANSTYLE is still inside its modal dialog, so these checks see the live
    // window.
    ScopedDialogHandler handler([&](HWND dialog) {
        RECT client{};
        GetClientRect(dialog, &client);
        RECT units{0, 0, 139, 77};
        // Turns dialog units into pixels for this dialog's font, so the expected size does not
        // depend on the font's measurements.
        MapDialogRect(dialog, &units);
        EXPECT_EQ(client.right, units.right);
        EXPECT_EQ(client.bottom, units.bottom);
        char text[64];
        GetWindowText(dialog, text, sizeof text);
        EXPECT_STREQ(text, "") << "no caption";
        GetDlgItemText(dialog, IDOK, text, sizeof text);
        texts.push_back(text);
        // The click reaches VOLTANDLGFN as a command with IDOK, which ends the dialog and lets
        // VOLTANSTYLE return.
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    EXPECT_EQ(VOLTANSTYLE(nullptr, style, nullptr, nullptr), style);
    // A single entry also shows that the handler ran exactly once.
    EXPECT_EQ(texts, std::vector<std::string>{"OK"});
    GlobalFree(style);
}

TEST(VoltanLibrary, StyleDialogProcedureEndsWithOneOnOkOrCancel) {
    for (int command : {IDOK, IDCANCEL}) {
        ScopedDialogHandler handler([&](HWND dialog) {
            // 99 is neither OK nor Cancel, so the dialog must stay open for the next call to end
            // it.
            EXPECT_EQ(VOLTANDLGFN(dialog, WM_COMMAND, MAKEWPARAM(99, BN_CLICKED), 0), FALSE);
            EXPECT_EQ(VOLTANDLGFN(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0), TRUE);
        });
        // The handle must not be null, or VOLTANSTYLE would return without showing the dialog.
        HGLOBAL style = GlobalAlloc(GHND, 4);
        EXPECT_EQ(VOLTANSTYLE(nullptr, style, nullptr, nullptr), style);
        GlobalFree(style);
    }
    // A null window will do here, because neither message makes the procedure use its dialog
    // handle.
    EXPECT_EQ(VOLTANDLGFN(nullptr, WM_INITDIALOG, 0, 0), TRUE);
    EXPECT_EQ(VOLTANDLGFN(nullptr, WM_PAINT, 0, 0), FALSE);
}

TEST(VoltanLibrary, FlagsAreAnEmptyText) {
    // Starts with text in the buffer, so that the clearing can be seen.
    char text[8] = "junk";
    EXPECT_EQ(VOLTANFLAGS(0x40000000, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // With no buffer there is nothing to clear, and the answer is still 0.
    EXPECT_EQ(VOLTANFLAGS(0, nullptr, 0), 0);
}

TEST(VoltanLibrary, CallableFromC) {
    EXPECT_EQ(VoltanCallerFromC(), 0);
}

}  // namespace
