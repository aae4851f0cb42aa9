#pragma once
// Whether a folder can be trusted with the running user's files: no other
// account may be able to put, swap or replace anything in it. This is the
// rule every folder the program writes its own state into must pass (the
// per-user folders, the writable folder, the users folder, each student's
// folder).
#include <string>

namespace kestrova {

// "" when the folder is trusted, else a short reason for a message.
// Trusted: a real folder (not a symbolic link), owned by the running user,
// writable by neither others nor its group (a group that is the user's own
// private group excepted), and every folder above it, links resolved, owned
// by the user or root and writable by nobody else unless it is sticky.
std::string folder_distrust(const std::string& native_folder);

inline bool is_trusted_folder(const std::string& native_folder) { return folder_distrust(native_folder).empty(); }

}  // namespace kestrova
