#pragma once
// The rules of pronunciation training without windows: the pronunciation-rule
// files ("EXERCICE\Type10.nnn"), the choice of the training mode from the
// context handed over, moving from item to item, the follow-up context the
// screen hands on, and the screen's archive form. The screens answer
// PronServices with the course file, the glossary and the exercise
// catalogue; tests answer it with tables.
#include <vector>

#include "core/config/context.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CArchive;

namespace kestrova::lessons {

// The training modes.
enum PronMode : int {
    kPronNone = 0,
    kPronLessonPhrase = 1,   // a phrase; Next and Previous stay in its lesson
    kPronCoursePhrase = 2,   // a phrase; Next and Previous run through the course
    kPronPhraseWord = 3,     // a word of a phrase that has a glossary word
    kPronGlossaryWord = 4,   // a glossary word by its index
    kPronRuleWord = 5,       // a word item of a pronunciation rule
    kPronRuleSentence = 6,   // a sentence of a pronunciation rule
    kPronFailed = 8,
};

inline bool IsPhraseMode(int mode) {
    return mode == kPronLessonPhrase || mode == kPronCoursePhrase || mode == kPronRuleSentence;
}
inline bool IsWordMode(int mode) {
    return mode == kPronPhraseWord || mode == kPronGlossaryWord || mode == kPronRuleWord;
}

// Rule items 1 to 8; a sub-item is three bits of a context, so a rule item
// offers its first seven sentences (menu commands 1142 to 1148).
constexpr int kMaxRuleItems = 8;
constexpr int kMaxRuleSentences = 7;

// A PART value, "%3d%c%1d%1d": lesson, a skipped separator, answer, part.
struct RulePart {
    int lesson = 0, answer = 0, part = 0;
};
// FALSE unless all four conversions succeed.
bool ParseRulePart(const CString& value, RulePart& out);

// "<folder>EXERCICE\Type10.nnn".
CString RuleFilePath(const CString& courseFolder, int number);
// The RULE text of rule `number` (at most 254 characters; empty when none).
CString ReadRuleTitle(const CString& courseFolder, int number);
// The rule titles from rule 1 up to the first missing or empty one.
std::vector<CString> ReadRuleTitles(const CString& courseFolder);
// The list text of a rule: a tab, then the title with its first blank made a tab.
CString RuleListText(const CString& title);

class PronServices {
public:
    virtual ~PronServices() = default;
    virtual WORD LessonSentenceCount(WORD lesson) = 0;
    virtual WORD CourseSentenceCount() = 0;
    // Global sentence number of sentence n of the lesson (0 none).
    virtual WORD SentenceId(WORD lesson, WORD n) = 0;
    // The lesson of a global sentence (0 none).
    virtual WORD LessonOf(WORD sentence) = 0;
    virtual WORD PartId(WORD lesson, WORD answer, WORD part) = 0;
    virtual int WordCount(WORD sentence) = 0;
    // The glossary's word for a context (-1 none); `playable` tells whether
    // it has a sound range, both media files and recognition data.
    virtual int FindWord(const CContexte& context, bool* playable) = 0;
    // Type-10 exercise numbers of a lesson step.
    virtual std::vector<int> RulesOfStep(int step) = 0;
    // A value of rule file `exercise` (section, key), empty when none.
    virtual CString RuleValue(int exercise, const CString& section, const CString& key) = 0;
    // A random index below n (n > 0).
    virtual int Draw(int n) = 0;
};

// What the training screen knows of its item.
struct PronState {
    int mode = kPronNone;
    CContextePronon context;
    int glossaryIndex = -1;
    int selectedWord = -1;
    CString selectedText;
    int menuChoice = 0;
};

// The global sentence of rule item `item`'s sub-item (0 none).
WORD RuleSentence(PronServices& s, int exercise, int item, int subItem);
// The WORD entry of a rule item (the section of its sentences).
CString RuleWordSection(PronServices& s, int exercise, int item);
// The glossary word of a rule's word item (-1 none).
int RuleWordIndex(PronServices& s, int exercise, int item, bool* playable = nullptr);

// The mode and item from the context handed over (null: mode 0).
void ChooseMode(PronState& st, const CContexte* given, PronServices& s);
// The global sentence number of a phrase mode's item (0 none).
WORD ItemSentence(const PronState& st, PronServices& s);
// The number the attempt events carry: a sentence or a glossary word.
int EventItem(const PronState& st, PronServices& s);
bool CanGoNext(const PronState& st, PronServices& s);
bool CanGoPrevious(const PronState& st, PronServices& s);
// Moves one item on (+1) or back (-1); no check (see CanGoNext).
void MoveItem(PronState& st, int delta, PronServices& s);

// The picture variant and tooltip of the choose button 1137.
int ChooseButtonVariant(const PronState& st, PronServices& s, UINT* tooltip);
// The glossary word of the selected word of a rule sentence (-1 none).
int RuleSentenceWordIndex(const PronState& st, PronServices& s);
// The context handed on (owned by the caller); null in modes 0 and 8.
CContextePronon* HandedContext(const PronState& st, PronServices& s);

// The screen's part of its archive: the context (its word cleared in the
// phrase modes), the mode and the glossary word index as 32-bit values.
void StoreState(CArchive& ar, const PronState& st);
void LoadState(CArchive& ar, PronState& st);

}  // namespace kestrova::lessons
