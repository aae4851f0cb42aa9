#pragma once
// Opening and creating compound files.
//
// Share modes are kept across processes with a lock on a companion file,
// "." + file name + ".lock" in the same folder, which is never renamed: a
// commit replaces the data file by rename, and a lock on the data file would
// stay behind on the old copy. Write opens create the lock file and lock it
// exclusively; read-only opens lock it shared when it exists (so they never
// leave files in read-only program folders).
#include <memory>
#include <vector>

#include "platform/storage/storage_interfaces.h"
#include "platform/storage/task_memory.h"

// Opens an existing file. Missing file: STG_E_FILENOTFOUND; missing folder:
// STG_E_PATHNOTFOUND; locked by another open: STG_E_SHAREVIOLATION; not a
// compound file: STG_E_FILEALREADYEXISTS; damaged: STG_E_INVALIDHEADER or
// STG_E_DOCFILECORRUPT.
HRESULT StgOpenStorage(const WCHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen);
// Creates a file (STGM_CREATE replaces an existing one; without it an
// existing file gives STG_E_FILEALREADYEXISTS). Transacted: nothing reaches
// the disk before Commit.
HRESULT StgCreateDocfile(const WCHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
// S_OK for a compound file, S_FALSE for another file, an error when it
// cannot be read.
HRESULT StgIsStorageFile(const WCHAR* pwcsName);

namespace kestrova::storage {

// The bytes of a stream opened from a file opened read-only: such a tree is
// never changed (tree_cache.h), so the bytes stay as they are for as long as
// the result is held, and what is made from them may be kept beside a weak
// reference to them. Null for any other stream.
std::shared_ptr<const std::vector<BYTE>> unchanging_bytes(::IStream* stream);

}  // namespace kestrova::storage
