#pragma once
// The companion lock file that keeps a compound file's share mode across
// processes and across commits (see storage_api.h for the name).
#include <memory>
#include <string>

#include "platform/base/win_types.h"

namespace kestrova::storage {

class LockFile {
public:
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    static std::string path_for(const std::string& native_data_path);
    // exclusive: creates the lock file when missing and locks it exclusively;
    // shared: locks an existing one shared. STG_E_SHAREVIOLATION when another
    // open holds a conflicting lock. The lock file is only ever locked through
    // a descriptor open for writing: when none can be had (no lock file, a
    // read-only folder, a lock file of another account that this one may not
    // write, or something other than a plain file in its place) and the lock
    // is not `required`, S_OK with *out left null.
    static HRESULT acquire(const std::string& native_data_path, bool exclusive, bool required,
                           std::unique_ptr<LockFile>* out);

private:
    explicit LockFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace kestrova::storage
