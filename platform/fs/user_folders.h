#pragma once
// The per-user folders: settings (the registry hive), writable data and
// run-time files. $KESTROVA_HOME, when set, holds all three (tests point it
// at a fresh folder); otherwise the XDG base folders are used.
//
// Each call reads the environment again and creates the folder (and any
// missing parent) with mode 0700 when it does not exist yet. Paths are UTF-8
// and have no trailing '/'. A folder that fails the trusted-folder rule
// (platform/base/trusted_folder.h: a link, another account's, or writable by
// others) is still returned, with one line on stderr: each user of it checks
// and refuses it (the registry starts empty and unsaved, drive C: stays
// unmapped, no tracking file is written there).
#include <string>

namespace kestrova {

// $KESTROVA_HOME/config, else $XDG_CONFIG_HOME/kestrova (~/.config/kestrova).
std::string user_config_folder();
// $KESTROVA_HOME/data, else $XDG_DATA_HOME/kestrova (~/.local/share/kestrova).
std::string user_data_folder();
// $KESTROVA_HOME/run, else $XDG_RUNTIME_DIR/kestrova, else the data folder's "run".
std::string user_runtime_folder();

}  // namespace kestrova
