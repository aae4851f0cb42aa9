// Places in the course packed into one code.
#include "core/config/context.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fs/mem_file.h"

namespace {

TEST(Context, SentenceConstructor) {
    CContexte c(5);
    EXPECT_EQ(c.GetCode(), 0x500u);
    EXPECT_EQ(c.GetKind(), 10);
    EXPECT_TRUE(c.IsSentence());
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c.GetGlossaryIndex(), -1);
    // The sentence number sits at bit 8, six bits wide: 5 gives 0x500, and 69 wraps to 69 - 64 =
    // 5.
    EXPECT_EQ(CContexte(69).GetSentence(), 5);  // modulo 64
}

TEST(Context, ExerciseFields) {
    CContexte c;
    c.SetExercise(10, 3);
    c.SetSubItem(2);
    EXPECT_EQ(c.GetKind(), 5);
    EXPECT_EQ(c.GetExerciseType(), 10);
    EXPECT_EQ(c.GetExerciseNumber(), 3);
    EXPECT_EQ(c.GetColumn(), 2);
    EXPECT_EQ(c.GetSubItem(), 2);
    EXPECT_TRUE(c.IsType10Item());
    c.SetItemNumber(4);
    EXPECT_EQ(c.GetColumn(), 2);
    EXPECT_EQ(c.GetItemNumber(), 4);
    // For type 10 the item number is stored less one in the low bits of the sentence field, so
    // item 4 reads as 3 and the column stays free for the sub-item.
    EXPECT_EQ((c.GetCode() >> 8) & 7u, 3u);

    CContexte d;
    d.SetExercise(4, 1);
    d.SetItemNumber(2);
    // For type 4, item 2 shows as column 1 and word 1, again counted from zero, unlike type 10,
    // where the column is left alone.
    EXPECT_EQ(d.GetColumn(), 1);
    EXPECT_EQ(d.GetWord(), 1);
    EXPECT_FALSE(d.IsType10Item());  // type 4

    CContexte e;
    e.SetExercise(3, 7);
    e.SetExerciseCell(5, 12);
    EXPECT_EQ(e.GetColumn(), 5);
    EXPECT_EQ(e.GetSentence(), 12);
    EXPECT_EQ(e.GetExerciseNumber(), 7);
}

TEST(Context, KindsAndTitles) {
    CContexte c(7);
    c.SetKind(9);
    EXPECT_EQ(c.GetSentence(), 7);
    EXPECT_EQ(c.GetKind(), 9);
    c.SetKind(10);  // leaves bit 15
    EXPECT_EQ(c.GetKind(), 9);
    c.SetKind(8);
    EXPECT_EQ(c.GetKind(), 8);
    EXPECT_FALSE(c.IsValid());  // both titles at once
    // Index 0 is a real glossary word, since -1 stands for none; having one makes even this mix of
    // titles valid.
    c.SetGlossaryIndex(0);
    EXPECT_TRUE(c.IsValid());

    // A fresh object for each kind: SetKind can leave title bits of an earlier kind behind, as c
    // has just shown.
    CContexte q(3);
    q.SetKind(2);
    EXPECT_TRUE(q.IsQuestion());
    CContexte a(3);
    a.SetKind(1);
    a.SetAnswer(2);
    EXPECT_TRUE(a.IsStudentAnswer());
    EXPECT_EQ(a.GetAnswer(), 2);
    CContexte l(3);
    l.SetKind(3);
    l.SetLocution(17);
    EXPECT_TRUE(l.IsLocution());
    EXPECT_EQ(l.GetLocution(), 17);
    EXPECT_TRUE(l.IsValid());
    CContexte w(3);
    w.SetWord(4);
    EXPECT_FALSE(w.IsSentence());
    EXPECT_FALSE(w.IsValid());  // a sentence with a word needs a glossary word
}

TEST(Context, Video) {
    CContexte v;
    v.SetVideoParagraph(200);
    EXPECT_TRUE(v.IsVideo());
    EXPECT_EQ(v.GetVideoParagraph(), 200);
    EXPECT_TRUE(v.IsValid());
    // Setting a sentence ends the video place, and what remains is not valid until a glossary word
    // is given.
    v.SetSentence(2);
    EXPECT_FALSE(v.IsVideo());
    EXPECT_FALSE(v.IsValid());
    v.SetGlossaryIndex(5);
    EXPECT_TRUE(v.IsValid());
}

TEST(Context, ClonesKeepTheirClassExceptStatistics) {
    CContexteSynthese s;
    s.SetSentence(4);
    s.SetFlag(1);
    s.SetText("t");
    s.SetGlossaryIndex(9);
    std::unique_ptr<CContexte> clone(s.Clone());
    EXPECT_TRUE(clone->IsKindOf(RUNTIME_CLASS(CContexte)));
    // The check above would also pass for a derived class; this one proves that the clone is a
    // plain CContexte, though its code, index, flag and text are carried over.
    EXPECT_FALSE(clone->IsKindOf(RUNTIME_CLASS(CContexteSynthese)));
    EXPECT_EQ(clone->GetCode(), s.GetCode());
    EXPECT_EQ(clone->GetGlossaryIndex(), 9);
    EXPECT_EQ(clone->GetFlag(), 1);
    EXPECT_STREQ(clone->GetText(), "t");

    CContexteExercice e(2);
    e.m_strExercisePath = "Type1.001";
    std::unique_ptr<CContexte> ce(e.Clone());
    // Must stop the test on failure: the static_cast below is only valid for this class.
    ASSERT_TRUE(ce->IsKindOf(RUNTIME_CLASS(CContexteExercice)));
    EXPECT_STREQ(static_cast<CContexteExercice*>(ce.get())->m_strExercisePath, "Type1.001");
}

TEST(Context, PronunciationContext) {
    CContextePronon p;
    EXPECT_EQ(p.GetMode(), 1u);
    EXPECT_FALSE(p.IsValid());
    p.SetSentence(3);
    p.SetKind(3);
    p.SetLocution(2);
    EXPECT_TRUE(p.IsValid());
    CContexte sentence(3);
    // A mode other than the default 1, so that the assignment from a plain context is seen to
    // reset it.
    p.m_dwMode = 4;
    p = sentence;
    EXPECT_EQ(p.GetMode(), 1u);
    EXPECT_FALSE(p.IsValid());  // a plain sentence is no pronunciation place
}

TEST(Context, PronunciationArchiveForm) {
    CContextePronon p;
    p.SetExercise(10, 2);
    p.SetItemNumber(3);
    p.SetGlossaryIndex(-1);
    p.SetFlag(1);
    p.SetText("mot");
    p.m_dwMode = 2;
    p.m_dwSecond = 77;
    CMemFile file;
    {
        // The archive buffers its output; leaving the block destroys it and flushes the bytes,
        // which the length check and the reading rely on.
        CArchive ar(&file, CArchive::store);
        ar << p;
    }
    // Code, glossary index and flag take 4 bytes each, the text one length byte and 3 characters,
    // then mode and second value 4 each: 24 in all.
    EXPECT_EQ(file.GetLength(), 4u + 4 + 4 + 1 + 3 + 4 + 4);
    file.SeekToBegin();
    CContextePronon back;
    {
        CArchive ar(&file, CArchive::load);
        ar >> back;
    }
    EXPECT_TRUE(back == p);

    // A stored flag of 2 reads as FALSE.
    CMemFile raw;
    {
        CArchive ar(&raw, CArchive::store);
        // The same field order written by hand, since a flag of 2 is wanted in the stream; code
        // 0x500 is sentence 5.
        ar << DWORD{0x500} << -1 << DWORD{2} << CString("x") << DWORD{1} << DWORD{0};
    }
    raw.SeekToBegin();
    {
        CArchive ar(&raw, CArchive::load);
        ar >> back;
    }
    EXPECT_EQ(back.GetFlag(), 0);
    EXPECT_EQ(back.GetSentence(), 5);
}

TEST(Context, DebugText) {
    EXPECT_STREQ(CContexte::GetDebugText(nullptr), "No context");
    // The cast turns the temporary into something whose address can be taken; it lives until the
    // whole expression ends.
    EXPECT_STREQ(CContexte::GetDebugText(&static_cast<const CContexte&>(CContexte())), "context nul");
    CContexte s(5);
    EXPECT_STREQ(CContexte::GetDebugText(&s), "500: general question\nNumber: 5");
    CContexte w(5);
    w.SetWord(2);
    EXPECT_STREQ(CContexte::GetDebugText(&w), "502: general question\nNumber: 5\nWord: 2\nNot Valid");
    CContexte g(5);
    g.SetGlossaryIndex(12);
    EXPECT_STREQ(CContexte::GetDebugText(&g), "500: Index de mot du glossaire : 12");
    CContexte e;
    e.SetExercise(6, 3);
    e.SetExerciseCell(1, 4);
    // The code adds up from kind 5 << 29, type 6 << 25, number 3 << 17, column 1 << 14 and
    // sentence 4 << 8.
    EXPECT_STREQ(CContexte::GetDebugText(&e), "AC064400: Exercice 6\nNumber: 3,\nColumn: 1, Sentence: 4");
}

}  // namespace
