#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/course/glossary.h"
#include "platform/base/byte_order.h"
#include "reference/glossary_screen.h"

namespace {

using namespace kestrova::reference;

// Two letters over three entries; entry 1 has a remark in the text file.
CGlossaire MakeGlossary() {
    CGlossaire g;
    g.m_forms.resize(3);
    kestrova::store_le32(g.m_forms[1].unused1, 4);
    kestrova::store_le16(g.m_forms[1].unused1 + 4, 6);
    kestrova::store_le32(g.m_forms[2].unused1, 200);  // outside the text
    kestrova::store_le16(g.m_forms[2].unused1 + 4, 3);
    g.m_letters = {{static_cast<WORD>(0x0142), 0}, {static_cast<WORD>('C'), 2}};
    const std::string text = "xxxx(verb)yyyy";
    g.LoadTextBuffer(std::vector<BYTE>(text.begin(), text.end()));
    return g;
}

TEST(GlossaryEntries, NoteLetterCharacterAndLetterRanges) {
    const CGlossaire g = MakeGlossary();
    EXPECT_STREQ(GetFormeNeutreNote(g, 0), "");
    EXPECT_STREQ(GetFormeNeutreNote(g, 1), "(verb)");
    EXPECT_STREQ(GetFormeNeutreNote(g, 2), "");  // outside the text file
    EXPECT_STREQ(GetFormeNeutreNote(g, 7), "");
    EXPECT_STREQ(GetLetterChar(g, 0), "B");  // the low byte only
    EXPECT_STREQ(GetLetterChar(g, 1), "C");
    EXPECT_STREQ(GetLetterChar(g, 2), "");
    EXPECT_EQ(LetterEntries(g, 0), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(LetterEntries(g, 1), (std::pair<int, int>{2, 2}));  // the last letter ends at the last form
    EXPECT_LT(LetterEntries(g, 5).second, LetterEntries(g, 5).first);
}

}  // namespace
