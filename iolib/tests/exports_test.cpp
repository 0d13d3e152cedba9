// The built library lets out exactly its 26 entry points and the two of our
// own with 64-bit positions, and the export list names them in ordinal order.
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "testsupport/run_shell.h"

namespace {

// A name's place here is its ordinal, counted from 1, with the two 64-bit calls last. Both tests
// use the list, so a new export must be added here and in the map at the same place.
const std::vector<std::string> kOrdinalOrder = {
    "WEP",        "LIBMAIN",    "KVGETVERSION", "KVIOINIT", "KVIOEND", "KVOPEN",    "KVCLOSE",
    "KVISEOF",    "KVISERROR",  "KVGETS",       "KVGETB",   "KVPUTS",  "KVPUTB",    "KVTELL",
    "KVSEEK",     "KVLOPEN",    "KVFOPEN",      "KVGETBL",  "KVPUTBL", "KVSETCRLF", "KVGETCRLF",
    "KVSETFTYPE", "KVGETFTYPE", "KVFDTONORMFD", "KVFLUSH",  "KVTEST",  "KVTELL64",  "KVSEEK64"};

TEST(Exports, TheDynamicSymbolTableHoldsExactlyTheEntryPoints) {
    const std::string library = std::string(TRESSIL_BIN_DIR) + "/libkavril3.so";
    std::string table;
    // Imported symbols must stay out: nm prints them without an address, which would shift the
    // fields read below.
    testsupport::RunShell("nm -D --defined-only '" + library + "'", &table);
    ASSERT_FALSE(table.empty()) << "nm gave nothing for " << library;
    std::set<std::string> exported;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // "address type name"
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        ASSERT_FALSE(name.empty()) << line;
        exported.insert(name);
        // T marks a global symbol in the code section; exported data would show another letter.
        EXPECT_EQ(type, "T") << name << " is exported but is not a function";
    }
    // Compared as sets because nm has its own order; a missing name fails as much as an extra one.
    EXPECT_EQ(exported, std::set<std::string>(kOrdinalOrder.begin(), kOrdinalOrder.end()));
}

TEST(Exports, TheExportListIsInOrdinalOrder) {
    const std::string map =
        testsupport::ReadFile(std::string(TRESSIL_SOURCE_DIR) + "/iolib/kavril3.map");
    const std::regex entry(R"(\b([A-Z][A-Z0-9]*);\s*/\*\s*(\d+)\s*\*/)");
    std::vector<std::string> listed;
    int ordinal = 0;
    for (auto it = std::sregex_iterator(map.begin(), map.end(), entry);
         it != std::sregex_iterator(); ++it) {
        listed.push_back((*it)[1]);
        // The running count catches a gap or a repeated number, which comparing the names alone
        // would not.
        EXPECT_EQ(std::stoi((*it)[2]), ++ordinal) << (*it)[1];
    }
    EXPECT_EQ(listed, kOrdinalOrder);
    // This pattern keeps every symbol not listed out of the dynamic table.
    EXPECT_NE(map.find("local: *;"), std::string::npos);
}

}  // namespace
