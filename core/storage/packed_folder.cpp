#include "core/storage/packed_folder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/file_attributes.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/native_file.h"

namespace {

enum Result { kDone = 0, kNoFile = 1, kBadFile = 2, kFileError = 3, kBadRecord = 4 };

// A name that stays inside its folder: one component, no drive.
bool SafeName(const CString& name, int length) {
    if (length == 0 || name.GetLength() != length) return false;  // empty, or a NUL inside
    if (name == "." || name == "..") return false;
    for (int i = 0; i < length; ++i) {
        char c = name[i];
        if (c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

enum class Kind { missing, folder, file, link, other };

Kind KindOf(const CString& windows_path, std::string* native = nullptr) {
    std::string p = kestrova::fs::native_path(windows_path, true);
    if (native) *native = p;
    struct stat st {};
    if (p.empty() || ::lstat(p.c_str(), &st) != 0) return Kind::missing;
    if (S_ISLNK(st.st_mode)) return Kind::link;
    if (S_ISDIR(st.st_mode)) return Kind::folder;
    if (S_ISREG(st.st_mode)) return Kind::file;
    return Kind::other;
}

// Makes the folder unless it is there; a link or file in its place fails.
BOOL EnsureFolder(const CString& path) {
    switch (KindOf(path)) {
    case Kind::folder: return TRUE;
    case Kind::missing: return CreateDirectoryA(path, nullptr);
    default: return FALSE;
    }
}

CString WithoutTrailingSeparator(CString path) {
    while (path.GetLength() > 1 && (path[path.GetLength() - 1] == '\\' || path[path.GetLength() - 1] == '/')) {
        path = path.Left(path.GetLength() - 1);
    }
    return path;
}

// Creates the target and every missing folder above it, one component at
// a time, by absolute path.
BOOL MakeTarget(const CString& target) {
    for (int i = 1; i <= target.GetLength(); ++i) {
        if (i < target.GetLength() && target[i] != '\\' && target[i] != '/') continue;
        CString partial = target.Left(i);
        if (partial.GetLength() == 2 && partial[1] == ':') continue;  // a bare drive
        if (partial == "\\" || partial == "/") continue;
        if (!EnsureFolder(partial)) return FALSE;
    }
    return TRUE;
}

int DeleteContent(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return kFileError;
    int result = kDone;
    while (dirent* entry = ::readdir(d)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            result = DeleteContent(path);
            if (result == kDone && ::rmdir(path.c_str()) != 0) result = 1;
        } else if (::unlink(path.c_str()) != 0) {
            // A read-only entry: clear the flag and try once more.
            ::chmod(path.c_str(), st.st_mode | S_IWUSR);
            if (::unlink(path.c_str()) != 0) result = kFileError;
        }
        if (result != kDone) break;
    }
    ::closedir(d);
    return result;
}

}  // namespace

CPackedFolder::CPackedFolder() {
    m_buffer.reset(new (std::nothrow) BYTE[m_bufferSize]);
    m_ready = m_buffer != nullptr;
}

CPackedFolder::~CPackedFolder() = default;

BOOL CPackedFolder::ReadExactly(void* buffer, UINT n) {
    m_lastCount = m_file.Read(buffer, n);
    return m_lastCount == n;
}

int CPackedFolder::ReadName(CString& name) {
    WORD n = 0;
    if (!ReadExactly(&n, 2)) return kBadFile;
    // n counts the terminating zero; 0 would put it before the buffer.
    if (n == 0 || n > m_bufferSize) return kBadFile;
    if (!ReadExactly(m_buffer.get(), n)) return kBadFile;
    m_buffer[n - 1] = 0;
    name = CString(reinterpret_cast<const char*>(m_buffer.get()));
    return SafeName(name, n - 1) ? kDone : kBadFile;
}

int CPackedFolder::WriteFile(const CString& path, DWORD size) {
    std::string native;
    Kind kind = KindOf(path, &native);
    if (native.empty() || (kind != Kind::missing && kind != Kind::file)) return kFileError;
    // O_NOFOLLOW: a link planted after the check is still not followed.
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return kFileError;
    int result = kDone;
    while (size > 0 && result == kDone) {
        UINT chunk = size < m_bufferSize ? size : m_bufferSize;
        if (!ReadExactly(m_buffer.get(), chunk)) {
            result = kBadFile;
            break;
        }
        for (UINT done = 0; done < chunk;) {
            ssize_t w = ::write(fd, m_buffer.get() + done, chunk - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                result = kFileError;
                break;
            }
            done += static_cast<UINT>(w);
        }
        size -= chunk;
    }
    if (::close(fd) != 0 && result == kDone) result = kFileError;
    return result;
}

int CPackedFolder::ReadRecords(const CString& target) {
    CString current = target;
    int depth = 0;
    for (;;) {
        BYTE type = 0;
        if (m_file.Read(&type, 1) == 0) return kDone;
        switch (type) {
        case 'F': {
            CString name;
            if (int r = ReadName(name); r != kDone) return r;
            DWORD size = 0;
            if (!ReadExactly(&size, 4)) return kBadFile;
            if (int r = WriteFile(current + "\\" + name, size); r != kDone) return r;
            break;
        }
        case 'R': {
            CString name;
            if (int r = ReadName(name); r != kDone) return r;
            current = current + "\\" + name;
            if (!EnsureFolder(current)) return kFileError;
            ++depth;
            break;
        }
        case 'r':
            if (depth == 0) return kBadFile;  // would climb above the target
            current = current.Left(current.ReverseFind('\\'));
            --depth;
            break;
        default: return kBadRecord;
        }
    }
}

int CPackedFolder::Extract(LPCTSTR packedFile, LPCTSTR targetFolder) {
    if (!m_ready) return kBadRecord;
    if (GetFileAttributesA(packedFile) == INVALID_FILE_ATTRIBUTES) return kNoFile;
    CFileException error;
    if (!m_file.Open(packedFile, CFile::modeRead | CFile::shareDenyWrite, &error)) return kFileError;
    int result = kDone;
    try {
        BYTE magic[2] = {};
        if (!ReadExactly(magic, 2) || magic[0] != 'S' || magic[1] != 'F') {
            result = kBadFile;
        } else {
            CString target = WithoutTrailingSeparator(CString(targetFolder));
            result = MakeTarget(target) ? ReadRecords(target) : kFileError;
        }
    } catch (CFileException* e) {
        result = e->m_cause == CFileException::none ? kDone : kFileError;
        e->Delete();
    }
    m_file.Abort();
    return result;
}

int CPackedFolder::DeleteTree(LPCTSTR folder) {
    std::string native;
    if (KindOf(CString(folder), &native) != Kind::folder) return kBadFile;
    return DeleteContent(native);
}
