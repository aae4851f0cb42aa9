#pragma once
// The answer parts of the sample course (sample/courses/ANG10001.json), by
// question, in the course's order: what a learner says to each question.
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace kestrova::test {

struct SampleAnswerPart {
    int answer = 0;  // 1-based
    int part = 0;    // 1-based
    std::string text;
};
struct SampleQuestion {
    std::string question;
    std::vector<SampleAnswerPart> parts;
};

inline std::vector<SampleQuestion> sample_course_questions() {
    std::ifstream in(std::string(KESTROVA_SOURCE_DIR) + "/sample/courses/ANG10001.json");
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    std::vector<SampleQuestion> out;
    if (j.is_discarded() || !j.contains("dialogues")) return out;
    for (const auto& d : j["dialogues"])
        for (const auto& l : d["lessons"]) {
            SampleQuestion q;
            q.question = l.value("question", "");
            int a = 0;
            for (const auto& answer : l["answers"]) {
                ++a;
                int p = 0;
                for (const auto& part : answer["parts"]) q.parts.push_back({a, ++p, part.get<std::string>()});
            }
            out.push_back(std::move(q));
        }
    return out;
}

}  // namespace kestrova::test
