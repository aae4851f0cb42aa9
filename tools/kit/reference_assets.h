#pragma once
// The reference corner's sample files: the text dictionary of the French
// and English pair in the program folder, its registry value in the seed
// hive, and the program's help files (one topic for every help id a screen
// file names).
#include <filesystem>
#include <set>
#include <string>

namespace kestrova::kit {

// From sample/dictionary.json: FRA_ANG.dic, and from sample/reference.json
// ANG.HLP and FRA.HLP, into the program folder. Throws when a glossary word
// of a course the dictionary lists has no article, or a help id of a screen
// source has no topic.
void write_reference_assets(const std::filesystem::path& sample, const std::filesystem::path& bundle);

// The presentation pages into the course root ("Marketin", "Marketin1",
// "Marketin2", "MarketinOrder") and the grammar pages' pictures and sound.
void write_presentation_assets(const std::filesystem::path& courses);

// The help ids of every screen source in the folder (controls and areas,
// its storages' included).
std::set<unsigned> screen_help_ids(const std::filesystem::path& screens);

// HKCU\Software\Talvesk\Dictionary ".dic" = "TXTDICO.DLL" in the hive open now.
void seed_dictionary_value();

}  // namespace kestrova::kit
