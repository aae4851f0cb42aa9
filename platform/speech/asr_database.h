#pragma once
// The engine's databases, as the course kit writes them into ASR32.RES and
// the wrapper extracts them into the student's engine folder:
//   Asr.ini       [User] Name=<course id>; [Engine] Language=<en-US, fr-FR, ...>
//   DIALOG.voc    one line per phrase: name, a tab, the transcript
//   <name>.voc    an exercise vocabulary ("type2.005"), the same lines
//   extra.dic     optional: words missing from the dictionary, "word PH ON ES"
// and the program folder's ASRAPI.INI, whose [Databases] section maps a
// database name to its folder (NbrOfDatabases, DBDir%d, DBDir%dName).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::speech {

struct Phrase {
    std::string name;        // "01211", "SINGLE WORD", "1"
    std::string transcript;  // what the learner says
};

// The folder (Windows path, ending with '\') registered for the database
// name in <config folder>\ASRAPI.INI, compared without case; empty if none.
std::string resolve_database_folder(const std::string& config_folder, const std::string& database);
// The config folder recorded in the registry value "directory"; empty if none.
std::string registered_config_folder();

// A vocabulary file of the folder (name matched without case); nullopt when
// there is none or it is not a vocabulary (bad lines are an error, not a
// partial list).
std::optional<std::vector<Phrase>> read_vocabulary(const std::string& folder, const std::string& name);
std::vector<std::pair<std::string, std::string>> read_extra_words(const std::string& folder);
// [Engine] Language of the folder's Asr.ini; "en-US" when it is not said.
std::string database_language(const std::string& folder);
// Whether a language has an acoustic model here (English only).
bool language_recognised(const std::string& language);

// Parses vocabulary text; nullopt on a line without a tab, an empty name or
// transcript, or a file over 1 MB.
std::optional<std::vector<Phrase>> parse_vocabulary(const std::string& text);

}  // namespace kestrova::speech
