/*
 * Runs the C caller in the fixture's directory, shows its report if a check failed, and compares
 * the file it wrote byte for byte.
 */
#include <string>

#include "kv_test_support.h"

extern "C" int KavrilFromC(const char* directory, char* report, int size);

namespace kvtest {
namespace {

class CCaller : public KvTest {};

TEST_F(CCaller, UsesTheLibraryThroughItsHeader) {
    char report[2048];
    EXPECT_EQ(KavrilFromC(dir_.path().c_str(), report, sizeof report), 0) << report;
    EXPECT_EQ(ReadFile("from-c.txt"), "first\r\nsecond\r\nthird\r");
}

}  // namespace
}  // namespace kvtest
