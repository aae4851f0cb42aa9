#pragma once
// Replacing a file so that a crash or a full disk never leaves it half
// written: the new content goes to a file beside it, is flushed to the
// disk, and is renamed over the old one.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::storage {

// Writes `bytes` as the file at native_path (the folder must exist). The
// side file is "." + name + ".new" in the same folder; only the holder of the
// file's exclusive lock saves, so one fixed name is enough, and a side file
// left by a killed process is simply overwritten next time. The new file
// keeps the mode of the one it replaces only when that one is this
// account's own; one found there of another account's gives nothing of its
// own to the new file, which then has a new file's mode: 0666 less the umask
// and less what its folder gives no one (kestrova::fs::new_file_mode), so a
// record saved in a student's private folder is the student's alone.
// STG_E_MEDIUMFULL when the disk is full, another facility-3 code otherwise.
HRESULT save_file_atomically(const std::string& native_path, const std::vector<BYTE>& bytes);

// Rewriting files in place, for files that must keep their inode: where a
// rename cannot replace them (the folder is sticky and they are another
// account's) or where their own opens are the lock. The caller holds every
// file open for reading and writing (and locked) and a journal file beside
// them. Their bytes as they stand go to the journal first, whole and flushed
// to the disk; then each file is rewritten and flushed; then the journal is
// emptied. A rewrite cut at any point (a crash, a full disk, a kill) thus
// leaves either untouched files and a journal that does not read whole, or a
// whole journal from which restore_in_place puts back what the files held
// before. The files are named in the journal, so restoring puts each one's
// bytes back into the file of that name.
struct InPlaceFile {
    std::string name;          // as recorded in the journal ("SUIVI.SER")
    int fd = -1;               // open for reading and writing
    std::vector<BYTE> bytes;   // the new content (rewrite_in_place only)
    // What the journal keeps as the file's old content in place of its
    // bytes, for a file longer than max_file_bytes that the caller read as
    // this (rewrite_in_place only): such a file is never read whole.
    std::optional<std::vector<BYTE>> held_as;
};
// No file, old or new, is longer than max_file_bytes: one that is (its
// length may be set far past its data, costing no disk) gives
// STG_E_DOCFILETOOLARGE before anything is allocated for it, and nothing is
// written. On any other failure the files are put back as they were before
// returning it (the journal kept for a later restore if even that fails).
// `failed`, when given, is set on failure to the index of the file that
// failed, or to files.size() when the journal did.
HRESULT rewrite_in_place(int journal_fd, const std::vector<InPlaceFile>& files, size_t max_file_bytes,
                         size_t* failed = nullptr);
// Puts back what a cut rewrite left in the journal, then empties the
// journal; a journal that does not read whole (cut while it was written:
// the files were not touched yet), or one whose record holds a file longer
// than max_file_bytes (no rewrite writes such a record), is only emptied.
// S_OK when there was nothing to do. A journal longer than a rewrite of files of max_file_bytes
// writes gives STG_E_DOCFILETOOLARGE, unread. `restored`, when given, tells
// whether files were put back.
HRESULT restore_in_place(int journal_fd, const std::vector<InPlaceFile>& files, size_t max_file_bytes,
                         bool* restored = nullptr);
// What the journal holds for the file `name`, one of the files `names`,
// while a rewrite of them is under way or was cut short and not yet put
// back: S_OK with `held` true and the file's bytes from before the rewrite;
// `held` false when the journal holds no whole record of those files (the
// files then hold what they read). Reads only: no lock, no write.
HRESULT read_journal_entry(int journal_fd, const std::vector<std::string>& names, size_t max_file_bytes,
                           const std::string& name, bool& held, std::vector<BYTE>& before);
// A file's bytes from its start, when it holds no more than max_bytes
// (else STG_E_DOCFILETOOLARGE, nothing allocated for it).
HRESULT read_file_whole(int fd, size_t max_bytes, std::vector<BYTE>& out);

namespace testing {
// Called before each step of a save (each write of at most 64 KB, the
// flush, the rename), numbered from 1. A non-zero result fails that step
// with that errno value. An empty hook removes it.
using SaveStepHook = std::function<int(int step)>;
void set_save_step_hook(SaveStepHook hook);
// Steps the last save went through (all of them when it succeeded).
int last_save_steps();
// The same for rewrite_in_place: each write of at most 64 KB, each flush
// and each length change, the journal's and the files', numbered from 1
// (the journal's emptying is the last; its flush is no step of its own).
void set_rewrite_step_hook(SaveStepHook hook);
int last_rewrite_steps();
}  // namespace testing

}  // namespace kestrova::storage
