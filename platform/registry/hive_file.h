#pragma once
// The hive on disk: reading it, replacing it atomically, setting a damaged
// one aside, and the lock that serialises writers of several processes.
#include <string>
#include <sys/types.h>

#include "platform/registry/hive.h"

namespace kestrova::registry {

// What identifies one version of the hive file: every save makes a new file,
// so another process's save shows as a change here.
struct FileIdentity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtime_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const std::string& path);

enum class ReadStatus { ok, missing, damaged, unreadable };
// Reads and decodes the file; `identity` is that of the file actually read.
ReadStatus read_hive_file(const std::string& path, Hive& hive, FileIdentity& identity, std::string& problem);

// Writes the hive to path + ".tmp", syncs it, renames it over `path` and
// syncs the folder. False (with errno kept) when any step fails; the old file
// is then untouched.
bool write_hive_file(const std::string& path, const Hive& hive, FileIdentity& identity);

// Renames a damaged hive to path + ".damaged-<n>" (the first free n) and
// returns the new name, or "" when it could not be moved.
std::string set_aside(const std::string& path);

// An exclusive flock on path + ".lock" for the life of the object.
class WriterLock {
public:
    explicit WriterLock(const std::string& hive_path);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace kestrova::registry
