/*
 * Tests the lookups between coding methods, their display names and their file extensions. Names
 * and extensions are read from enum values, including values cast from numbers outside the enum,
 * and methods are found from extensions regardless of case. Unknown values answer with an empty
 * string and unknown extensions with CodeMethod::Auto. The last test walks the EXTENSIONS table
 * itself, so rows added there are covered without a new case.
 */
#include "codec/methods.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using codec::CodeMethod;

TEST(MethodNames, EveryValueHasItsDisplayName) {
    EXPECT_STREQ(codec::MethodName(CodeMethod::Auto), "Auto");
    EXPECT_STREQ(codec::MethodName(CodeMethod::UU), "UU");
    EXPECT_STREQ(codec::MethodName(CodeMethod::XX), "XX");
    EXPECT_STREQ(codec::MethodName(CodeMethod::MIME), "MIME");
    EXPECT_STREQ(codec::MethodName(CodeMethod::BinHex), "BinHex");
    EXPECT_STREQ(codec::MethodName(CodeMethod::YEnc), "yEnc");
}

// Negative and too large values must both be caught before any table is indexed. The answer is an
// empty string, not a null pointer, which EXPECT_STREQ would tell apart.
TEST(MethodNames, ValuesOutsideTheTableHaveNoName) {
    for (int value : {-1, 6, 181, 32767, -32768}) {
        EXPECT_STREQ(codec::MethodName(static_cast<CodeMethod>(value)), "") << value;
    }
}

// None and values outside the enum both give an empty string, so a caller cannot tell them apart
// by the name.
TEST(OperationNames, IndexedByOperation) {
    EXPECT_STREQ(codec::OperationName(codec::Operation::None), "");
    EXPECT_STREQ(codec::OperationName(codec::Operation::Encode), "Encode");
    EXPECT_STREQ(codec::OperationName(codec::Operation::Decode), "Decode");
    EXPECT_STREQ(codec::OperationName(static_cast<codec::Operation>(3)), "");
    EXPECT_STREQ(codec::OperationName(static_cast<codec::Operation>(-1)), "");
}

struct ExtensionOfMethod {
    CodeMethod method;
    const char* extension;
};

class MethodExtensionTest : public testing::TestWithParam<ExtensionOfMethod> {};

// A method may have several extensions: .mme, .mm and .b64 all lead to MIME, but MIME leads back
// only to .mme. The order of a method's rows therefore matters.
TEST_P(MethodExtensionTest, GivesTheFirstPairOfTheMethod) {
    EXPECT_STREQ(codec::MethodExtension(GetParam().method), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, MethodExtensionTest,
                         testing::Values(ExtensionOfMethod{CodeMethod::UU, ".uue"},
                                         ExtensionOfMethod{CodeMethod::XX, ".xxe"},
                                         ExtensionOfMethod{CodeMethod::MIME, ".mme"},
                                         ExtensionOfMethod{CodeMethod::BinHex, ".hqx"},
                                         ExtensionOfMethod{CodeMethod::YEnc, ".yenc"},
                                         ExtensionOfMethod{CodeMethod::Auto, ""},
                                         ExtensionOfMethod{static_cast<CodeMethod>(9), ""},
                                         ExtensionOfMethod{static_cast<CodeMethod>(-1), ""}));

struct MethodOfExtension {
    const char* extension;
    CodeMethod method;
};

class MethodForExtensionTest : public testing::TestWithParam<MethodOfExtension> {};

// The whole extension must match, dot included: a prefix such as ".u", an extra letter or a
// trailing blank gives Auto.
TEST_P(MethodForExtensionTest, MatchesWithoutRegardToCase) {
    EXPECT_EQ(codec::MethodForExtension(GetParam().extension), GetParam().method)
        << GetParam().extension;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MethodForExtensionTest,
    testing::Values(
        MethodOfExtension{".uue", CodeMethod::UU}, MethodOfExtension{".UUE", CodeMethod::UU},
        MethodOfExtension{".uU", CodeMethod::UU}, MethodOfExtension{".xxe", CodeMethod::XX},
        MethodOfExtension{".XX", CodeMethod::XX}, MethodOfExtension{".mme", CodeMethod::MIME},
        MethodOfExtension{".Mm", CodeMethod::MIME}, MethodOfExtension{".B64", CodeMethod::MIME},
        MethodOfExtension{".hqx", CodeMethod::BinHex},
        MethodOfExtension{".Hex", CodeMethod::BinHex}, MethodOfExtension{".yEnc", CodeMethod::YEnc},
        MethodOfExtension{".ync", CodeMethod::YEnc}, MethodOfExtension{".zip", CodeMethod::Auto},
        MethodOfExtension{"", CodeMethod::Auto},
        MethodOfExtension{"uue", CodeMethod::Auto},  // the dot is part of it
        MethodOfExtension{".uuee", CodeMethod::Auto}, MethodOfExtension{".u", CodeMethod::Auto},
        MethodOfExtension{".uue ", CodeMethod::Auto}));

TEST(MethodForExtension, EveryPairIsFoundUnderEachSpellingOfItsCase) {
    for (int i = 0; i < codec::EXTENSION_COUNT; ++i) {
        // Works on a copy, so the shared table stays unchanged.
        std::string upper = codec::EXTENSIONS[i].extension;
        for (char& c : upper) {
            // Changes only a to z, independent of the locale; the dot and digits, as in ".b64",
            // pass through.
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        // Also fails if the same extension stands under two methods, since one lookup cannot
        // answer both.
        EXPECT_EQ(codec::MethodForExtension(upper), codec::EXTENSIONS[i].method) << upper;
    }
    // The table has one more row than EXTENSION_COUNT says: a closing one with Auto and an empty
    // extension, which the loop above leaves out.
    EXPECT_EQ(codec::EXTENSIONS[codec::EXTENSION_COUNT].method, CodeMethod::Auto);
    EXPECT_STREQ(codec::EXTENSIONS[codec::EXTENSION_COUNT].extension, "");
}

}  // namespace
