#pragma once
// INI files of a course (the exercise catalogue and exercise files, "Asr.ini"):
// sections and keys in the order given, CR LF line ends, text in code page
// 1252 as the profile functions read it.
#include <string>
#include <utility>
#include <vector>

namespace kestrova::kit {

class IniWriter {
public:
    // Starts a section; keys go to the last section started.
    void section(const std::string& name);
    void key(const std::string& name, const std::string& value_utf8);
    void key(const std::string& name, long value);
    // The file's bytes; throws std::runtime_error for a text outside code page 1252.
    std::string bytes() const;

private:
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
};

// "Configur.cfg": KEY=value lines in order. The reader knows no comments and
// trims nothing, so keys and values are written exactly as given; a line
// feed inside a value is refused because it would end the value.
std::string configuration_file(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace kestrova::kit
