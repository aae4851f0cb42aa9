#include "core/storage/packed_folder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/drive_table.h"
#include "platform/fs/file_attributes.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/name_match.h"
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

CString WithoutTrailingSeparator(CString path) {
    while (path.GetLength() > 1 && (path[path.GetLength() - 1] == '\\' || path[path.GetLength() - 1] == '/')) {
        path = path.Left(path.GetLength() - 1);
    }
    return path;
}

// A descriptor closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator<(const Identity& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
    bool operator==(const Identity& o) const { return dev == o.dev && ino == o.ino; }
};

bool IdentityOf(int fd, Identity& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

int OpenFolderAt(int dir, const char* name) {
    return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder named by name in dir, made when missing; -1 when it cannot be
// made or something else (a link, a file) has the name. *made tells
// whether it was made here.
int EnterOrMake(int dir, const std::string& name, bool* made) {
    *made = false;
    int fd = OpenFolderAt(dir, name.c_str());
    if (fd >= 0 || errno != ENOENT) return fd;
    if (::mkdirat(dir, name.c_str(), 0777) == 0) *made = true;
    else if (errno != EEXIST) return -1;
    return OpenFolderAt(dir, name.c_str());
}

// Back from a folder to the one it was entered from, through its "..":
// refused when that is no longer the folder it was entered from (the
// folder was moved away meanwhile), so nothing goes on outside.
int ReturnToParent(int fd, const Identity& parent) {
    int up = OpenFolderAt(fd, "..");
    Identity id;
    if (up >= 0 && (!IdentityOf(up, id) || !(id == parent))) {
        ::close(up);
        return -1;
    }
    return up;
}

// The names in a folder, without "." and "..".
bool ListNames(int dir, std::vector<std::string>& names) {
    int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    while (dirent* entry = ::readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(d);
    return true;
}

// Makes the target and every missing folder above it, walking down by
// descriptors from the drive root (the one place a link is followed, as
// for any path of the drive), and returns the target's descriptor.
int OpenTarget(const CString& target) {
    const std::string native = kestrova::fs::native_path(target);
    if (native.empty() || native[0] != '/') return -1;
    std::string start = "/", rest = native;
    if (auto hit = kestrova::fs::drive_of_native(native)) {
        start = hit->drive.root;
        rest = hit->rest;
    }
    Fd fd(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return -1;
    size_t at = 0;
    while (at < rest.size()) {
        size_t end = rest.find('/', at);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return -1;
        bool made = false;
        int next = EnterOrMake(fd.get(), part, &made);
        if (next < 0) return -1;
        fd.reset(next);
    }
    return fd.release();
}

// Empties the folder of fd. Only one descriptor is open at a time, however
// deep the tree: a folder's descriptor is closed while a sub-folder is
// emptied, and opened again through the sub-folder's "..", checked to be the
// same folder. On return fd is the folder again, or -1.
int DeleteContent(Fd& fd) {
    Identity self;
    std::vector<std::string> names;
    if (!IdentityOf(fd.get(), self) || !ListNames(fd.get(), names)) return kFileError;
    int result = kDone;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Fd child(OpenFolderAt(fd.get(), name.c_str()));
            if (child.get() < 0) return kFileError;
            fd.reset();
            result = DeleteContent(child);
            if (child.get() < 0) return kFileError;
            fd.reset(ReturnToParent(child.get(), self));
            child.reset();
            if (fd.get() < 0) return kFileError;
            if (result == kDone && ::unlinkat(fd.get(), name.c_str(), AT_REMOVEDIR) != 0) result = 1;
        } else if (::unlinkat(fd.get(), name.c_str(), 0) != 0) {
            // A read-only entry: clear the flag and try once more; never
            // through a link, whose own mode would go to its target.
            if (!S_ISLNK(st.st_mode))
                ::fchmodat(fd.get(), name.c_str(), (st.st_mode | S_IWUSR) & 07777, AT_SYMLINK_NOFOLLOW);
            if (::unlinkat(fd.get(), name.c_str(), 0) != 0) result = kFileError;
        }
        if (result != kDone) break;
    }
    return result;
}

std::function<void(int)>& RecordHook() {
    static std::function<void(int)> hook;
    return hook;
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

int CPackedFolder::WriteFile(int folder, const std::string& name, DWORD size) {
    // Created fresh where the name is free; an existing file is replaced in
    // place only when it is a plain file with no other name, so neither a
    // link nor a hard link planted in the target can aim the write elsewhere.
    Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno != EEXIST) return kFileError;
        fd.reset(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            ::ftruncate(fd.get(), 0) != 0)
            return kFileError;
    }
    int result = kDone;
    while (size > 0 && result == kDone) {
        UINT chunk = size < m_bufferSize ? size : m_bufferSize;
        if (!ReadExactly(m_buffer.get(), chunk)) {
            result = kBadFile;
            break;
        }
        for (UINT done = 0; done < chunk;) {
            ssize_t w = ::write(fd.get(), m_buffer.get() + done, chunk - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                result = kFileError;
                break;
            }
            done += static_cast<UINT>(w);
        }
        size -= chunk;
    }
    if (::close(fd.release()) != 0 && result == kDone) result = kFileError;
    return result;
}

// Names already in a folder, folded as Windows compares them, so that a
// record names an existing entry whatever its case. Each folder is read
// once per extraction (none at all when it was made here), which keeps the
// whole extraction linear in the packed file and the target.
class CPackedFolder::FolderNames {
public:
    std::string Resolve(int fd, const Identity& id, const std::string& name) {
        Names& names = m_folders[id];
        if (!names.read) {
            names.read = true;
            std::vector<std::string> list;
            ListNames(fd, list);
            for (std::string& entry : list) names.map.emplace(kestrova::fs::fold_name(entry), std::move(entry));
        }
        auto [it, added] = names.map.emplace(kestrova::fs::fold_name(name), name);
        return it->second;
    }
    void MadeEmpty(const Identity& id) { m_folders[id].read = true; }

private:
    struct Names {
        bool read = false;
        std::map<std::u32string, std::string> map;
    };
    std::map<Identity, Names> m_folders;
};

int CPackedFolder::ReadRecords(int target) {
    // The current folder is held by its descriptor alone; the folders above
    // it by identity, checked on the way back up.
    Fd current(target);
    Identity here;
    if (!IdentityOf(current.get(), here)) return kFileError;
    std::vector<Identity> above;
    FolderNames names;
    for (int record = 0;; ++record) {
        if (record > 0 && RecordHook()) RecordHook()(record);
        BYTE type = 0;
        if (m_file.Read(&type, 1) == 0) return kDone;
        switch (type) {
        case 'F': {
            CString name;
            if (int r = ReadName(name); r != kDone) return r;
            DWORD size = 0;
            if (!ReadExactly(&size, 4)) return kBadFile;
            const std::string actual = names.Resolve(current.get(), here, name.str());
            if (int r = WriteFile(current.get(), actual, size); r != kDone) return r;
            break;
        }
        case 'R': {
            CString name;
            if (int r = ReadName(name); r != kDone) return r;
            const std::string actual = names.Resolve(current.get(), here, name.str());
            bool made = false;
            int next = EnterOrMake(current.get(), actual, &made);
            if (next < 0) return kFileError;
            above.push_back(here);
            current.reset(next);
            if (!IdentityOf(current.get(), here)) return kFileError;
            if (made) names.MadeEmpty(here);
            break;
        }
        case 'r': {
            if (above.empty()) return kBadFile;  // would climb above the target
            int up = ReturnToParent(current.get(), above.back());
            if (up < 0) return kFileError;
            current.reset(up);
            here = above.back();
            above.pop_back();
            break;
        }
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
            const int target = OpenTarget(WithoutTrailingSeparator(CString(targetFolder)));
            result = target >= 0 ? ReadRecords(target) : kFileError;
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
    Fd fd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return kBadFile;
    return DeleteContent(fd);
}

namespace kestrova::packed_folder_testing {
void SetRecordHook(std::function<void(int)> hook) { RecordHook() = std::move(hook); }
}  // namespace kestrova::packed_folder_testing
