#pragma once
// The element trees of the compound files last opened read-only, so that
// opening one again unchanged (a screen shown a second time) neither reads
// nor parses it. Such a tree is shared by every read-only open of the file
// and never changed; opens that may write, or transacted ones, get their own.
//
// A kept tree answers only for the same file as it was read: same device,
// inode, size and modification and change times. A file whose times are
// less than a few seconds old when it is read is not kept, since a change in
// the same clock tick would not show in them. The cache is bounded in files
// and in bytes; the least recently opened file goes first.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/storage/compound_tree.h"

namespace kestrova::storage {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat& st);
    bool operator==(const FileStamp& other) const;
};

// The tree kept for this file as stamped, or null.
std::shared_ptr<const Element> cached_tree(const std::string& native_path, const FileStamp& stamp);
// Keeps a tree just read from the file as stamped (when the stamp is old
// enough to be trusted); a tree kept for the same path before goes.
void keep_tree(const std::string& native_path, const FileStamp& stamp, std::shared_ptr<const Element> tree);
// Empties the cache.
void forget_cached_trees();
// How old (seconds) a file's times must be for its tree to be kept; the
// previous value. Tests set 0 to have the files they just wrote kept.
time_t set_trusted_file_age(time_t seconds);

}  // namespace kestrova::storage
