#pragma once
// Windows share modes kept as open-file-description locks (F_OFD_SETLK) on
// bytes far beyond any real file size. OFD locks belong to the open, not to
// the process: two opens in one process conflict like opens of two
// processes, closing some other descriptor of the file releases nothing, and
// the locks stay with the inode when the holder rewrites the file in place.
//
// Each open holds a shared lock on the bytes that describe it: "reading",
// "writing", "denies reading", "denies writing", and "open". A new open is
// refused when an existing open denies what it asks for, or when it denies
// what an existing open does. Nothing here waits: the locks are taken
// before the test, so two opens racing each other cannot both pass (both
// may fail, as when one of them had come first); another process that holds
// any lock on those bytes, of whatever kind and for however long, only
// makes the opens it conflicts with fail.
#include "platform/base/win_types.h"

namespace kestrova::fs {

struct ShareRequest {
    bool read = false;
    bool write = false;
    bool share_read = true;
    bool share_write = true;
};

// Takes the locks of `req` on the open behind lock_fd (which must be open
// for reading), or returns ERROR_SHARING_VIOLATION without keeping any.
DWORD acquire_share(int lock_fd, const ShareRequest& req);

// Whether some open of the file (in any process) holds share locks; the
// descriptor given is a fresh open that holds none itself.
bool held_by_an_open(int fresh_fd);

}  // namespace kestrova::fs
