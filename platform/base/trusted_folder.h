#pragma once
// Whether a folder can be trusted with the running user's files: no other
// account may be able to put, swap or replace anything in it. This is the
// rule every folder the program writes its own state into must pass (the
// per-user folders, the writable folder, the users folder, each student's
// folder).
//
// A class's shared folder is the one exception for the users folder: set up
// by root or an administrator for a group of students (setgid, so that what
// is made there belongs to the group; sticky, so that no student can rename
// or delete what another made), it holds the student list that its members
// share under the list's lock, and each student's own folder, which is that
// student's alone.
#include <string>

namespace kestrova {

// "" when the folder is trusted, else a short reason for a message.
// Trusted: a real folder (not a symbolic link), owned by the running user,
// writable by neither others nor its group (a group that is the user's own
// private group excepted), and every folder above it, links resolved, owned
// by the user or root and writable by nobody else unless it is sticky. A
// folder above that is a class's shared folder (below) counts as trusted,
// and so does its owner for the folders above it.
std::string folder_distrust(const std::string& native_folder);

inline bool is_trusted_folder(const std::string& native_folder) { return folder_distrust(native_folder).empty(); }

// "" when the folder is trusted, else the folder that fails the rule: the
// folder itself, or the one above it that others can change.
std::string distrusted_folder(const std::string& native_folder);

// "" when the folder is a class's shared folder for the running user, else
// why not. Shared: a real folder (not a symbolic link) owned by root or by
// the account that owns the running program's folder (its installer), with
// the setgid and sticky bits, writable by its group, which is one of the
// running process's groups, and by no one outside it; every folder above it
// as folder_distrust asks, its owner trusted like root.
std::string shared_folder_distrust(const std::string& native_folder);

inline bool is_shared_folder(const std::string& native_folder) {
    return shared_folder_distrust(native_folder).empty();
}

// In a shared folder: a file of the running user there becomes readable and
// writable by the folder's group (0660), so that the other students can
// take its lock and write it. Opened without following a link; false when
// it is not a plain single-named file of this user or cannot be changed.
bool share_file_with_group(const std::string& native_file);

// "" when everything below the folder (not through links) is the running
// user's; else the path of the first entry that is not (the folder itself
// when it cannot be read): what another account put there. A folder of the
// user's below it that others could write is first closed to them (its
// group and other write bits cleared, through the folder itself) and then
// searched like the others: whatever was put in while it was open is
// found, and nothing more can be; one that cannot be closed is returned.
std::string first_foreign_entry(const std::string& native_folder);

}  // namespace kestrova
