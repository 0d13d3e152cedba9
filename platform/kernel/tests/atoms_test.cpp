/*
 * Checks the global atom table through its public calls: adding, finding, naming and deleting. The
 * table is shared by all the tests, so each one deletes what it added, once per successful
 * addition. NameOf turns a failed lookup into an empty string, which lets the tests compare names
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/atoms.h"

namespace {

std::string NameOf(ATOM atom) {
    char name[ATOM_TEXT_MAX + 1];
    return GlobalGetAtomName(atom, name, sizeof name) == 0 ? std::string() : std::string(name);
}

TEST(GlobalAtoms, ATextIsOneAtomInAnyCaseAndKeepsItsFirstSpelling) {
    const ATOM atom = GlobalAddAtom("ProgMan");
    ASSERT_GE(atom, MAXINTATOM);
    EXPECT_EQ(GlobalAddAtom("PROGMAN"), atom);
    EXPECT_EQ(GlobalFindAtom("progman"), atom);
    EXPECT_EQ(NameOf(atom), "ProgMan");
    EXPECT_NE(GlobalAddAtom("Topic"), atom);
    GlobalDeleteAtom(GlobalFindAtom("Topic"));
    // Two deletions match the two additions, since GlobalFindAtom adds no count. A "ProgMan" left
    // behind would also keep its spelling and break the last test, which expects "PROGMAN".
    GlobalDeleteAtom(atom);
    GlobalDeleteAtom(atom);
}

TEST(GlobalAtoms, AnAtomLastsUntilItIsDeletedAsOftenAsItWasAdded) {
    const ATOM atom = GlobalAddAtom("counted");
    ASSERT_EQ(GlobalAddAtom("counted"), atom);
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("counted"), atom) << "one addition is left";
    EXPECT_EQ(NameOf(atom), "counted");
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("counted"), 0);
    EXPECT_EQ(NameOf(atom), "");
    // Success returns 0 and failure returns the atom itself.
    EXPECT_EQ(GlobalDeleteAtom(atom), atom) << "an unknown atom is not deleted twice";
}

TEST(GlobalAtoms, IntegerAtomsStandForThemselves) {
    EXPECT_EQ(GlobalAddAtom("#42"), 42);
    EXPECT_EQ(GlobalFindAtom("#42"), 42);
    EXPECT_EQ(NameOf(42), "#42");
    EXPECT_EQ(GlobalDeleteAtom(42), 0);
    EXPECT_EQ(NameOf(42), "#42") << "never stored, never gone";
    // Beyond the integer range, or not a number: a text like any other.
    const ATOM text = GlobalAddAtom("#49152");
    EXPECT_GE(text, MAXINTATOM);
    EXPECT_EQ(NameOf(text), "#49152");
    GlobalDeleteAtom(text);
}

TEST(GlobalAtoms, EmptyLongAndMissingTextsMakeNoAtom) {
    EXPECT_EQ(GlobalAddAtom(nullptr), 0);
    EXPECT_EQ(GlobalAddAtom(""), 0);
    EXPECT_EQ(GlobalAddAtom(std::string(ATOM_TEXT_MAX + 1, 'x').c_str()), 0);
    const ATOM longest = GlobalAddAtom(std::string(ATOM_TEXT_MAX, 'x').c_str());
    EXPECT_NE(longest, 0);
    EXPECT_EQ(NameOf(longest), std::string(ATOM_TEXT_MAX, 'x'));
    GlobalDeleteAtom(longest);
}

TEST(GlobalAtoms, ANameThatDoesNotFitIsNotCut) {
    const ATOM atom = GlobalAddAtom("PROGMAN");
    // PROGMAN needs 8 bytes with its NUL, so 7 are one short. The initial "?" shows that the
    // failing call itself empties the buffer.
    char small[7] = "?";
    EXPECT_EQ(GlobalGetAtomName(atom, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
    char fits[8];
    EXPECT_EQ(GlobalGetAtomName(atom, fits, sizeof fits), 7u);
    EXPECT_STREQ(fits, "PROGMAN");
    GlobalDeleteAtom(atom);
}

}  // namespace
