#pragma once
// CPackedFolder: unpacks a packed folder file ("SF", then records that enter
// a folder, leave it, or hold a file) into a target folder, and empties a
// folder tree. Nothing is ever written outside the target: names that could
// leave it are refused, symbolic links are never followed, and the process's
// current folder is left alone. The target is walked by descriptors: a link,
// a hard link or anything but a plain file in a file's place is refused
// (3), and so is a folder moved away while it is being filled (the way back
// up no longer leads to the folder it was entered from). One descriptor at a
// time, however deep the tree, and time linear in the packed file.
#include <functional>
#include <memory>
#include <string>

#include "platform/fs/file.h"

class CPackedFolder {
public:
    CPackedFolder();
    ~CPackedFolder();
    CPackedFolder(const CPackedFolder&) = delete;
    CPackedFolder& operator=(const CPackedFolder&) = delete;

    // 0 done; 1 no packed file; 2 not a packed folder file, a truncated
    // record, or a record that is refused (a name that is empty, ".", "..",
    // holds a separator, a drive colon or a NUL; a length of 0 or above the
    // buffer; an 'r' at the top); 3 a folder or file that cannot be made or
    // written, or a symbolic link in the way; 4 an unknown record, or no buffer.
    int Extract(LPCTSTR packedFile, LPCTSTR targetFolder);
    // 0 done; 2 no such folder; 1 a sub-folder that resists removal; 3 a
    // file that resists deletion. The folder itself stays. Links are removed,
    // never followed.
    int DeleteTree(LPCTSTR folder);

private:
    class FolderNames;
    // Reads the records into the target folder of the descriptor (closed).
    int ReadRecords(int target);
    // Reads exactly n bytes; FALSE at the end of the file.
    BOOL ReadExactly(void* buffer, UINT n);
    int ReadName(CString& name);
    int WriteFile(int folder, const std::string& name, DWORD size);

    WORD m_bufferSize = 16384;
    BOOL m_ready = FALSE;
    std::unique_ptr<BYTE[]> m_buffer;
    DWORD m_lastCount = 0;
    CFile m_file;
};

namespace kestrova::packed_folder_testing {
// Called before each record after the first, with its number (tests change
// the target in the middle of an extraction); an empty hook removes it.
void SetRecordHook(std::function<void(int)> hook);
}  // namespace kestrova::packed_folder_testing
