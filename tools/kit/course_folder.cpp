/*
 * Turns a course source into the folder of a finished course: sounds, course file, optional
 * translation, pictures, glossary, exercises and recognition database. write_course_folder drives
 * the work, and the other functions build or check one part each from the same CourseSourceFile.
 * The order of lessons, answers, parts and exercises in that source gives the 1-based numbers in
 * file names, glossary links and phrase names, so the loops that count them must stay in step.
 * Source data that breaks a rule is reported by an exception.
 */
#include "tools/kit/course_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "platform/speech/asr_database_writer.h"
#include "tools/kit/bmp_writer.h"
#include "tools/kit/glossary_writer.h"
#include "tools/kit/ini_writer.h"
#include "tools/kit/output_files.h"
#include "tools/kit/pcx_writer.h"
#include "tools/kit/scenes.h"

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;

// An answer's last part names the lesson that follows; a value above every
// lesson number ends the dialogue (the system's own "no next question").
constexpr BYTE kEndOfDialogue = 255;
// Phrase sounds: one file per answer part.
constexpr BYTE kNamingPerPart = 2;
constexpr BYTE kExtensionWav = 2;
constexpr BYTE kRecognitionAsr32 = 3;

// Longer results are cut to 63 characters. Arguments the pattern does not use are ignored, so
// patterns with one, two or three ints share this function.
std::string format(const char* pattern, int a, int b = 0, int c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

std::string question_sound(int lesson) { return format("QUESTION/%03d.WAV", lesson); }
std::string response_sound(int lesson, int answer) { return format("REPONSE/%03d%d.WAV", lesson, answer); }
// Lesson 12, answer 2, part 1 gives LOCU/01221.WAV; the same five digits name the phrase in the
// DIALOG vocabulary.
std::string part_sound(int lesson, int answer, int part) { return format("LOCU/%03d%1d%1d.WAV", lesson, answer, part); }
std::string picture_name(int lesson, const char* suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "IMAGE/%03d%s.PCX", lesson, suffix);
    return text;
}

// The lesson number has to fit in a byte and stay below 255, or it would read as the end of the
// dialogue.
BYTE end_byte(const CourseSourceFile& c, const SourceAnswer& a) {
    return a.next == "end" ? kEndOfDialogue : static_cast<BYTE>(c.lesson_number(a.next));
}

// Word timing from the spoken sentence: the speech between its first and
// last loud samples is shared evenly among the characters of the text.
void time_words(CourseSentence& s, const Sound& sound) {
    const std::vector<std::string> words = split_course_words(s.text);
    const size_t total = sound.samples.size();
    const SpeechSpan span = find_speech(sound);
    // At least 1, because an empty text would otherwise divide by zero below.
    const size_t chars = std::max<size_t>(s.text.size(), 1);
    size_t offset = 0;
    for (const std::string& w : words) {
        // Searching on from the end of the previous word gives a repeated word its own position.
        offset = s.text.find(w, offset);
        CourseWordTiming t;
        // An empty or silent sound leaves the timing at its defaults, but the word is still added,
        // so the list keeps one entry per word.
        if (total > 0 && span.end > span.begin) {
            const uint64_t speech = span.end - span.begin;
            // The start is a position in the whole sound in 65535ths; the duration is per
            // character, in thousandths of the sound. With 20000 samples, speech from 2000 to
            // 18000, 20 characters and a word at offset 5, the start is (2000 + 4000) * 65535 /
            // 20000 = 19660 and the duration 16000 * 1000 / 20 / 20000 = 40. The 64-bit products
            // keep long sounds from overflowing.
            t.start = static_cast<WORD>(std::min<uint64_t>((span.begin + speech * offset / chars) * 65535 / total, 65535));
            t.duration = static_cast<BYTE>(std::min<uint64_t>(speech * 1000 / chars / total, 255));
        }
        s.words.push_back(t);
        offset += w.size();
    }
}

// Only the first lesson in a run of the same dialogue carries the picture: for lessons of
// dialogues 0, 0, 1, all with pictures, these are indexes 0 and 2.
bool lesson_has_picture(const CourseSourceFile& c, size_t index) {
    const SourceLesson& l = c.lessons[index];
    return !c.dialogues[l.dialogue].picture.empty() && (index == 0 || c.lessons[index - 1].dialogue != l.dialogue);
}

// Picture sizes of the three size classes: "_320", none, "_512".
struct PictureSize {
    const char* suffix;
    int width, height;
};
// The plain size must stay at index 1, which course_pictures picks by number for the lessons after
// the first.
constexpr PictureSize kSizes[] = {{"_320", 320, 240}, {"", 400, 300}, {"_512", 512, 384}};


// Folds ASCII letters only and ignores the locale, so accented letters must already match in case.
std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return s;
}

// The kind sits in the top three bits, the lesson from bit 8 and the word in the low byte: lesson
// 3, word 2 is 0x40000302.
uint32_t question_place(int lesson, int word) { return (2u << 29) | (uint32_t(lesson) << 8) | uint32_t(word); }
// The lesson has bits 8 to 13 here, so it must not exceed 63 or it would run into the sentence
// number. Sentence 2 of lesson 3, word 1 is 0x60008301.
uint32_t part_place(int lesson, int sentence_in_lesson, int word) {
    return (3u << 29) | (uint32_t(sentence_in_lesson) << 14) | (uint32_t(lesson) << 8) | uint32_t(word);
}

// The first match wins. A missing name and an empty value give the same empty string, and callers
// treat both as absent.
std::string rule_key(const KeyValues& keys, const std::string& name) {
    for (const auto& [k, v] : keys)
        if (k == name) return v;
    return {};
}

// The place of word item `item` of pronunciation rule `rule`: an exercise
// place of type 10, column 1, word 1.
uint32_t rule_item_place(int rule, int item) {
    // The item is stored less one, while the rule, column and word count from 1: rule 1, item 3 is
    // 0xB4024201.
    return (5u << 29) | (10u << 25) | (uint32_t(rule) << 17) | (1u << 14) | (uint32_t(item - 1) << 8) | 1u;
}

// A pronunciation rule names words of the glossary (each has its sound) and,
// in their sections, PART values "%03d-%d%d" naming sentences of the course.
void check_rule(const CourseSourceFile& c, const SourceExercise& x, int number) {
    const std::string name = format("Type10.%03d", number);
    // An inflected form counts as well as the headword, and case is ignored for ASCII letters.
    auto glossary_word = [&](const std::string& word) {
        const std::string key = lower(word);
        for (const auto& g : c.glossary) {
            if (lower(g.word) == key) return true;
            for (const auto& f : g.forms)
                if (lower(f) == key) return true;
        }
        return false;
    };
    for (int item = 1; item <= 8; ++item) {
        const std::string section = rule_key(x.keys, "WORD" + std::to_string(item));
        // Gaps are allowed: a missing WORD2 does not stop WORD3 from being checked.
        if (section.empty()) continue;
        if (!glossary_word(section))
            throw std::runtime_error(name + ": WORD" + std::to_string(item) + " \"" + section +
                                     "\" is no glossary word with a sound");
        for (const auto& [title, keys] : x.sections) {
            if (title != section) continue;
            for (const auto& [k, v] : keys) {
                // rfind with position 0 matches only at the start, so this keeps the keys that
                // begin with PART.
                if (k.rfind("PART", 0) != 0) continue;
                int lesson = 0, answer = 0, part = 0;
                char separator = 0;
                // "012-21" reads as lesson 12, answer 2, part 1; any single character passes as
                // the separator.
                const bool parsed = std::sscanf(v.c_str(), "%3d%c%1d%1d", &lesson, &separator, &answer, &part) == 4;
                // The order of the tests matters: each index is known to be in range before the
                // next line uses it to reach into the vectors.
                const bool exists = parsed && lesson >= 1 && static_cast<size_t>(lesson) <= c.lessons.size() &&
                                    answer >= 1 &&
                                    static_cast<size_t>(answer) <= c.lessons[lesson - 1].answers.size() && part >= 1 &&
                                    static_cast<size_t>(part) <= c.lessons[lesson - 1].answers[answer - 1].parts.size();
                if (!exists)
                    throw std::runtime_error(name + ": " + section + " " + k + " \"" + v + "\" names no sentence");
            }
        }
    }
}

// The French meanings of a glossary entry ("a; b"), each a form's text.
std::vector<std::string> french_meanings(const std::string& fr) {
    std::vector<std::string> out;
    size_t at = 0;
    // With <= an empty text still makes one pass; the step to end + 1 then ends the loop.
    while (at <= fr.size()) {
        size_t end = fr.find(';', at);
        if (end == std::string::npos) end = fr.size();
        std::string m = fr.substr(at, end - at);
        // A blank piece is emptied here; the next line then erases from npos + 1, which is 0, and
        // the piece is dropped. "chat ; ; minou" gives "chat" and "minou".
        m.erase(0, m.find_first_not_of(' '));
        m.erase(m.find_last_not_of(' ') + 1);
        if (!m.empty()) out.push_back(to_1252(m));
        at = end + 1;
    }
    return out;
}

void write_glossary_folder(const CourseSourceFile& c, const fs::path& folder, SpeechMaker& speech) {
    if (c.glossary.empty()) return;
    // "Default" (no translation language): the English forms. "FRA": the
    // forms' texts are the French meanings, the translation column's text.
    // In both the note is the remark shown beside the word.
    std::vector<GlossaryWord> words;
    for (const auto& g : c.glossary) {
        GlossaryWord w{to_1252(g.word), {}, to_1252(g.remark), speech.speak(g.word, c.course_voice)};
        for (const auto& f : g.forms) w.forms.push_back(to_1252(f));
        words.push_back(std::move(w));
    }
    // Links store indexes into this list, so it must be sorted before find_word is used and stay
    // unchanged afterwards.
    sort_glossary(words);
    // Copied after the sort, so that both lists hold the same words at the same indexes and one
    // set of links fits both.
    std::vector<GlossaryWord> french = words;
    for (GlossaryWord& w : french)
        for (const auto& g : c.glossary)
            if (to_1252(g.word) == w.word) {
                w.forms = french_meanings(g.fr);
                // An entry without a French meaning shows the word itself, so no entry is left
                // without a form.
                if (w.forms.empty()) w.forms = {w.word};
                break;
            }
    // Returns the index of the first entry whose word or one of whose forms matches, or -1.
    auto find_word = [&](const std::string& piece) -> int {
        const std::string key = lower(piece);
        for (size_t i = 0; i < words.size(); ++i) {
            if (lower(words[i].word) == key) return static_cast<int>(i);
            for (const auto& f : words[i].forms)
                if (lower(f) == key) return static_cast<int>(i);
        }
        return -1;
    };
    std::vector<GlossaryLink> links;
    // place turns a 1-based word number into a link place. Words outside the glossary get no link
    // but still count: in "the cat" with only "cat" known, the link is for word 2. The limit of
    // 255 keeps the number inside the low byte of the place.
    auto link_text = [&](const std::string& text, auto place) {
        const auto pieces = spoken_words(text);
        for (size_t k = 0; k < pieces.size() && k < 255; ++k)
            if (int w = find_word(pieces[k]); w >= 0)
                links.push_back({place(static_cast<int>(k + 1)), static_cast<uint16_t>(w), static_cast<uint16_t>(w)});
    };
    for (size_t l = 0; l < c.lessons.size(); ++l) {
        const int lesson = static_cast<int>(l + 1);
        link_text(to_1252(c.lessons[l].question), [&](int w) { return question_place(lesson, w); });
        // Runs on through all answers of the lesson: answers of 2 and 1 parts number their
        // sentences 1, 2 and 3.
        int sentence = 0;
        for (const auto& a : c.lessons[l].answers)
            for (const auto& p : a.parts) {
                ++sentence;
                link_text(to_1252(p), [&](int w) { return part_place(lesson, sentence, w); });
            }
    }
    // The word items of the pronunciation rules link their places too.
    int rule = 0;
    for (const SourceExercise& x : c.exercises) {
        if (x.type != 10) continue;
        // Counts type 10 alone and in source order, so the number agrees with the one in the
        // exercise's file name, such as Type10.002.
        ++rule;
        for (int item = 1; item <= 8; ++item) {
            const int w = find_word(rule_key(x.keys, "WORD" + std::to_string(item)));
            if (w >= 0) links.push_back({rule_item_place(rule, item), static_cast<uint16_t>(w), static_cast<uint16_t>(w)});
        }
    }
    const fs::path g = folder / "Glossary";
    for (const auto& [name, list] : {std::pair<const char*, const std::vector<GlossaryWord>*>{"FRA", &french},
                                     {"Default", &words}}) {
        const GlossaryFiles files = write_glossary(*list, links);
        write_output(g / (std::string(name) + ".txt"), files.txt);
        write_output(g / (std::string(name) + ".wrd"), files.wrd);
        write_output(g / (std::string(name) + ".mot"), files.mot);
        write_output(g / (std::string(name) + ".sup"), files.sup);
        write_output(g / (std::string(name) + ".idx"), files.idx);
    }
    // The sounds and the context are written once, from the English list, and not per language.
    write_output(g / "Tout.wav", write_glossary_sounds(words));
    write_output(g / "Tout.ctx", write_glossary_context(words));
}

void write_exercises(const CourseSourceFile& c, const fs::path& folder, SpeechMaker& speech) {
    if (c.exercises.empty() && !c.crossword) return;
    // Done before the first exercise file, so a bad rule stops the work with none of them written.
    check_pronunciation_rules(c);
    const fs::path e = folder / "EXERCICE";
    // Keeps source order within a type, which gives the file numbers. The pointers lead into
    // c.exercises, so c must outlive this map.
    std::map<int, std::vector<const SourceExercise*>> by_type;
    for (const auto& x : c.exercises) by_type[x.type].push_back(&x);
    IniWriter catalogue;
    for (int t = 1; t <= 11; ++t) {
        // The indexing adds empty lists for absent types; the loop further down passes over them
        // without writing anything.
        const int count = t == 11 ? (c.crossword ? 1 : 0) : static_cast<int>(by_type[t].size());
        if (count == 0) continue;
        catalogue.section("Type" + std::to_string(t));
        catalogue.key("Nb", count);
    }
    std::map<int, std::map<int, std::string>> steps;  // step -> type -> exercise numbers
    for (auto& [type, list] : by_type) {
        for (size_t i = 0; i < list.size(); ++i) {
            const SourceExercise& x = *list[i];
            const int number = static_cast<int>(i + 1);
            for (int q : x.steps) {
                if (q < 1 || q > 98) throw std::runtime_error("exercise step " + std::to_string(q) + " outside 1-98");
                std::string& s = steps[q][type];
                // Collects the numbers as a space-separated list: if exercises 1 and 3 of type 2
                // both name step 5, section Q5 gets Type2 with "1 3".
                s += (s.empty() ? "" : " ") + std::to_string(number);
            }
            IniWriter file;
            file.section("Type" + std::to_string(type));
            for (const auto& [k, v] : x.keys) file.key(k, v);
            for (const auto& [name, keys] : x.sections) {
                file.section(name);
                for (const auto& [k, v] : keys) file.key(k, v);
            }
            write_output(e / format("Type%d.%03d", type, number), file.bytes());
            for (const auto& [name, text] : x.sounds)
                write_output(e / "WAV" / name, write_wave(speech.speak(text, c.course_voice)));
        }
    }
    for (const auto& [q, types] : steps) {
        catalogue.section("Q" + std::to_string(q));
        for (const auto& [type, numbers] : types) catalogue.key("Type" + std::to_string(type), numbers);
    }
    // Written after the loop over the exercises, since the step sections are known only then.
    write_output(e / "EXERCICE.INI", catalogue.bytes());
    // The crossword is a single file under a fixed name, outside the numbering of the other types.
    if (c.crossword) {
        IniWriter file;
        file.section("Type11");
        for (const auto& [k, v] : *c.crossword) file.key(k, v);
        write_output(e / "Type11.cfg", file.bytes());
    }
}

std::string key_value(const KeyValues& keys, const std::string& name) {
    for (const auto& [k, v] : keys)
        if (k == name) return v;
    return {};
}

// Numbered keys PREFIX1, PREFIX2, ... up to the first missing or empty one.
std::vector<std::string> numbered_keys(const KeyValues& keys, const std::string& prefix) {
    std::vector<std::string> out;
    // Needs no upper limit, because the first gap ends it: PART1, PART2 and PART4 give two values.
    for (int i = 1;; ++i) {
        std::string v = key_value(keys, prefix + std::to_string(i));
        if (v.empty()) return out;
        out.push_back(std::move(v));
    }
}

// The phrases an exercise answered by voice listens for. Every result is a
// phrase name of digits: the choice numbered n is "n" (types 7 and 9), and
// the ordering exercise (type 2) takes each digit as a part said, so the
// parts one by one and the whole sentence in order ("123") are its phrases.
std::vector<speech::Phrase> exercise_phrases(const SourceExercise& x) {
    std::vector<std::string> choices;
    if (x.type == 2) {
        // RECOPART texts, where present, replace the PART texts as what is listened for.
        choices = numbered_keys(x.keys, "RECOPART");
        if (choices.empty()) choices = numbered_keys(x.keys, "PART");
    } else if (x.type == 7) {
        choices = numbered_keys(x.keys, "PART");
    } else if (x.type == 9) {
        choices = numbered_keys(x.keys, "DEST");
    }
    // Each digit of a result stands for one choice, so a tenth choice named "10" could not be told
    // from 1 followed by 0.
    if (choices.size() > 9) throw std::runtime_error("an exercise answered by voice has more than 9 choices");
    std::vector<speech::Phrase> phrases;
    for (size_t i = 0; i < choices.size(); ++i) phrases.push_back({std::to_string(i + 1), to_1252(choices[i])});
    if (x.type == 2 && choices.size() > 1) {
        speech::Phrase whole;
        for (size_t i = 0; i < choices.size(); ++i) {
            whole.name += std::to_string(i + 1);
            whole.transcript += (i ? " " : "") + to_1252(choices[i]);
        }
        phrases.push_back(std::move(whole));
    }
    return phrases;
}

bool answered_by_voice(const SourceExercise& x) {
    // A missing or non-numeric RECO converts to 0 and so means no voice.
    return (x.type == 2 || x.type == 7 || x.type == 9) && std::atoi(key_value(x.keys, "RECO").c_str()) != 0;
}

// The engine's language tag of a course language.
std::string engine_language(const std::string& code) {
    static const std::map<std::string, std::string> tags = {{"ANG", "en-GB"}, {"AME", "en-US"}, {"FRA", "fr-FR"},
                                                            {"ALL", "de-DE"}, {"ITA", "it-IT"}, {"ESP", "es-ES"}};
    auto it = tags.find(code);
    // Fails instead of falling back to a default, so a course is not paired with the recognition
    // of another language.
    if (it == tags.end()) throw std::runtime_error("no engine language for the course language " + code);
    return it->second;
}

}  // namespace

// Numbers the rules as write_exercises does, so that an error names the right file. It throws at
// the first rule that fails and writes nothing, so it can also run ahead of any output.
void check_pronunciation_rules(const CourseSourceFile& c) {
    int number = 0;
    for (const SourceExercise& x : c.exercises)
        if (x.type == 10) check_rule(c, x, ++number);
}

// The dialogue's phrases come first, in one vocabulary; each exercise answered by voice then adds
// its own.
std::vector<speech::CourseVocabulary> recognition_vocabularies(const CourseSourceFile& c) {
    std::vector<speech::CourseVocabulary> out;
    speech::CourseVocabulary dialog{"DIALOG", {}};
    for (size_t l = 0; l < c.lessons.size(); ++l)
        for (size_t a = 0; a < c.lessons[l].answers.size(); ++a) {
            const SourceAnswer& answer = c.lessons[l].answers[a];
            for (size_t p = 0; p < answer.parts.size(); ++p)
                dialog.phrases.push_back({format("%03d%d%d", static_cast<int>(l + 1), static_cast<int>(a + 1),
                                                 static_cast<int>(p + 1)),
                                          to_1252(answer.parts[p])});
        }
    out.push_back(std::move(dialog));
    std::map<int, int> numbers;  // type -> exercises of the type so far
    for (const SourceExercise& x : c.exercises) {
        // Counted before the voice test, so the number stays that of the file: if only the second
        // exercise of type 2 uses voice, its vocabulary is type2.002.
        const int number = ++numbers[x.type];
        if (!answered_by_voice(x)) continue;
        out.push_back({format("type%d.%03d", x.type, number), exercise_phrases(x)});
    }
    return out;
}

namespace {

void write_recognition_resource(const CourseSourceFile& c, const fs::path& folder) {
    const std::vector<uint8_t> packed =
        speech::packed_course_database(c.folder, engine_language(c.language), recognition_vocabularies(c));
    // An empty result is the sign of failure, so ASR32.RES is not written from it.
    if (packed.empty())
        throw std::runtime_error(c.folder + ": a phrase of the recognition database does not fit on one line");
    write_output(folder / "ASR32.RES", packed);
}

// Fills the fields that do not depend on the lessons. The course file and its translation both
// start from it; the translation then replaces the titles.
CourseSource header(const CourseSourceFile& c) {
    CourseSource s;
    s.language = static_cast<BYTE>(language_row(c.language));
    s.charset = static_cast<BYTE>(c.charset);
    s.level = static_cast<BYTE>(c.level);
    s.course_number = static_cast<BYTE>(c.number);
    s.title1 = to_1252(c.title1);
    s.title2 = to_1252(c.title2);
    s.created = c.created;
    s.modified = c.modified;
    s.phrase_naming = kNamingPerPart;
    s.sound_extension = kExtensionWav;
    s.recognition_kind = kRecognitionAsr32;
    return s;
}

}  // namespace

// Lists the pictures without drawing them. For lessons, 001_320, 001 and 001_512 belong to lesson
// 1, while a later lesson such as 4 has just 004; course_file_source sets its picture flags by the
// same rule.
std::vector<CoursePicture> course_pictures(const CourseSourceFile& c) {
    std::vector<CoursePicture> out;
    for (size_t l = 0; l < c.lessons.size(); ++l) {
        if (!lesson_has_picture(c, l)) continue;
        const std::string& scene = c.dialogues[c.lessons[l].dialogue].picture;
        // Every size class for the first lesson; the others fall back to it.
        for (int k = 0; k < 3; ++k)
            if (k == 1 || l == 0)
                out.push_back({picture_name(static_cast<int>(l + 1), kSizes[k].suffix), scene, kSizes[k].width,
                               kSizes[k].height, false});
    }
    for (const SourceExercise& x : c.exercises) {
        if (x.picture.empty()) continue;
        // Stays empty without an SRC key, and the file name is then just the prefix and the
        // extension.
        std::string src;
        for (const auto& [k, v] : x.keys)
            if (k == "SRC") src = v;
        // Both prefixes get the same scene and sizes: 06 is 200 x 150 and 10 is 320 x 240.
        for (const char* depth : {"L", "E"}) {
            out.push_back({"EXERCICE/image/" + std::string(depth) + "06" + src + ".pcx", x.picture, 200, 150, false});
            out.push_back({"EXERCICE/image/" + std::string(depth) + "10" + src + ".pcx", x.picture, 320, 240, false});
        }
    }
    // The first dialogue's scene serves as the home picture; the scene named "home" stands in when
    // there is none.
    const std::string home = c.dialogues.empty() || c.dialogues[0].picture.empty() ? "home" : c.dialogues[0].picture;
    for (const char* depth : {"L", "E"}) {
        out.push_back({"IMAGE/" + std::string(depth) + "06Home.bmp", home, 200, 150, true});
        out.push_back({"IMAGE/" + std::string(depth) + "10Home.bmp", home, 320, 240, true});
    }
    return out;
}

// Uses the same palette that write_course_folder hands to the file writers, as the pixel indexes
// mean nothing without it.
IndexedPicture draw_course_picture(const CoursePicture& p) {
    return quantise(draw_scene(p.scene, p.width, p.height), display_palette());
}

// Expects text already in code page 1252, one byte per character, because the separators above
// 0x7F are single bytes.
std::vector<std::string> spoken_words(const std::string& text) {
    // The cut the dialogue uses to name the word spoken at a moment.
    auto separator = [](unsigned char ch) {
        // Digits separate words, while apostrophes and hyphens do not: "It's 10 o'clock, Tom."
        // gives "It's", "o'clock" and "Tom", so the number takes no place in the word count.
        static const std::string plain = " \t\n0123456789,;.?!\"$#&()[]*+/:<>=\\|{}%`";
        static const std::string high = "\xBF\xA1\xAB\xBB\xBD\xBC\xB0";
        return plain.find(static_cast<char>(ch)) != std::string::npos ||
               high.find(static_cast<char>(ch)) != std::string::npos;
    };
    std::vector<std::string> out;
    std::string piece;
    for (unsigned char ch : text) {
        if (separator(ch)) {
            // Runs of separators leave the piece empty, and no empty word is added for them.
            if (!piece.empty()) out.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(ch));
        }
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

// Without a speech maker the sentences get neither length nor word timing; the translation is
// built that way.
CourseSource course_file_source(const CourseSourceFile& c, SpeechMaker* speech) {
    CourseSource s = header(c);
    s.word_timing = speech != nullptr;
    for (size_t l = 0; l < c.lessons.size(); ++l) {
        const SourceLesson& src = c.lessons[l];
        CourseLesson lesson;
        lesson.title = to_1252(src.question);
        if (lesson_has_picture(c, l)) {
            lesson.picture = true;
            lesson.picture_320 = lesson.picture_512 = (l == 0);
        }
        for (const SourceAnswer& a : src.answers) {
            for (size_t p = 0; p < a.parts.size(); ++p) {
                CourseSentence sentence;
                sentence.text = to_1252(a.parts[p]);
                const bool last = p + 1 == a.parts.size();
                // Only the last part of an answer carries the follow-up; 0 tells the earlier parts
                // apart from it.
                sentence.end = last ? end_byte(c, a) : 0;
                // The computer's response is the answer's comment.
                if (p == 0 && !a.response.empty()) sentence.comment = to_1252(a.response);
                if (speech) {
                    const Sound sound = speech->speak(a.parts[p], c.course_voice);
                    // Lengths are in milliseconds and stop at 65535, about 65 seconds, instead of
                    // wrapping.
                    sentence.length_value = static_cast<WORD>(std::min<uint32_t>(sound.duration_ms(), 65535));
                    // Must come after the text is set, since the words are cut from sentence.text.
                    time_words(sentence, sound);
                }
                lesson.sentences.push_back(std::move(sentence));
            }
        }
        s.lessons.push_back(std::move(lesson));
    }
    return s;
}

// Builds the course without sound, then swaps the texts. Sentence order, follow-up bytes and
// picture flags therefore match the course file.
CourseSource translation_file_source(const CourseSourceFile& c) {
    // Callers must test c.translation first, as write_course_folder does.
    if (!c.translation) throw std::logic_error("the course has no translation");
    CourseSource s = course_file_source(c, nullptr);
    s.title1 = to_1252(c.translation->title1);
    s.title2 = to_1252(c.translation->title2);
    for (size_t l = 0; l < c.lessons.size(); ++l) {
        const SourceLesson& src = c.lessons[l];
        s.lessons[l].title = to_1252(src.question_fr);
        // The sentences of a lesson form one flat list, so this index runs on across its answers.
        size_t k = 0;
        for (const SourceAnswer& a : src.answers)
            for (size_t p = 0; p < a.parts.size(); ++p, ++k) {
                CourseSentence& sentence = s.lessons[l].sentences[k];
                // Each answer needs as many French parts as it has parts, since both are read with
                // the same index.
                sentence.text = to_1252(a.parts_fr[p]);
                // Replaced only where the course has a comment, so both files carry comments on
                // the same sentences.
                if (sentence.comment) sentence.comment = to_1252(a.response_fr);
            }
    }
    return s;
}

void write_course_folder(const CourseSourceFile& c, const fs::path& root, SpeechMaker& speech) {
    const fs::path folder = root / c.folder;
    for (size_t l = 0; l < c.lessons.size(); ++l) {
        const SourceLesson& src = c.lessons[l];
        const int lesson = static_cast<int>(l + 1);
        // Questions and responses use the computer's voice; the parts of the answers use the
        // course voice.
        write_output(folder / question_sound(lesson), write_wave(speech.speak(src.question, c.computer_voice)));
        for (size_t a = 0; a < src.answers.size(); ++a) {
            const SourceAnswer& answer = src.answers[a];
            const int n = static_cast<int>(a + 1);
            // An answer without a response gets no sound file, just as its sentence gets no
            // comment.
            if (!answer.response.empty())
                write_output(folder / response_sound(lesson, n), write_wave(speech.speak(answer.response, c.computer_voice)));
            for (size_t p = 0; p < answer.parts.size(); ++p)
                write_output(folder / part_sound(lesson, n, static_cast<int>(p + 1)),
                             write_wave(speech.speak(answer.parts[p], c.course_voice)));
        }
    }
    // Speaks every answer part again to time it, so the timing fits the LOCU files only if the
    // same text and voice give the same sound.
    write_output(folder / "cours.qv", write_course_file(course_file_source(c, &speech)));
    if (c.translation) write_output(folder / (c.translation->language + ".QV"), write_course_file(translation_file_source(c)));
    const Palette& palette = display_palette();
    for (const CoursePicture& p : course_pictures(c)) {
        const IndexedPicture picture = draw_course_picture(p);
        write_output(folder / p.path, p.bmp ? write_bmp8(picture, palette) : write_pcx8(picture, palette));
    }
    write_glossary_folder(c, folder, speech);
    write_exercises(c, folder, speech);
    write_recognition_resource(c, folder);
}

}  // namespace kestrova::kit
