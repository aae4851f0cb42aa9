/*
 * Collects sections and keys in memory and renders them as text in the order they were added; a
 * second function writes plain KEY=value lines without sections. Values stay UTF-8 until
 * rendering, so a text that code page 1252 cannot hold fails there and not when the key is added.
 */
#include "tools/kit/ini_writer.h"

#include <stdexcept>

#include "tools/kit/output_files.h"

namespace kestrova::kit {

void IniWriter::section(const std::string& name) { sections_.push_back({name, {}}); }

void IniWriter::key(const std::string& name, const std::string& value_utf8) {
    if (sections_.empty()) throw std::logic_error("INI key " + name + " before any section");
    // A line end would cut the value short and turn its rest into a line of its own.
    if (value_utf8.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("INI value of " + name + " holds a line end");
    sections_.back().second.push_back({name, value_utf8});
}

void IniWriter::key(const std::string& name, long value) { key(name, std::to_string(value)); }

std::string IniWriter::bytes() const {
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i) out += "\r\n";
        out += "[" + sections_[i].first + "]\r\n";
        for (const auto& [k, v] : sections_[i].second) out += k + "=" + to_1252(v) + "\r\n";
    }
    return out;
}

std::string configuration_file(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    for (const auto& [k, v] : entries) {
        // An '=' is refused in a key, where it would blur the key's end, but may stand in a value.
        if (k.empty() || k.find_first_of("=\n") != std::string::npos || v.find('\n') != std::string::npos)
            throw std::runtime_error("configuration entry " + k + " cannot be written as one KEY=value line");
        out += to_1252(k) + "=" + to_1252(v) + "\n";
    }
    return out;
}

}  // namespace kestrova::kit
