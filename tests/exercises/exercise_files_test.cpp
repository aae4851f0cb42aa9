// The exercise files of types 1 to 3: what each reads, how it refuses a
// file, and the shuffles against the runtime generator's sequence.
#include "exercises/exercise_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/crt_rand.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

using namespace exo;

// Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962,
// 24464, 5705, 28145, 23281, 16827, 9961, 491, ...; seed 2 draws 45, 29216,
// 24198, 17795, 29484, 19650, 14590, 26431, 10705, 18316, 5557, 28189,
// 12652, 606, ...
class ExerciseFiles : public ::testing::Test {
protected:
    // Returns the full path, ready for a loader. Tests reuse a name such as Type.bad and count on
    // the new body replacing the old one.
    CString Write(const std::string& name, const std::string& body) {
        return CString(folder_.write(name, body).string().c_str());
    }
    // Converts to std::string so that whole columns can be compared with a literal list and print
    // readably on failure.
    std::vector<std::string> Texts(const std::vector<CString>& v) {
        std::vector<std::string> out;
        for (const CString& s : v) out.emplace_back(s.GetString());
        return out;
    }
    TempFolder folder_;
};

// The accented letters are single bytes. A hex escape takes in every hex digit after it, so a
// letter from a to f directly behind \xE9 would need a split literal.
const char kType1[] =
    "[Type1]\nTYPE=Normal\nSRC1=coffee\nSRC2=tea\nSRC3=milk\nSRC4=ticket\nSRC5=train\n"
    "DEST1=caf\xE9\nDEST2=th\xE9\nDEST3=lait\nDEST4=billet\nDEST5=train\n";
// The RECOPART texts lack the punctuation of the PART texts, so a loaded part shows which set of
// keys it came from.
const char kType2[] =
    "[Type2]\nRECO=1\nPART1=A cup of tea,\nPART2=with milk,\nPART3=please.\n"
    "RECOPART1=A cup of tea\nRECOPART2=with milk\nRECOPART3=please\n";
// An underscore before a word marks a gap. The spaces ending the first line and the backslash
// ending the second are there to be removed by the loader.
const char kType3[] =
    "[Type3]\nTEXT1=A return _ticket to _London, please.  \nTEXT2=The _train leaves from platform two.\\\n"
    "PART1=ticket\nPART2=London\nPART3=train\n";

TEST_F(ExerciseFiles, AssociationShufflesTheRightColumn) {
    const CString path = Write("Type1.001", kType1);
    struct Case {
        unsigned seed;
        std::vector<std::string> right;
        std::vector<int> leftPartner, rightPartner;
    };
    // Repeated draws are skipped, so seed 1 leaves 1 2 4 0 3, which is leftPartner: the place in
    // the right column of each left word's partner. Coffee's partner goes to place 1 and ticket's
    // to place 0, so billet comes first. rightPartner is the inverse: place 0 leads back to left
    // word 3.
    const Case cases[] = {
        // Seed 1, mod 5: 1 2 4 0 4 4 3 (seven draws, two repeats).
        {1, {"billet", "caf\xE9", "th\xE9", "train", "lait"}, {1, 2, 4, 0, 3}, {3, 0, 1, 4, 2}},
        // Seed 2, mod 5: 0 1 3 0 4 0 0 1 0 1 2.
        {2, {"caf\xE9", "th\xE9", "train", "lait", "billet"}, {0, 1, 3, 4, 2}, {0, 1, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        // Seeded right before the load, because the generator is shared: one extra draw in between
        // would shift the whole expected order.
        crt_srand(c.seed);
        AssociationFile f;
        LoadFailure failure;
        ASSERT_TRUE(LoadAssociationFile(path, f, failure));
        EXPECT_FALSE(f.opposite);
        EXPECT_EQ(Texts(f.left), (std::vector<std::string>{"coffee", "tea", "milk", "ticket", "train"}));
        EXPECT_EQ(Texts(f.right), c.right) << c.seed;
        EXPECT_EQ(f.leftPartner, c.leftPartner) << c.seed;
        EXPECT_EQ(f.rightPartner, c.rightPartner) << c.seed;
    }
}

TEST_F(ExerciseFiles, AssociationColumnsOfDifferentLengthsKeepThePairsBothHave) {
    // Twelve pairs, a thirteenth never read, opposites; then unequal columns.
    std::string twelve = "[Type1]\nTYPE=opposite\n";
    // Thirteen pairs are written so that the size of 12 below proves a cap and not just the end of
    // the file.
    for (int i = 1; i <= 13; ++i)
        twelve += "SRC" + std::to_string(i) + "=l" + std::to_string(i) + "\nDEST" + std::to_string(i) + "=r" +
                  std::to_string(i) + "\n";
    AssociationFile f;
    LoadFailure failure;
    ASSERT_TRUE(LoadAssociationFile(Write("Type1.002", twelve), f, failure));
    EXPECT_TRUE(f.opposite);
    EXPECT_EQ(f.left.size(), 12u);
    EXPECT_EQ(f.right.size(), 12u);

    for (const char* body : {"[Type1]\nSRC1=a\nSRC2=b\nSRC3=c\nDEST1=x\nDEST2=y\n",
                             "[Type1]\nSRC1=a\nSRC2=b\nDEST1=x\nDEST2=y\nDEST3=z\n"}) {
        // f still holds the twelve pairs from above, so the sizes of 2 also show that a load
        // replaces earlier contents.
        ASSERT_TRUE(LoadAssociationFile(Write("Type1.003", body), f, failure)) << body;
        EXPECT_EQ(f.left.size(), 2u);
        EXPECT_EQ(f.right.size(), 2u);
        // No seed is set here, so the order itself is not checked, only that the two partner lists
        // are inverse to each other.
        for (size_t i = 0; i < 2; ++i) {
            // The bounds are asserted and not merely expected, because the value is used as an
            // index just below.
            ASSERT_GE(f.leftPartner[i], 0);
            ASSERT_LT(f.leftPartner[i], 2);
            EXPECT_EQ(f.rightPartner[static_cast<size_t>(f.leftPartner[i])], static_cast<int>(i));
        }
    }
}

TEST_F(ExerciseFiles, UnusableFilesNameTheirSectionAndMissingKey) {
    struct Case {
        int type;
        std::string body;
        const char* section;
        const char* key;
    };
    // Each row gives the first key found missing. With NBEXO=2 the keys are looked for in numbered
    // sections, beginning with Type1_1. Three gaps with two labels report PART3, the first label
    // without a text.
    const Case cases[] = {
        {1, "[Type1]\nDEST1=x\n", "Type1", "SRC1"},
        {1, "[Type1]\nSRC1=a\n", "Type1", "DEST1"},
        {1, "[Type1]\nNBEXO=2\nSRC1=a\nDEST1=b\n", "Type1_1", "SRC1"},
        {2, "[Type2]\nRECO=0\n", "Type2", "PART1"},
        {2, "[Type2]\nRECO=1\nPART1=a\n", "Type2", "RECOPART1"},  // voice reads RECOPART
        {3, "[Type3]\nPART1=a\n", "Type3", "TEXT1"},
        {3, "[Type3]\nTEXT1=a _b\n", "Type3", "PART1"},
        // More gaps than labels: the first label missing.
        {3, "[Type3]\nTEXT1=_a _b _c\nPART1=x\nPART2=y\n", "Type3", "PART3"},
    };
    for (const Case& c : cases) {
        const CString path = Write("Type.bad", c.body);
        LoadFailure failure;
        // Starts as TRUE so that only a loader's own refusal can satisfy the check below.
        BOOL ok = TRUE;
        if (c.type == 1) {
            AssociationFile f;
            ok = LoadAssociationFile(path, f, failure);
        } else if (c.type == 2) {
            OrderingFile f;
            // Voice is asked for in every ordering row, yet the row with RECO=0 reports PART1: the
            // file has to agree before the RECOPART keys are read.
            ok = LoadOrderingFile(path, TRUE, f, failure);
        } else {
            PlacingFile f;
            ok = LoadPlacingFile(path, f, failure);
        }
        EXPECT_FALSE(ok) << c.body;
        EXPECT_EQ(failure.section, c.section) << c.body;
        EXPECT_EQ(failure.key, c.key) << c.body;
    }
    LoadFailure f{"Type3", "PART3"};
    // Find returns -1 when the text is absent, so this looks for the section and key after a blank
    // line without fixing the wording before them.
    EXPECT_NE(FailureText(f).Find("\n\n[Type3]\nPART3"), -1);
}

TEST_F(ExerciseFiles, OrderingAndPlacingShuffleUntilTheOrderChanges) {
    const CString two = Write("Type2.001", kType2);
    const CString three = Write("Type3.001", kType3);
    struct Case {
        unsigned seed;
        std::vector<std::string> parts, labels;
        std::vector<int> order;
    };
    // order is the inverse of what is displayed. With seed 1 the display holds file parts 2 0 1,
    // so part 0 stands at place 1, part 1 at place 2 and part 2 at place 0, giving 1 2 0. For seed
    // 2 the arrangement 2 1 0 is its own inverse.
    const Case cases[] = {
        // Seed 1, mod 3 in pairs: (2,2) (1,1) (2,1) (0,0) (1,2) (2,2) leave
        // the file order; the next six pairs give 2 0 1.
        {1, {"please.", "A cup of tea,", "with milk,"}, {"train", "ticket", "London"}, {1, 2, 0}},
        // Seed 2 needs three series.
        {2, {"please.", "with milk,", "A cup of tea,"}, {"train", "London", "ticket"}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        crt_srand(c.seed);
        OrderingFile o;
        LoadFailure failure;
        ASSERT_TRUE(LoadOrderingFile(two, FALSE, o, failure));
        // The file has RECO=1, but the caller passed FALSE, and that is enough to keep voice off.
        EXPECT_FALSE(o.recognitionUsed);
        EXPECT_EQ(Texts(o.parts), c.parts) << c.seed;
        EXPECT_EQ(o.order, c.order) << c.seed;

        // Seeded again so that the labels get the same draws as the parts; this is why one
        // expected order serves both loaders.
        crt_srand(c.seed);
        PlacingFile p;
        ASSERT_TRUE(LoadPlacingFile(three, p, failure));
        EXPECT_EQ(Texts(p.labels), c.labels) << c.seed;
        EXPECT_EQ(p.order, c.order) << c.seed;
    }
    // Voice: the RECOPART keys, only when both the setting and RECO say so.
    OrderingFile o;
    LoadFailure failure;
    ASSERT_TRUE(LoadOrderingFile(two, TRUE, o, failure));
    EXPECT_TRUE(o.recognitionUsed);
    EXPECT_EQ(o.parts.size(), 3u);
    // Looked up through order because the shuffle is not seeded here. The missing comma shows that
    // RECOPART1 was read.
    EXPECT_EQ(o.parts[static_cast<size_t>(o.order[0])], "A cup of tea");
}

TEST_F(ExerciseFiles, TheTextOfAPlacingExercise) {
    PlacingFile p;
    LoadFailure failure;
    ASSERT_TRUE(LoadPlacingFile(Write("Type3.001", kType3), p, failure));
    EXPECT_EQ(std::string(p.text.GetString()),
              "A return _ticket to _London, please.\nThe _train leaves from platform two.\n");
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.gaps, 3);
    // With as many labels as gaps, the order of the places is the whole order; the next file shows
    // the two differ once a label is left over.
    EXPECT_EQ(p.PlaceOrder(), p.order);

    // A surplus label stays a distractor: the checks look at places only.
    ASSERT_TRUE(LoadPlacingFile(Write("Type3.002", "[Type3]\nTEXT1=a _b c\nPART1=b\nPART2=z\n"), p, failure));
    EXPECT_EQ(p.gaps, 1);
    EXPECT_EQ(p.labels.size(), 2u);
    EXPECT_EQ(p.PlaceOrder().size(), 1u);
    EXPECT_EQ(p.labels[static_cast<size_t>(p.PlaceOrder()[0])], "b");

    // Of the five underscores four count. The one in b_ is the only one that follows a letter
    // instead of a blank, a line break or the start of the text.
    EXPECT_EQ(CountGaps("_a b_ _\t_c\n_d"), 4);
}

// No swap can change the order of a single item, so a shuffle repeated until the order changes
// would never end. The loaders have to leave such a file at order 0.
TEST_F(ExerciseFiles, OnePartOrLabelLoadsWithoutAShuffle) {
    OrderingFile o;
    PlacingFile p;
    LoadFailure failure;
    ASSERT_TRUE(LoadOrderingFile(Write("Type2.009", "[Type2]\nPART1=alone\n"), FALSE, o, failure));
    EXPECT_EQ(o.order, std::vector<int>{0});
    ASSERT_TRUE(LoadPlacingFile(Write("Type3.009", "[Type3]\nTEXT1=_x\nPART1=x\n"), p, failure));
    EXPECT_EQ(p.order, std::vector<int>{0});
}

}  // namespace
}  // namespace kestrova::test
