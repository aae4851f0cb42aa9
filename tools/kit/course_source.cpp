/*
 * Turns the JSON text of a course into a CourseSourceFile and rejects one whose lessons do not fit
 * together. load_course_source reads the file and hands its text to parse_course_source, which
 * fills the record and runs check last, on the finished lesson list. A lesson's number is its
 * place in one list that runs across all dialogues, so the order of the JSON arrays decides it.
 * What the JSON library or check finds wrong is reported with the origin in front.
 */
#include "tools/kit/course_source.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrova::kit {
namespace {

using nlohmann::json;

[[noreturn]] void refuse(const std::string& origin, const std::string& what) {
    throw std::runtime_error(origin + ": " + what);
}

std::vector<std::string> strings(const json& j) {
    std::vector<std::string> out;
    for (const auto& s : j) out.push_back(s.get<std::string>());
    return out;
}

// Pairs come as two-element arrays and not as a JSON object, so the order of the source and
// repeated names survive.
KeyValues pairs(const json& j) {
    KeyValues out;
    for (const auto& p : j) {
        if (!p.is_array() || p.size() != 2) throw std::runtime_error("a key is not a [name, value] pair");
        out.push_back({p[0].get<std::string>(), p[1].get<std::string>()});
    }
    return out;
}

// Only "keys" is required; the rest defaults to empty. at() throws when a key is absent, where
// value() gives the default.
SourceExercise exercise(int type, const json& j) {
    SourceExercise e;
    e.type = type;
    for (const auto& s : j.value("steps", json::array())) e.steps.push_back(s.get<int>());
    e.keys = pairs(j.at("keys"));
    for (const auto& s : j.value("sections", json::array())) e.sections.push_back({s.at(0).get<std::string>(), pairs(s.at(1))});
    e.sounds = pairs(j.value("sounds", json::array()));
    e.picture = j.value("picture", "");
    return e;
}

// Runs on the finished record because an answer may lead to a lesson further down the file, which
// has no number while the lessons are still being read.
void check(const CourseSourceFile& c, const std::string& origin) {
    for (const auto& l : c.lessons) {
        if (l.answers.empty()) refuse(origin, "lesson " + l.id + " has no answer");
        for (const auto& a : l.answers) {
            if (a.parts.empty()) refuse(origin, "an answer of lesson " + l.id + " has no part");
            if (a.next != "end" && c.lesson_number(a.next) == 0)
                refuse(origin, "lesson " + l.id + " goes on to the unknown lesson " + a.next);
            // The French parts are counted only when the course has a translation block; without
            // one, parts_fr may be left out.
            if (c.translation && a.parts_fr.size() != a.parts.size())
                refuse(origin, "an answer of lesson " + l.id + " has not one translation per part");
        }
    }
    // Each lesson is compared with those before it. lesson_number returns the first match, so no
    // answer could lead to a second lesson of the same id.
    for (size_t i = 0; i < c.lessons.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (c.lessons[i].id == c.lessons[k].id) refuse(origin, "two lessons are called " + c.lessons[i].id);
}

}  // namespace

int CourseSourceFile::lesson_number(const std::string& id) const {
    for (size_t i = 0; i < lessons.size(); ++i)
        if (lessons[i].id == id) return static_cast<int>(i + 1);
    return 0;
}

// A code outside the table throws instead of giving a row. The match is exact, so "ang" is
// refused.
int language_row(const std::string& code) {
    static const std::map<std::string, int> rows = {{"ANG", 14}, {"AME", 15}, {"FRA", 17}, {"ALL", 18},
                                                    {"ITA", 23}, {"ESP", 33}};
    auto it = rows.find(code);
    if (it == rows.end()) throw std::runtime_error("language code " + code + " is not one the kit knows");
    return it->second;
}

CourseSourceFile parse_course_source(const std::string& json_text, const std::string& origin) {
    CourseSourceFile c;
    try {
        const json j = json::parse(json_text);
        c.folder = j.at("folder").get<std::string>();
        c.language = j.at("language").get<std::string>();
        c.level = j.at("level").get<int>();
        c.number = j.at("number").get<int>();
        c.charset = j.value("charset", 0);
        c.title1 = j.at("title1").get<std::string>();
        c.title2 = j.value("title2", "");
        c.created = j.at("created").get<uint32_t>();
        c.modified = j.at("modified").get<uint32_t>();
        c.course_voice = j.at("voices").at("course").get<std::string>();
        c.computer_voice = j.at("voices").at("computer").get<std::string>();
        if (j.contains("translation")) {
            const auto& t = j["translation"];
            c.translation = CourseSourceFile::Translation{t.at("language").get<std::string>(),
                                                          t.at("title1").get<std::string>(), t.value("title2", "")};
        }
        for (const auto& d : j.at("dialogues")) {
            c.dialogues.push_back({d.at("name").get<std::string>(), d.value("picture", "")});
            for (const auto& l : d.at("lessons")) {
                SourceLesson lesson;
                lesson.id = l.at("id").get<std::string>();
                lesson.question = l.at("question").get<std::string>();
                lesson.question_fr = l.value("question_fr", "");
                // The dialogue was pushed just above, so its index is size - 1: lessons of the
                // second dialogue get 1.
                lesson.dialogue = static_cast<int>(c.dialogues.size() - 1);
                for (const auto& a : l.at("answers")) {
                    SourceAnswer answer;
                    answer.parts = strings(a.at("parts"));
                    answer.parts_fr = strings(a.value("parts_fr", json::array()));
                    answer.response = a.value("response", "");
                    answer.response_fr = a.value("response_fr", "");
                    answer.next = a.at("next").get<std::string>();
                    lesson.answers.push_back(std::move(answer));
                }
                c.lessons.push_back(std::move(lesson));
            }
        }
        for (const auto& g : j.value("glossary", json::array()))
            c.glossary.push_back({g.at("word").get<std::string>(), strings(g.value("forms", json::array())),
                                  g.value("fr", ""), g.value("remark", "")});
        if (j.contains("exercises")) {
            // nlohmann::json keeps object members sorted by key as text, so type "10" is read
            // before "2"; within a type the order of the list is kept.
            for (const auto& [type_text, list] : j["exercises"].items()) {
                const int type = std::stoi(type_text);
                // Type 11 is one object with its own keys, not a list, so it fills crossword and
                // adds nothing to exercises.
                if (type == 11) {
                    c.crossword = pairs(list.at("keys"));
                    continue;
                }
                for (const auto& e : list) c.exercises.push_back(exercise(type, e));
            }
        }
        // A named copy, because items() only refers to its object, which has to live as long as
        // the loop.
        const json credits = j.value("credits", json::object());
        for (const auto& [code, lines] : credits.items()) c.credits[code] = strings(lines);
    } catch (const nlohmann::json::exception& e) {
        refuse(origin, e.what());
    }
    check(c, origin);
    return c;
}

CourseSourceFile load_course_source(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return parse_course_source(text.str(), path.string());
}

}  // namespace kestrova::kit
