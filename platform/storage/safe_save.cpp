#include "platform/storage/safe_save.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/byte_order.h"
#include "platform/base/last_error.h"
#include "platform/fs/native_file.h"
#include "platform/fs/write_fault.h"
#include "platform/storage/storage_errors.h"

namespace kestrova::storage {

namespace {

constexpr size_t kWriteChunk = 64 * 1024;

std::mutex g_hook_mutex;
// One per kind of write: the atomic save's and the in-place rewrite's.
struct HookSlot {
    testing::SaveStepHook hook;
    int last_steps = 0;
};
HookSlot g_save_hook, g_rewrite_hook;
HookSlot g_no_hook;  // never set: steps that no test cuts

class StepCounter {
public:
    explicit StepCounter(HookSlot& slot = g_save_hook) : slot_(slot) {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        hook_ = slot_.hook;
    }
    ~StepCounter() {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        slot_.last_steps = steps_;
    }
    // errno of an injected failure for the next step, or 0.
    int next() {
        ++steps_;
        return hook_ ? hook_(steps_) : 0;
    }

private:
    HookSlot& slot_;
    testing::SaveStepHook hook_;
    int steps_ = 0;
};

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string side_file_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + "." + name + ".new";
}

// From `offset` when it is 0 or more, else at the file's position.
int write_all(int fd, const std::vector<BYTE>& bytes, StepCounter& steps, off_t offset = -1) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (int injected = steps.next()) return injected;
        size_t count = std::min(kWriteChunk, bytes.size() - done);
        ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, count)
                               : ::pwrite(fd, bytes.data() + done, count, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The side file, made fresh: a name already there is reused only when it
// is a plain file of this account with no other name (left by a save that
// was cut short), so a link or hard link planted there is never written
// through; anything else is left alone and the save fails.
int create_side_file(const std::string& side) {
    if (const int fault = kestrova::fs::write_fault_for(side)) {
        errno = fault;
        return -1;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        kestrova::fs::new_file_mode(side, 0666));
        if (fd >= 0 || errno != EEXIST) return fd;
        struct stat st {};
        if (::lstat(side.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_nlink != 1 || ::unlink(side.c_str()) != 0)
            break;
    }
    errno = EACCES;
    return -1;
}

}  // namespace

HRESULT hresult_from_errno(int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) return STG_E_MEDIUMFULL;
    DWORD win32 = win32_error_from_errno(err);
    if (win32 == ERROR_INVALID_FUNCTION || win32 == ERROR_WRITE_FAULT) return STG_E_WRITEFAULT;
    return hresult_from_win32(win32);
}

HRESULT save_file_atomically(const std::string& native_path, const std::vector<BYTE>& bytes) {
    StepCounter steps;
    std::string side = side_file_of(native_path);
    int fd = create_side_file(side);
    if (fd < 0) return hresult_from_errno(errno);
    // A file of another account's found in its place (planted where it
    // could be) lends the new file nothing, not its mode either.
    struct stat old {};
    if (::lstat(native_path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == ::geteuid())
        ::fchmod(fd, old.st_mode & 07777);

    int err = write_all(fd, bytes, steps);
    if (!err) err = steps.next();
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err) err = steps.next();
    if (!err && ::rename(side.c_str(), native_path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(side.c_str());
        return hresult_from_errno(err);
    }
    // The rename itself reaches the disk with the folder's entry.
    int dir = ::open(folder_of(native_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return S_OK;
}

namespace {

// The journal: "KSTJRN01", the number of files (u32), then per file its
// name (u16 length, bytes) and its bytes (u32 length, bytes), then the
// FNV-1a hash (u32) of everything before it; little-endian.
constexpr char kJournalMagic[8] = {'K', 'S', 'T', 'J', 'R', 'N', '0', '1'};

uint32_t fnv1a(const BYTE* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

struct JournalEntry {
    std::string name;
    std::vector<BYTE> bytes;
};

std::vector<BYTE> journal_record(const std::vector<JournalEntry>& entries) {
    std::vector<BYTE> out;
    ByteWriter w(out);
    w.bytes(kJournalMagic, sizeof kJournalMagic);
    w.u32(static_cast<uint32_t>(entries.size()));
    for (const JournalEntry& e : entries) {
        w.u16(static_cast<uint16_t>(e.name.size()));
        w.bytes(e.name.data(), e.name.size());
        w.u32(static_cast<uint32_t>(e.bytes.size()));
        w.bytes(e.bytes.data(), e.bytes.size());
    }
    w.u32(fnv1a(out.data(), out.size()));
    return out;
}

// The entries of a whole record; false for anything else (a record cut
// while it was written, or none).
bool parse_journal(const std::vector<BYTE>& in, std::vector<JournalEntry>& entries) {
    if (in.size() < sizeof kJournalMagic + 8 || !std::equal(kJournalMagic, kJournalMagic + 8, in.begin())) return false;
    const size_t hashed = in.size() - 4;
    ByteReader r(in.data(), hashed);
    r.skip(sizeof kJournalMagic);
    const uint32_t count = r.u32();
    entries.clear();
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::span<const uint8_t> name = r.view(r.u16());
        const std::span<const uint8_t> bytes = r.view(r.u32());
        if (!r.ok()) return false;
        entries.push_back({std::string(name.begin(), name.end()), std::vector<BYTE>(bytes.begin(), bytes.end())});
    }
    return r.ok() && r.remaining() == 0 && load_le32(in.data() + hashed) == fnv1a(in.data(), hashed);
}

// The file whole, up to `max_bytes`: a longer one (a length set far past
// its data costs no disk) is refused before anything is allocated for it.
int read_whole(int fd, size_t max_bytes, std::vector<BYTE>& out) {
    out.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_bytes) return EFBIG;
    out.assign(static_cast<size_t>(st.st_size), 0);
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return 0;
}

HRESULT read_result(int err) { return err == EFBIG ? STG_E_DOCFILETOOLARGE : hresult_from_errno(err); }

// The longest journal a rewrite of the files named, none longer than
// max_bytes, writes.
size_t journal_bound(const std::vector<std::string>& names, size_t max_bytes) {
    if (max_bytes > SIZE_MAX / 4 / (names.size() + 1)) return SIZE_MAX;
    size_t bound = sizeof kJournalMagic + 8;
    for (const std::string& name : names) bound += 6 + name.size() + max_bytes;
    return bound;
}

std::vector<std::string> names_of(const std::vector<InPlaceFile>& files) {
    std::vector<std::string> names;
    for (const InPlaceFile& f : files) names.push_back(f.name);
    return names;
}

// The journal read whole: its record's entries when it holds a whole one
// (`whole`), each naming one of `names` (a record that names another file
// is none of these files'). An empty `record` when the journal is empty.
int read_journal(int journal_fd, const std::vector<std::string>& names, size_t max_file_bytes,
                 std::vector<BYTE>& record, std::vector<JournalEntry>& entries, bool& whole) {
    whole = false;
    entries.clear();
    if (int err = read_whole(journal_fd, journal_bound(names, max_file_bytes), record)) return err;
    if (record.empty()) return 0;
    whole = parse_journal(record, entries);
    // No rewrite journals a file longer than the bound.
    for (const JournalEntry& e : entries)
        if (std::find(names.begin(), names.end(), e.name) == names.end() || e.bytes.size() > max_file_bytes)
            whole = false;
    return 0;
}

int flush(int fd, StepCounter& steps) {
    if (int injected = steps.next()) return injected;
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
}

int set_length(int fd, size_t size, StepCounter& steps) {
    if (int injected = steps.next()) return injected;
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

// The file's content made `bytes`, flushed to the disk.
int put_content(int fd, const std::vector<BYTE>& bytes, StepCounter& steps) {
    int err = write_all(fd, bytes, steps, 0);
    if (!err) err = set_length(fd, bytes.size(), steps);
    if (!err) err = flush(fd, steps);
    return err;
}

// What a file held before, put back with no steps counted (a rewrite's
// failure, or a restore): written whole, cut to its length and flushed.
int put_back(int fd, const std::vector<BYTE>& bytes) {
    StepCounter none(g_no_hook);
    return put_content(fd, bytes, none);
}

// The rewrite's last step: once the journal is empty the new content is
// what the files hold, so a failing flush of it fails nothing any more.
int empty_journal(int journal_fd, StepCounter& steps) {
    int err = set_length(journal_fd, 0, steps);
    if (!err) ::fsync(journal_fd);
    return err;
}

}  // namespace

HRESULT read_file_whole(int fd, size_t max_bytes, std::vector<BYTE>& out) {
    const int err = read_whole(fd, max_bytes, out);
    return err ? read_result(err) : S_OK;
}

HRESULT rewrite_in_place(int journal_fd, const std::vector<InPlaceFile>& files, size_t max_file_bytes,
                         size_t* failed) {
    StepCounter steps(g_rewrite_hook);
    const auto fail = [&](size_t which, HRESULT hr) {
        if (failed) *failed = which;
        return hr;
    };
    // A journal still holding a record is a cut rewrite not yet put back:
    // writing over it would lose what the files held before.
    struct stat journal {};
    if (::fstat(journal_fd, &journal) != 0) return fail(files.size(), hresult_from_errno(errno));
    if (journal.st_size != 0) return fail(files.size(), STG_E_INUSE);
    std::vector<JournalEntry> before;
    for (size_t i = 0; i < files.size(); ++i) {
        const InPlaceFile& f = files[i];
        if (f.bytes.size() > max_file_bytes || (f.held_as && f.held_as->size() > max_file_bytes))
            return fail(i, STG_E_DOCFILETOOLARGE);
        JournalEntry e{f.name, {}};
        if (f.held_as) e.bytes = *f.held_as;
        else if (int err = read_whole(f.fd, max_file_bytes, e.bytes)) return fail(i, read_result(err));
        before.push_back(std::move(e));
    }
    int err = write_all(journal_fd, journal_record(before), steps, 0);
    if (!err) err = flush(journal_fd, steps);
    if (err) {
        // The files are untouched; a part of a record reads as none anyway.
        if (::ftruncate(journal_fd, 0) == 0) ::fsync(journal_fd);
        return fail(files.size(), hresult_from_errno(err));
    }
    size_t touched = 0;
    size_t which = files.size();
    for (; touched < files.size() && !err; ++touched) {
        err = put_content(files[touched].fd, files[touched].bytes, steps);
        if (err) which = touched;
    }
    if (!err) err = empty_journal(journal_fd, steps);
    if (err) {
        if (failed) *failed = which;
        // Put back what may have changed; the journal stays until that worked.
        bool back = true;
        for (size_t i = 0; i < touched && back; ++i) back = put_back(files[i].fd, before[i].bytes) == 0;
        if (back && ::ftruncate(journal_fd, 0) == 0) ::fsync(journal_fd);
        return hresult_from_errno(err);
    }
    return S_OK;
}

HRESULT restore_in_place(int journal_fd, const std::vector<InPlaceFile>& files, size_t max_file_bytes,
                         bool* restored) {
    if (restored) *restored = false;
    std::vector<BYTE> record;
    std::vector<JournalEntry> entries;
    bool whole = false;
    if (int err = read_journal(journal_fd, names_of(files), max_file_bytes, record, entries, whole))
        return read_result(err);
    if (record.empty()) return S_OK;
    if (whole) {
        for (const JournalEntry& e : entries) {
            auto f = std::find_if(files.begin(), files.end(), [&](const InPlaceFile& x) { return x.name == e.name; });
            if (int err = put_back(f->fd, e.bytes)) return hresult_from_errno(err);
        }
        if (restored) *restored = true;
    }
    if (::ftruncate(journal_fd, 0) != 0 || ::fsync(journal_fd) != 0) return hresult_from_errno(errno);
    return S_OK;
}

HRESULT read_journal_entry(int journal_fd, const std::vector<std::string>& names, size_t max_file_bytes,
                           const std::string& name, bool& held, std::vector<BYTE>& before) {
    held = false;
    before.clear();
    std::vector<BYTE> record;
    std::vector<JournalEntry> entries;
    bool whole = false;
    if (int err = read_journal(journal_fd, names, max_file_bytes, record, entries, whole)) return read_result(err);
    if (!whole) return S_OK;
    for (JournalEntry& e : entries)
        if (e.name == name) {
            held = true;
            before = std::move(e.bytes);
        }
    return S_OK;
}

namespace testing {
void set_save_step_hook(SaveStepHook hook) {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_save_hook.hook = std::move(hook);
}
int last_save_steps() {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    return g_save_hook.last_steps;
}
void set_rewrite_step_hook(SaveStepHook hook) {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_rewrite_hook.hook = std::move(hook);
}
int last_rewrite_steps() {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    return g_rewrite_hook.last_steps;
}
}  // namespace testing

}  // namespace kestrova::storage
