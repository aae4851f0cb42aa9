/*
 * Works out what a pronunciation training item is, where it can move and what context it hands on,
 * with no window involved. ChooseMode turns an incoming context into a PronState, and the other
 * functions read or change that state by its mode. MoveItem does not test its target, so CanGoNext
 * or CanGoPrevious must be asked first. Rule files are read in two steps: a WORD entry gives the
 * name of a section, and the PART entries of that section name lesson sentences. Item, word and
 * sentence numbers start at 1 with 0 for none, while glossary indexes and selectedWord start at 0
 * with -1 for none.
 */
#include "lessons/pron_rules.h"

#include <cstdio>

#include "platform/fs/archive.h"
#include "platform/registry/profile.h"

namespace kestrova::lessons {

// "12-31" gives lesson 12, answer 3, part 1. The separator may be any character, because %c takes
// whatever follows the lesson's digits. On failure `out` keeps its old value.
bool ParseRulePart(const CString& value, RulePart& out) {
    if (value.IsEmpty()) return false;
    int lesson = 0, answer = 0, part = 0;
    char separator = 0;
    if (std::sscanf(value, "%3d%c%1d%1d", &lesson, &separator, &answer, &part) != 4) return false;
    out = RulePart{lesson, answer, part};
    return true;
}

// Rule 7 gives "Type10.007". The folder is joined as it stands, so it must already end with its
// separator.
CString RuleFilePath(const CString& courseFolder, int number) {
    CString name;
    name.Format("EXERCICE\\Type10.%03d", number);
    return courseFolder + name;
}

// A missing file, section or key yields the empty default, so callers can't tell these cases apart
// and take an empty title as "no such rule".
CString ReadRuleTitle(const CString& courseFolder, int number) {
    char text[255] = {};
    ::GetPrivateProfileStringA("Type10", "RULE", "", text, 255, RuleFilePath(courseFolder, number));
    return CString(text);
}

std::vector<CString> ReadRuleTitles(const CString& courseFolder) {
    std::vector<CString> titles;
    // The exercise number is 8 bits in a context.
    for (int n = 1; n <= 255; ++n) {
        // titles[0] belongs to rule 1, so a list position is the rule number less one. Stopping at
        // the first gap keeps that true: with rule 4 missing, rule 5 is not listed even if its
        // file exists.
        CString title = ReadRuleTitle(courseFolder, n);
        if (title.IsEmpty()) break;
        titles.push_back(title);
    }
    return titles;
}

// "3 Final sounds" becomes "\t3\tFinal sounds"; a title without a blank gets just the leading tab.
CString RuleListText(const CString& title) {
    CString text = title;
    const int blank = text.Find(' ');
    if (blank >= 0) text = text.Left(blank) + "\t" + text.Mid(blank + 1);
    return "\t" + text;
}

CString RuleWordSection(PronServices& s, int exercise, int item) {
    CString key;
    key.Format("WORD%d", item);
    return s.RuleValue(exercise, "Type10", key);
}

// Two lookups: for item 2 and sub-item 3, WORD2 in "Type10" gives a section name, and PART3 in
// that section gives the lesson, answer and part that PartId turns into a sentence.
WORD RuleSentence(PronServices& s, int exercise, int item, int subItem) {
    const CString section = RuleWordSection(s, exercise, item);
    if (section.IsEmpty() || subItem < 1) return 0;
    CString key;
    key.Format("PART%d", subItem);
    RulePart part;
    if (!ParseRulePart(s.RuleValue(exercise, section, key), part)) return 0;
    // %3d also accepts a sign, so "-12" can arrive here; narrowed to a WORD it would become 65524.
    // Answer and part are single digits.
    if (part.lesson < 1 || part.lesson > 0xFFFF) return 0;
    return s.PartId(static_cast<WORD>(part.lesson), static_cast<WORD>(part.answer), static_cast<WORD>(part.part));
}

int RuleWordIndex(PronServices& s, int exercise, int item, bool* playable) {
    if (playable) *playable = false;
    if (item < 1 || item > kMaxRuleItems) return -1;
    // The first lookup goes by the item's place in the exercise, without any text.
    CContexte context;
    context.SetExercise(10, exercise);
    context.SetItemNumber(item);
    // The glossary links the item's place; without a link, the WORD entry
    // may name the word itself.
    bool found = false;
    int word = s.FindWord(context, &found);
    if (word < 0) {
        context.SetText(RuleWordSection(s, exercise, item));
        if (!context.GetText().IsEmpty()) word = s.FindWord(context, &found);
    }
    // The flag comes from the last lookup made, so it describes the word returned.
    if (playable) *playable = found;
    return word;
}

namespace {

// Works on a fresh context built from the phrase's code, so the phrase keeps its own word number.
// `index` is filled even when the word is not playable.
bool PlayableWordAt(const CContextePronon& phrase, int word, PronServices& s, int* index = nullptr) {
    CContexte context(phrase.GetCode());
    context.SetWord(word);
    bool playable = false;
    const int found = s.FindWord(context, &playable);
    if (index) *index = found;
    return playable;
}

}  // namespace

// The cases are tried in order: a flagged step that draws a rule, a phrase or one of its words, a
// rule item, and last a glossary word.
void ChooseMode(PronState& st, const CContexte* given, PronServices& s) {
    // The reset comes before the null test, so a null context also drops the old selection and
    // menu choice.
    st = PronState{};
    if (!given) return;
    // m_dwMode is read through this pointer; a plain CContexte leaves it null, and its phrase then
    // stays within the lesson.
    const auto* pronon = dynamic_cast<const CContextePronon*>(given);
    CContextePronon c;
    if (pronon)
        c = *pronon;
    else
        c = *given;
    int mode = kPronNone;
    int glossary = -1;
    if (c.GetFlag()) {
        // With the flag set, the sentence field is used as a step number. The empty test must
        // precede Draw, which needs n above 0.
        const std::vector<int> rules = s.RulesOfStep(c.GetSentence());
        if (!rules.empty()) {
            const int n = rules[static_cast<size_t>(s.Draw(static_cast<int>(rules.size())))];
            c.SetExercise(10, n);
            c.SetItemNumber(1);
            glossary = RuleWordIndex(s, n, 1);
            mode = kPronRuleWord;
        } else {
            // A step without rules has nothing to draw: the context is taken
            // as it stands.
            c.SetFlag(0);
        }
    }
    if (mode == kPronNone) {
        if (c.IsLocution()) {
            bool playable = false;
            const int word = c.GetWord() != 0 ? s.FindWord(c, &playable) : -1;
            if (c.GetWord() != 0 && playable) {
                mode = kPronPhraseWord;
                glossary = word;
            } else {
                // No word, or one that can't be trained, falls back to the whole phrase. Word and
                // index are cleared so that nothing of the word stays in the context.
                c.SetWord(0);
                c.SetGlossaryIndex(-1);
                glossary = -1;
                mode = pronon && pronon->m_dwMode == 0 ? kPronCoursePhrase : kPronLessonPhrase;
            }
        } else if (c.IsType10Item()) {
            if (c.GetColumn() == 2) {
                mode = kPronRuleSentence;
            } else {
                mode = kPronRuleWord;
                glossary = RuleWordIndex(s, c.GetExerciseNumber(), c.GetItemNumber());
            }
        } else {
            mode = kPronGlossaryWord;
            // An index already in the context wins; the glossary is searched just when it is -1.
            glossary = c.GetGlossaryIndex() != -1 ? c.GetGlossaryIndex() : s.FindWord(c, nullptr);
        }
    }
    st.mode = mode;
    st.glossaryIndex = glossary;
    st.context = c;
    // The text has served the lookups above. From here on the state's text is selectedText, which
    // HandedContext copies out.
    st.context.SetText(CString());
}

WORD ItemSentence(const PronState& st, PronServices& s) {
    const CContextePronon& c = st.context;
    if (st.mode == kPronLessonPhrase || st.mode == kPronCoursePhrase)
        return s.SentenceId(static_cast<WORD>(c.GetSentence()), static_cast<WORD>(c.GetLocution()));
    if (st.mode == kPronRuleSentence)
        return RuleSentence(s, c.GetExerciseNumber(), c.GetItemNumber(), c.GetSubItem());
    return 0;
}

// Sentence numbers and glossary indexes overlap, so the result has a meaning only together with
// the mode.
int EventItem(const PronState& st, PronServices& s) {
    return IsWordMode(st.mode) ? st.glossaryIndex : ItemSentence(st, s);
}

// In the word modes the neighbour must be playable, not merely exist. An unplayable neighbour ends
// the run; it is not skipped.
bool CanGoNext(const PronState& st, PronServices& s) {
    const CContextePronon& c = st.context;
    switch (st.mode) {
        case kPronLessonPhrase:
            // Locutions count from 1: in a lesson of 12, locution 11 may move on and 12 may not.
            return c.GetLocution() < s.LessonSentenceCount(static_cast<WORD>(c.GetSentence()));
        case kPronCoursePhrase: return ItemSentence(st, s) < s.CourseSentenceCount();
        case kPronPhraseWord: {
            const WORD sentence = s.SentenceId(static_cast<WORD>(c.GetSentence()), static_cast<WORD>(c.GetLocution()));
            return s.WordCount(sentence) > c.GetWord() && c.GetWord() < 255 && PlayableWordAt(c, c.GetWord() + 1, s);
        }
        case kPronRuleWord: {
            const int item = c.GetItemNumber();
            if (item >= kMaxRuleItems || RuleWordSection(s, c.GetExerciseNumber(), item).IsEmpty()) return false;
            bool playable = false;
            RuleWordIndex(s, c.GetExerciseNumber(), item + 1, &playable);
            return playable;
        }
        case kPronRuleSentence: {
            const int item = c.GetItemNumber();
            const CString section = RuleWordSection(s, c.GetExerciseNumber(), item);
            // A sub-item is three bits of the context.
            if (section.IsEmpty() || c.GetSubItem() >= kMaxRuleSentences) return false;
            CString key;
            key.Format("PART%d", c.GetSubItem() + 1);
            // Tests that the entry is there without parsing it: at sub-item 6 it looks for PART7.
            return !s.RuleValue(c.GetExerciseNumber(), section, key).IsEmpty();
        }
        default: return false;
    }
}

bool CanGoPrevious(const PronState& st, PronServices& s) {
    const CContextePronon& c = st.context;
    switch (st.mode) {
        case kPronLessonPhrase: return c.GetLocution() >= 2;
        case kPronCoursePhrase: return ItemSentence(st, s) >= 2;
        case kPronPhraseWord: return c.GetWord() >= 2 && PlayableWordAt(c, c.GetWord() - 1, s);
        case kPronRuleWord: {
            if (c.GetItemNumber() <= 1) return false;
            bool playable = false;
            RuleWordIndex(s, c.GetExerciseNumber(), c.GetItemNumber() - 1, &playable);
            return playable;
        }
        case kPronRuleSentence: return c.GetSubItem() >= 2;
        default: return false;
    }
}

void MoveItem(PronState& st, int delta, PronServices& s) {
    CContextePronon& c = st.context;
    switch (st.mode) {
        case kPronLessonPhrase: c.SetLocution(c.GetLocution() + delta); break;
        case kPronCoursePhrase: {
            // Moves by global number, which is what carries the item over a lesson border. If
            // lesson 5 starts at sentence 41, going on from 40 gives 41, lesson 5, locution 41 -
            // 41 + 1 = 1. Both early returns leave the item unchanged.
            const int n = ItemSentence(st, s) + delta;
            if (n < 1) return;
            const WORD lesson = s.LessonOf(static_cast<WORD>(n));
            if (lesson == 0) return;
            c.SetSentence(lesson);
            c.SetLocution(n - s.PartId(lesson, 1, 1) + 1);
            break;
        }
        case kPronPhraseWord: {
            // The glossary index must follow the word, because EventItem and the screen's choice
            // of sound go by the index.
            c.SetWord(c.GetWord() + delta);
            int index = -1;
            PlayableWordAt(c, c.GetWord(), s, &index);
            st.glossaryIndex = index;
            break;
        }
        case kPronRuleWord:
            c.SetItemNumber(c.GetItemNumber() + delta);
            st.glossaryIndex = RuleWordIndex(s, c.GetExerciseNumber(), c.GetItemNumber());
            break;
        case kPronRuleSentence: c.SetSubItem(c.GetSubItem() + delta); break;
        default: break;
    }
}

namespace {

// The selected word of a phrase as a locution context with its text.
CContexte SelectedWordContext(const PronState& st) {
    CContexte c(st.context.GetCode());
    // selectedWord counts from 0 and a context's word from 1, where 0 means no word.
    c.SetWord(st.selectedWord + 1);
    c.SetText(st.selectedText);
    return c;
}

}  // namespace

// Variant 3 doubles as a signal: HandedContext reads it as "no playable word is selected" in the
// two lesson phrase modes.
int ChooseButtonVariant(const PronState& st, PronServices& s, UINT* tooltip) {
    int variant = 3;
    UINT text = 4260;
    switch (st.mode) {
        case kPronLessonPhrase:
        case kPronCoursePhrase: {
            bool playable = false;
            if (st.selectedWord >= 0) s.FindWord(SelectedWordContext(st), &playable);
            if (playable) {
                variant = 1;
                text = 5210;
            }
            break;
        }
        case kPronPhraseWord:
        case kPronRuleWord:
            variant = 2;
            text = 5211;
            break;
        case kPronRuleSentence:
            variant = 1;
            text = 5210;
            break;
        default: break;
    }
    if (tooltip) *tooltip = text;
    return variant;
}

// The state's context names a place in the rule, so the lookup needs one that names the lesson
// sentence. Sentence 47 of a lesson starting at 41 becomes locution 47 - 41 + 1 = 7.
int RuleSentenceWordIndex(const PronState& st, PronServices& s) {
    if (st.mode != kPronRuleSentence || st.selectedWord < 0) return -1;
    const WORD sentence = ItemSentence(st, s);
    const WORD lesson = sentence ? s.LessonOf(sentence) : 0;
    if (lesson == 0) return -1;
    CContexte c(static_cast<int>(lesson));
    c.SetKind(3);
    c.SetLocution(sentence - s.SentenceId(lesson, 1) + 1);
    c.SetWord(st.selectedWord + 1);
    c.SetText(st.selectedText);
    return s.FindWord(c, nullptr);
}

CContextePronon* HandedContext(const PronState& st, PronServices& s) {
    if (st.mode == kPronNone || st.mode == kPronFailed) return nullptr;
    auto* c = new CContextePronon(st.context);
    c->SetText(st.selectedText);
    c->SetGlossaryIndex(st.glossaryIndex);
    // For choices that leave the word for its phrase or rule item: index and text belong to the
    // item being left.
    auto backToItem = [&] {
        c->SetGlossaryIndex(-1);
        c->SetText(CString());
    };
    const int choice = st.menuChoice;
    switch (st.mode) {
        case kPronLessonPhrase:
        case kPronCoursePhrase:
            if (choice == 1 && ChooseButtonVariant(st, s, nullptr) == 3) c->m_dwSecond = 1;
            break;
        case kPronPhraseWord:
            if (choice == 1) {
                c->SetWord(0);
                backToItem();
            }
            break;
        case kPronGlossaryWord:
            if (choice == 1) c->m_dwSecond = 1;
            break;
        case kPronRuleWord:
            if (choice == 1) {
                c->SetSubItem(1);
                backToItem();
            } else if (choice >= 5 && choice < 5 + kMaxRuleSentences) {
                // Choices 5 to 11 stand for sub-items 1 to 7.
                c->SetSubItem(choice - 4);
                backToItem();
            }
            break;
        case kPronRuleSentence:
            if (choice == 1) {
                // Sub-item 0 with column 1 leads ChooseMode back to the rule's word, since it
                // takes column 2 for a sentence.
                c->SetSubItem(0);
                c->SetColumn(1);
                c->SetWord(1);
                backToItem();
            } else if (st.selectedWord >= 0) {
                const int word = RuleSentenceWordIndex(st, s);
                *c = CContextePronon();
                c->SetGlossaryIndex(word);
            }
            break;
        default: break;
    }
    // Comes after the switch so that it also marks a context replaced there.
    if (choice == 2) c->m_dwSecond = 1;
    return c;
}

// Field order and widths must match LoadState. The word is cleared on a copy, so storing leaves
// the running state alone.
void StoreState(CArchive& ar, const PronState& st) {
    CContextePronon c = st.context;
    if (IsPhraseMode(st.mode)) c.SetWord(0);
    ar << c;
    ar << static_cast<DWORD>(st.mode);
    ar << static_cast<int>(st.glossaryIndex);
}

// Selection and menu choice are not in the archive and keep the values `st` had.
void LoadState(CArchive& ar, PronState& st) {
    DWORD mode = 0;
    int glossary = -1;
    ar >> st.context;
    ar >> mode;
    ar >> glossary;
    st.mode = static_cast<int>(mode);
    st.glossaryIndex = glossary;
}

}  // namespace kestrova::lessons
