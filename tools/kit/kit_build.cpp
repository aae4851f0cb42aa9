/*
 * Assembles the sample program folder and its course tree from a JSON manifest and the course
 * sources, and separately prepares a settings hive that points at such a tree. One speech maker
 * passes through the steps that need a voice, so its counts cover the whole build. The order
 * matters for the two configuration files: they are written from the manifest first, and the
 * dialog step later appends to them. Failures surface as exceptions, which leave the files already
 * written in place.
 */
#include "tools/kit/kit_build.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/registry/app_profile.h"
#include "platform/speech/asr_database_writer.h"
#include "platform/registry/registry.h"
#include "tools/kit/bmp_writer.h"
#include "tools/kit/course_folder.h"
#include "tools/kit/course_video.h"
#include "tools/kit/dialog_assets.h"
#include "tools/kit/ini_writer.h"
#include "tools/kit/lesson_strips.h"
#include "tools/kit/output_files.h"
#include "tools/kit/program_sounds.h"
#include "tools/kit/dialogue_files.h"
#include "tools/kit/reference_assets.h"
#include "tools/kit/screen_source.h"

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kEngineFolder = "K:\\ASR\\";

// Parse errors are rethrown with the path, since the parser's own message does not say which file
// it was reading.
json read_json(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return json::parse(text.str());
    } catch (const json::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

// The manifest gives the entries as an array of two-element arrays, not as an object: the JSON
// library sorts an object's keys, while an array keeps the order in which the lines are to be
// written.
std::vector<std::pair<std::string, std::string>> entries(const json& j) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& p : j) out.push_back({p.at(0).get<std::string>(), p.at(1).get<std::string>()});
    return out;
}

void write_credits(const CourseSourceFile& c, const fs::path& root) {
    for (const auto& [code, lines] : c.credits) {
        std::string text;
        for (const auto& line : lines) text += to_1252(line) + "\n";
        write_output(root / ("Cred_" + code + ".txt"), text);
    }
}

// A missing key gives an empty list, so a group of texts may be left out of the manifest; an entry
// that is not a string throws.
std::vector<std::string> texts(const json& j, const char* key) {
    std::vector<std::string> out;
    for (const auto& t : j.value(key, json::array())) out.push_back(t.get<std::string>());
    return out;
}

// The tone and the voice are required and throw when absent, while the text groups, the greeting
// and the music are optional. The JSON exceptions thrown here are given their context by
// write_bundle.
ProgramSoundsSource sounds_source(const json& j) {
    ProgramSoundsSource s;
    const json& tone = j.at("tone");
    s.tone_hz = tone.at("hz").get<double>();
    s.tone_ms = tone.at("ms").get<uint32_t>();
    s.voice = j.at("voice").get<std::string>();
    s.good = texts(j, "GOOD");
    s.bad = texts(j, "BAD");
    s.hangman = texts(j, "PENDU");
    s.greeting = j.value("INTRO", "");
    // The check must come first: on a const object, operator[] with a missing key is undefined
    // behaviour and does not insert or throw.
    if (j.contains("music")) {
        const json& music = j["music"];
        // Without a value in the manifest the default set in ProgramSoundsSource stays.
        s.note_ms = music.value("note_ms", s.note_ms);
        for (const auto& tune : music.at("tunes")) s.music.push_back(tune.get<std::vector<int>>());
    }
    return s;
}

void write_bundle(const json& manifest, const BuildPaths& paths, SpeechMaker& speech) {
    write_output(paths.bundle / "Configur.cfg", configuration_file(entries(manifest.at("program_config"))));
    // One table for both: every picture is quantised to it, whichever
    // of the two the screen takes its colours from.
    const std::vector<uint8_t> palette = write_palette_bmp(display_palette());
    write_output(paths.bundle / "palette.bmp", palette);
    write_output(paths.bundle / "palacc.bmp", palette);
    write_screen_files(paths.sample / "screens", paths.bundle);
    write_dialog_textures(paths.bundle);
    // The engine's configuration, with one database "QV" in the program
    // folder's "ASR\" (drive K: is the program's own folder). The player only
    // reads it: the student's engine folder is registered in the student's
    // own copy in the writable folder.
    write_output(paths.bundle / "ASRAPI.INI", speech::asrapi_ini_text(kEngineFolder, "QV"));
    // Only JSON errors are reworded, to name the manifest section at fault; other exceptions pass
    // through unchanged.
    try {
        for (const auto& [name, bytes] : program_sounds(sounds_source(manifest.at("sounds")), speech))
            write_output(paths.bundle / name, bytes);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("bundle.json, \"sounds\": ") + e.what());
    }
    // The help files, a contents topic each, in the program's code page.
    if (manifest.contains("help"))
        for (const auto& [name, lines] : manifest.at("help").items()) {
            std::string text;
            for (const auto& line : lines) text += to_1252(line.get<std::string>()) + "\r\n";
            write_output(paths.bundle / name, std::string_view(text));
        }
    // The build does not make these libraries, it only checks for them, and a caller that can do
    // without them clears the flag.
    if (paths.require_languages)
        for (const char* lan : {"ANG40.LAN", "FRA40.LAN"})
            if (!fs::exists(paths.bundle / lan))
                throw std::runtime_error(std::string("the interface-language library ") + lan + " is missing from " +
                                         paths.bundle.string() + " (the sample_lang target builds it)");
}

}  // namespace

BuildReport build_sample(const BuildPaths& paths) {
    const json manifest = read_json(paths.sample / "bundle.json");
    SpeechMaker speech(paths.cache);
    write_bundle(manifest, paths, speech);
    // Must come before write_dialog_assets, which appends the splash's places to this file.
    write_output(paths.courses / "Configur.cfg", configuration_file(entries(manifest.at("root_config"))));
    for (const auto& name : manifest.at("courses")) {
        const CourseSourceFile course = load_course_source(paths.sample / name.get<std::string>());
        write_course_folder(course, paths.courses, speech);
        write_lesson_strips(course, paths.courses);
        // The question help goes with the first course of the manifest's list, so reordering the
        // list moves it to another course.
        write_dialogue_files(course, paths.courses, name == manifest.at("courses").front());
        if (manifest.value("credits_from", "") == name.get<std::string>()) write_credits(course, paths.courses);
    }
    // Runs after both configuration files exist, because it adds its lines after what they already
    // hold.
    write_dialog_assets(paths.bundle, paths.courses);
    // The video folder is optional, and files in it without the .json extension are passed over.
    if (fs::is_directory(paths.sample / "video"))
        for (const auto& e : fs::directory_iterator(paths.sample / "video"))
            if (e.path().extension() == ".json")
                write_course_video(e.path(), paths.courses, speech, paths.cache.parent_path() / "video");
    write_reference_assets(paths.sample, paths.bundle);
    write_presentation_assets(paths.courses);
    return {speech.generated(), speech.reused()};
}

// Works through process-wide state, so the order is fixed: the home is set in the environment, the
// registry is reset to take it up, the key and application name are chosen, and only then are
// values written. KESTROVA_HOME stays changed for the rest of the process.
void seed_hive(const fs::path& home, const fs::path& course_root) {
    fs::create_directories(home);
    // Stored as an absolute path, because a relative one would depend on the directory the program
    // is started from.
    const std::string root = fs::absolute(course_root).lexically_normal().string();
    // Checked before the environment or the registry is touched, so a refused root leaves both as
    // they were.
    if (root.find_first_of(",;") != std::string::npos)
        throw std::runtime_error("a course root holding ',' or ';' cannot be named in CoursePath: " + root);
    setenv("KESTROVA_HOME", fs::absolute(home).string().c_str(), 1);
    registry_reset_for_tests();  // the hive of the home just set
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    // Tracking at level 2: the student's name is asked and each day kept.
    if (!profile_write_string("Ver40\\MAIN", "CoursePath", root.c_str()) ||
        !profile_write_int("Ver40\\PRO", "TrackingMode", 2))
        throw std::runtime_error("cannot write the settings hive in " + home.string());
    seed_dictionary_value();
}

}  // namespace kestrova::kit
