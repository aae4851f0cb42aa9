// A screen's text windows: the "Texte%d" records of a screen file, the
// list's operations, and a window's context.
#include "display/text/text_window_list.h"

#include <cstring>

#include "core/config/context.h"
#include "core/config/interface_texts.h"
#include "core/storage/storage_stack.h"
#include "platform/base/byte_order.h"
#include "platform/fs/mem_file.h"
#include "platform/resources/library.h"
#include "tests/support/temp_folder.h"
#include "text_window_fixture.h"

namespace kestrova::test {
namespace {

struct Record {
    UINT control, text;
    RECT rect;
    BYTE align, spread, framed;
};

std::string bytes_of(const Record& r) {
    // 27 bytes are two 4-byte ids (8), four 4-byte edges (16) and three single-byte flags. The
    // fields are stored one by one, little-endian, because copying the struct itself would bring
    // in its tail padding and the host's byte order.
    std::string out(27, '\0');
    auto* p = reinterpret_cast<BYTE*>(out.data());
    store_le32(p, r.control);
    store_le32(p + 4, r.text);
    store_le32(p + 8, static_cast<uint32_t>(r.rect.left));
    store_le32(p + 12, static_cast<uint32_t>(r.rect.top));
    store_le32(p + 16, static_cast<uint32_t>(r.rect.right));
    store_le32(p + 20, static_cast<uint32_t>(r.rect.bottom));
    p[24] = r.align;
    p[25] = r.spread;
    p[26] = r.framed;
    return out;
}

class TextWindowList : public TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        english = LoadLibraryA((std::string(KESTROVA_BUNDLE) + "/ANG40.LAN").c_str());
        ASSERT_NE(english, nullptr);
        g_TexteLangue.SetLanguage("ANG", english);
    }
    // Runs even when an assertion in SetUp failed, hence the null check on the library. The list
    // is emptied while the parent window still exists, and the language lets go of the module
    // before FreeLibrary, so no freed handle stays registered.
    void TearDown() override {
        list.RemoveAll();
        g_TexteLangue.SetLanguage("ANG", nullptr);
        if (english) FreeLibrary(english);
        TextWindowTest::TearDown();
    }
    // A screen file holding the named streams.
    CString screen_file(const std::vector<std::pair<const char*, std::string>>& streams) {
        // The name is fixed, so a second call within one test would write to the same path.
        const CString file = (folder.str() + "screen.ecr").c_str();
        StorageStack root;
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(root.CreateFile(file, TRUE, FALSE));
        for (const auto& [name, bytes] : streams) {
            CStream s;
            s.CreateStream(root.GetTop(), name);
            s.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            s.Close();
        }
        // Closed before the path is handed back, because the tests open the same file again
        // through a StorageStack of their own.
        root.CloseAll();
        return file;
    }
    TempFolder folder;
    HMODULE english = nullptr;
    CListeFenTexte list;
};

// Texte3 is left out on purpose. Texte4 is a complete record with a text id, so a count of 2 shows
// that reading stops at the gap instead of skipping it.
TEST_F(TextWindowList, StreamsAreReadUpToTheFirstMissingNumber) {
    const Record first{11, 4039, {10, 10, 300, 60}, 1, 1, 1};
    const Record second{12, 0, {10, 100, 300, 140}, 3, 0, 0};
    const Record fourth{14, 4001, {10, 200, 300, 240}, 0, 0, 0};
    const CString file =
        screen_file({{"Texte1", bytes_of(first)}, {"Texte2", bytes_of(second)}, {"Texte4", bytes_of(fourth)}});
    StorageStack screen;
    ASSERT_TRUE(screen.OpenFile(file, FALSE, TRUE, FALSE));
    EXPECT_TRUE(list.LoadFromScreen(&parent, &screen));
    ASSERT_EQ(list.GetCount(), 2);

    CFenTexte* a = list.GetAt(0);
    EXPECT_EQ(a->GetDlgCtrlID(), 11);
    EXPECT_EQ(a->GetRectInParent(), CRect(10, 10, 300, 60));
    EXPECT_EQ(lines_of(*a), "English");
    EXPECT_EQ(a->m_nId, 4039u);
    EXPECT_EQ(a->m_nAlign, 1);
    EXPECT_EQ(a->m_bFramed, 1);
    // The record has a byte for spreading but none for kSeveralLines, yet a loaded window is
    // expected to have both bits.
    EXPECT_EQ(a->m_dwStyle & (CFenTexte::kSpreadLines | CFenTexte::kSeveralLines),
              CFenTexte::kSpreadLines | CFenTexte::kSeveralLines);
    // The list is also the selection group of the windows it loads.
    EXPECT_EQ(a->m_pGroup, &list);
    // The record names no font, so the first font of the table is expected.
    EXPECT_EQ(a->GetPolice(), &TableFont(0));

    // Text id 0: an empty window that the screen fills later.
    CFenTexte* b = list.GetAt(1);
    EXPECT_EQ(b->GetDlgCtrlID(), 12);
    EXPECT_EQ(b->m_Lignes.GetSize(), 0);
    EXPECT_EQ(b->m_nId, 0u);
    EXPECT_EQ(b->m_nAlign, 3);
    EXPECT_EQ(b->m_dwStyle & CFenTexte::kSpreadLines, 0u);
}

// Numbering starts at 1, so a lone Texte2 is not found. The result is false only because no window
// was made; a gap after Texte1 still gives true.
TEST_F(TextWindowList, WithoutTheFirstStreamThereAreNoWindows) {
    const CString file = screen_file({{"Texte2", bytes_of({12, 0, {0, 0, 10, 10}, 0, 0, 0})}});
    StorageStack screen;
    ASSERT_TRUE(screen.OpenFile(file, FALSE, TRUE, FALSE));
    EXPECT_FALSE(list.LoadFromScreen(&parent, &screen));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(TextWindowList, AShortRecordReadsItsMissingBytesAsZero) {
    // The fields about to be cut off are all non-zero here (bottom 99, flags 2, 1 and 1), so the
    // zeros expected below can't come from the record. The 20 bytes kept are the two ids, left,
    // top and right.
    std::string bytes = bytes_of({13, 0, {5, 0, 50, 99}, 2, 1, 1});
    bytes.resize(20);  // the rectangle's bottom and the three flags are missing
    CMemFile stream;
    stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end, where the load would find nothing to read.
    stream.SeekToBegin();
    CFenTexte w;
    EXPECT_TRUE(w.LoadFromStream(&parent, &stream, nullptr));
    EXPECT_EQ(w.GetDlgCtrlID(), 13);
    EXPECT_EQ(w.GetRectInParent(), CRect(5, 0, 50, 0));
    EXPECT_EQ(w.m_nAlign, 0);
    EXPECT_EQ(w.m_bFramed, 0);
    EXPECT_EQ(w.m_dwStyle & CFenTexte::kSpreadLines, 0u);
    // This window is a local outside the list, so TearDown's RemoveAll does not reach it.
    w.DestroyWindow();
}

TEST_F(TextWindowList, WindowsComeAndGoWithTheList) {
    const CRect r(0, 0, 100, 30);
    // Without a parent the call gives null and adds no entry to the list.
    EXPECT_EQ(list.CreateFenTexte(&r, 1, nullptr, 0, FALSE, FALSE, TRUE), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    CFenTexte* one = list.CreateFenTexte(&r, 1, &parent, 0, FALSE, FALSE, TRUE);
    const CRect r2(200, 200, 300, 230);
    CFenTexte* two = list.CreateFenTexte(&r2, 2, &parent, 0, FALSE, FALSE, TRUE);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(list.GetCount(), 2);

    // (250, 210) lies in the second rectangle, 200 to 300 by 200 to 230, and outside the first;
    // (150, 150) below lies in neither.
    ui::headless_display()->move_mouse(250, 210);
    EXPECT_EQ(list.FindUnderCursor(), two);
    ui::headless_display()->move_mouse(150, 150);
    EXPECT_EQ(list.FindUnderCursor(), nullptr);

    two->SetText("Bonjour", &font, 0, FALSE, nullptr, FALSE, FALSE);
    // A selection is recorded on both sides, as word and line in the window and as a pointer in
    // the list. Both are set by hand, to show that destroying the window leaves no stale pointer
    // in the list.
    two->m_nSelWord = two->m_nSelLine = 0;
    list.m_pSelected = two;
    // The handle is copied first, so that the check after DestroyById does not have to read the
    // window object.
    const HWND gone = two->m_hWnd;
    list.DestroyById(2);
    EXPECT_FALSE(::IsWindow(gone));
    EXPECT_EQ(list.m_pSelected, nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    list.DestroyById(99);  // none: nothing
    EXPECT_EQ(list.GetCount(), 1);
    list.Destroy(one);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(TextWindowList, AContextCodeGivesAContextWithTheSelectedWord) {
    const CRect r(0, 0, 300, 30);
    CFenTexte* w = list.CreateFenTexte(&r, 1, &parent, 0, FALSE, FALSE, TRUE);
    CContexte sentence(3);
    sentence.SetWord(0);
    // 255 is the highest value still taken as a plain id, so this tests the edge of the range.
    w->SetText("Il est parti", &font, 255, FALSE, nullptr, FALSE, FALSE);
    EXPECT_EQ(w->GetContext(), nullptr);  // below 256: an id, not a place
    w->SetText("Il est parti", &font, sentence.GetCode(), FALSE, nullptr, FALSE, FALSE);
    // The caller owns the context that GetContext returns. With no word selected, its code equals
    // the one given to SetText.
    std::unique_ptr<CContexte> plain(w->GetContext());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetCode(), sentence.GetCode());
    // Blanks take an index too: "Il" is 0, the blank 1 and "est" 2.
    w->m_nSelWord = 2;  // "est", the second word
    w->m_nSelLine = 0;
    std::unique_ptr<CContexte> word(w->GetContext());
    EXPECT_EQ(word->GetWord(), 2);
    EXPECT_EQ(std::string(word->GetText()), "est");
    EXPECT_EQ(word->GetSentence(), 3);
}

TEST_F(TextWindowList, ColoursShownFlagAndClearDropTheSelection) {
    const CRect r(0, 0, 300, 30);
    CFenTexte* w = list.CreateFenTexte(&r, 1, &parent, 0, FALSE, FALSE, TRUE);
    w->SetText("Bonjour", &font, 0, FALSE, nullptr, FALSE, FALSE);
    w->m_nSelWord = w->m_nSelLine = 0;
    list.m_pSelected = w;
    w->SetColors(RGB(0, 0, 255), CFenTexte::kNoColor);
    EXPECT_EQ(w->m_nSelWord, -1);
    EXPECT_EQ(list.m_pSelected, nullptr);
    EXPECT_EQ(w->Show(0), 0);
    EXPECT_EQ(w->Show(1), 1);
    // Set by hand before the new text, so that its absence afterwards shows SetText dropped it.
    // Code that wants pressable words must set the bit after SetText.
    w->m_dwStyle |= CFenTexte::kPressable;
    w->SetText("Un autre", &font, 300, TRUE, nullptr, FALSE, FALSE);
    EXPECT_EQ(w->m_dwStyle & CFenTexte::kPressable, 0u);  // a new text clears the old one first
    w->Clear(FALSE);
    EXPECT_EQ(w->m_Lignes.GetSize(), 0);
    EXPECT_EQ(w->m_nId, 0u);
    // SetText had given the window the fixture's font; Clear puts it back to the table's first
    // font.
    EXPECT_EQ(w->GetPolice(), &TableFont(0));
}

}  // namespace
}  // namespace kestrova::test
