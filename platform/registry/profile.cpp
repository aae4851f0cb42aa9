/*
 * Looks up and edits settings in INI text, and carries out the GetPrivateProfile and
 * WritePrivateProfile calls on top of that. A read loads the whole file into an IniText, finds
 * lines through an index of folded names, and copies the answer into the caller's buffer. A write
 * goes through modify, which reads the file, applies one edit to the lines, and replaces the file
 * only if the bytes differ. The index holds line numbers and is built on first use, so an edit
 * that adds or removes lines must call changed() before the next lookup.
 */
#include "platform/registry/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/base/last_error.h"
#include "platform/fs/native_file.h"
#include "platform/fs/write_fault.h"

namespace kestrova {
namespace {

// '\r' is among the blanks, so a line cut at '\n' alone still parses properly when the file uses
// CRLF. '\n' is absent because lines are split on it first.
constexpr std::string_view kBlanks = " \t\r\v\f";
// INI files are small; anything larger is not one and is not read.
constexpr off_t kMaxIniBytes = 16 * 1024 * 1024;

// The result is a view into the argument, so it lives no longer than the text it came from.
std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

unsigned char fold_1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // In this range a small letter lies 32 above its capital. 0xF7 is the division sign, and
    // subtracting 32 would make it equal to the multiplication sign 0xD7. 0xFF is left to the
    // switch, since its capital is at 0x9F and not at 0xDF.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;  // š Š
    case 0x9C: return 0x8C;  // œ Œ
    case 0x9E: return 0x8E;  // ž Ž
    case 0xFF: return 0x9F;  // ÿ Ÿ
    default: return c;
    }
}

enum class Kind { blank, comment, section, entry };

// Both views point into the text given to parse_line. Copy them before that line is changed or
// erased.
struct Parsed {
    Kind kind = Kind::blank;
    std::string_view name;   // section name or key
    std::string_view value;  // trimmed, quotes kept
};

Parsed parse_line(std::string_view text) {
    Parsed p;
    const std::string_view t = trim(text);
    if (t.empty()) return p;
    if (t[0] == ';') {
        p.kind = Kind::comment;
        return p;
    }
    if (t[0] == '[') {
        // Text after the bracket is ignored, and a missing bracket takes the rest of the line: "[
        // Main ] x" and "[Main" both name the section "Main".
        const size_t close = t.find(']', 1);
        p.kind = Kind::section;
        p.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return p;
    }
    // Only the first '=' divides, so "a=b=c" is key "a" with value "b=c". Without any '=' the
    // whole line is a key with an empty value. A ';' later in the line is part of the value, as
    // only a leading one makes a comment.
    const size_t eq = t.find('=');
    p.name = trim(t.substr(0, eq));
    if (eq != std::string_view::npos) p.value = trim(t.substr(eq + 1));
    // "=value" names nothing that could be asked for.
    p.kind = p.name.empty() ? Kind::blank : Kind::entry;
    return p;
}

std::string_view without_quotes(std::string_view v) {
    // Takes off one matching pair, so blanks inside the quotes survive the earlier trim. The
    // length test keeps a lone quote character from counting as both ends of a pair.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    return v;
}

std::string unquoted(std::string_view v) { return std::string(without_quotes(v)); }

}  // namespace

// The form of a name under which equal names are one: blanks trimmed,
// letters folded to upper case.
static std::string folded_name(std::string_view name) {
    name = trim(name);
    std::string out(name.size(), '\0');
    for (size_t i = 0; i < name.size(); ++i) out[i] = static_cast<char>(fold_1252(static_cast<unsigned char>(name[i])));
    return out;
}

// Two names give the same key exactly when ini_names_equal holds for them, which makes the result
// fit for use as a map key.
std::string ini_name_key(std::string_view name) { return folded_name(name); }

// Compares byte by byte without building the folded strings. It must keep to the same trimming and
// folding as folded_name, or this scan and the index would disagree on which names match.
bool ini_names_equal(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_1252(static_cast<unsigned char>(a[i])) != fold_1252(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A single pass without an index or copies of the lines. The views handed to visit point into
// text, and visit returns false to stop early. A key given twice in the section is visited twice,
// whereas IniText::value sees only the first.
void for_each_profile_entry(std::string_view text, std::string_view section,
                            const std::function<bool(std::string_view name, std::string_view value)>& visit) {
    bool inside = false;
    for (size_t pos = 0; pos < text.size();) {
        const size_t nl = text.find('\n', pos);
        const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // With no newline left, the position jumps to the end of the text, which finishes the loop
        // after this last line.
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        const Parsed p = parse_line(line);
        if (p.kind == Kind::section) {
            // Only the first section of the name counts.
            if (inside) return;
            inside = ini_names_equal(p.name, section);
        } else if (inside && p.kind == Kind::entry && !visit(p.name, without_quotes(p.value))) {
            return;
        }
    }
}

// Each line keeps its own ending apart from its text, so bytes() gives back the input exactly
// until something is edited. "a\r\nb" becomes "a" with "\r\n" and "b" with no ending. A final
// newline adds no empty line after it.
IniText::IniText(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.text = std::string(bytes.substr(pos));
            pos = bytes.size();
        } else {
            line.text = std::string(bytes.substr(pos, nl - pos));
            line.end = "\n";
            // The '\r' moves from the text to the ending, so replacing the text of a line later
            // leaves its CRLF in place.
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = "\r\n";
            }
            pos = nl + 1;
        }
        lines_.push_back(std::move(line));
    }
}

// Built once and kept until changed(). For the lines "[A]", "x=1", "[B]", "[a]", "y=2" the headers
// are 0, 2 and 3 and their ends 2, 3 and 5. The name A leads to header 0, so y is not found under
// it.
const IniText::Index& IniText::index() const {
    if (index_) return *index_;
    Index x;
    size_t header = std::string::npos;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse_line(lines_[i].text);
        if (p.kind == Kind::section) {
            // A section runs up to the next header of whatever name, and only now is that line
            // known.
            if (header != std::string::npos) x.end[header] = i;
            header = i;
            x.headers.push_back(i);
            // emplace leaves an existing entry alone, so the first section of a name wins. The
            // same holds for keys below.
            x.first_header.emplace(folded_name(p.name), i);
            // Makes an empty key table even for a section without entries, because find_key uses
            // at() and would throw otherwise.
            x.keys[i];
        } else if (p.kind == Kind::entry && header != std::string::npos) {
            x.keys[header].emplace(folded_name(p.name), i);
        }
    }
    // The last section has no header after it and ends with the file.
    if (header != std::string::npos) x.end[header] = lines_.size();
    index_ = std::move(x);
    return *index_;
}

size_t IniText::find_section(std::string_view section) const {
    const Index& x = index();
    const auto it = x.first_header.find(folded_name(section));
    return it == x.first_header.end() ? std::string::npos : it->second;
}

// The header must be a line number that find_section or append_section has just given. Any other
// number makes at() throw, here and in find_key.
size_t IniText::section_end(size_t header) const { return index().end.at(header); }

size_t IniText::find_key(size_t header, std::string_view key) const {
    const auto& keys = index().keys.at(header);
    const auto it = keys.find(folded_name(key));
    return it == keys.end() ? std::string::npos : it->second;
}

std::vector<std::string> IniText::section_names() const {
    std::vector<std::string> names;
    const Index& x = index();
    for (size_t h : x.headers) {
        const Parsed p = parse_line(lines_[h].text);
        // A name given twice is listed once, where it first stands.
        if (x.first_header.at(folded_name(p.name)) == h) names.emplace_back(p.name);
    }
    return names;
}

bool IniText::has_section(std::string_view section) const { return find_section(section) != std::string::npos; }

// No value and an empty value are different answers: nullopt means the section or key is absent,
// while "key=" gives an empty string. profile_string falls back to its default only for the first.
std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
    const size_t h = find_section(section);
    if (h == std::string::npos) return std::nullopt;
    const size_t k = find_key(h, key);
    if (k == std::string::npos) return std::nullopt;
    return unquoted(parse_line(lines_[k].text).value);
}

// Lists the keys as written and in file order, including a key that occurs twice.
std::vector<std::string> IniText::keys(std::string_view section) const {
    std::vector<std::string> out;
    const size_t h = find_section(section);
    if (h == std::string::npos) return out;
    const size_t end = section_end(h);
    for (size_t i = h + 1; i < end; ++i) {
        const Parsed p = parse_line(lines_[i].text);
        if (p.kind == Kind::entry) out.emplace_back(p.name);
    }
    return out;
}

// Blanks around '=' are dropped but quotes stay, unlike in value(): the line ' a = "x" ' comes out
// as 'a="x"'.
std::vector<std::string> IniText::entries(std::string_view section) const {
    std::vector<std::string> out;
    const size_t h = find_section(section);
    if (h == std::string::npos) return out;
    const size_t end = section_end(h);
    for (size_t i = h + 1; i < end; ++i) {
        const std::string_view t = trim(lines_[i].text);
        const Parsed p = parse_line(t);
        if (p.kind != Kind::entry) continue;
        // parse_line gives an empty value both for "a" and for "a=", so the text is searched again
        // to keep the two forms apart.
        if (t.find('=') == std::string_view::npos) {
            out.emplace_back(p.name);
        } else {
            out.push_back(std::string(p.name) + "=" + std::string(p.value));
        }
    }
    return out;
}

// Needed before adding a line after one that may be the unterminated last line of a file. Without
// it, adding "c=3" after "b=2" would produce "b=2c=3".
void IniText::ensure_line_end_before(size_t index) {
    if (index > 0 && lines_[index - 1].end.empty()) lines_[index - 1].end = "\r\n";
}

size_t IniText::append_section(std::string_view section) {
    ensure_line_end_before(lines_.size());
    lines_.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
    // set_value goes straight on to look up the returned header, which an index built before this
    // line was added would not contain.
    changed();
    return lines_.size() - 1;
}

void IniText::set_value(std::string_view section, std::string_view key, std::string_view value) {
    size_t h = find_section(section);
    if (h == std::string::npos) h = append_section(section);
    const size_t k = find_key(h, key);
    // Only the text is replaced, so the line keeps its ending and its place. The old name is
    // copied into the new string before the assignment overwrites the text it points into.
    if (k != std::string::npos) {
        // The key keeps the spelling it has in the file.
        lines_[k].text = std::string(parse_line(lines_[k].text).name) + "=" + std::string(value);
        return;  // the key keeps its name: the index stands
    }
    // After the section's last entry, so comments and blank lines that
    // separate it from the next section stay where they are.
    size_t at = h + 1;
    // For "[A]", "x=1", "", "[B]" the header is 0 and the end 3, so the new entry goes in at 2,
    // ahead of the blank line. A section without entries gets it right below the header.
    const size_t end = section_end(h);
    for (size_t i = h + 1; i < end; ++i)
        if (parse_line(lines_[i].text).kind == Kind::entry) at = i + 1;
    ensure_line_end_before(at);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::string(key) + "=" + std::string(value), "\r\n"});
    changed();
}

void IniText::erase_key(std::string_view section, std::string_view key) {
    const size_t h = find_section(section);
    if (h == std::string::npos) return;
    const size_t k = find_key(h, key);
    if (k == std::string::npos) return;
    // Removes one line only. If the section holds the key again further down, that line is the one
    // found from then on.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    changed();
}

void IniText::erase_section(std::string_view section) {
    const size_t h = find_section(section);
    if (h == std::string::npos) return;
    // Everything up to the next header goes, comments and blank lines included. A later section
    // with the same name stays and becomes the one found.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h),
                 lines_.begin() + static_cast<std::ptrdiff_t>(section_end(h)));
    changed();
}

void IniText::replace_entries(std::string_view section, const std::vector<std::string>& entries) {
    size_t h = find_section(section);
    if (h == std::string::npos) h = append_section(section);
    // Walks from the bottom up so that an erasure does not shift the lines still to be visited.
    // With header 2 and end 5 it looks at 4, then 3. The end is read once, before the first
    // erasure makes the index out of date.
    for (size_t i = section_end(h); i-- > h + 1;)
        if (parse_line(lines_[i].text).kind == Kind::entry)
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    changed();
    // The header may now be the last line and may lack an ending. The new entries go directly
    // below it, ahead of the section's remaining comments.
    ensure_line_end_before(h + 1);
    std::vector<Line> fresh;
    for (const auto& e : entries) fresh.push_back(Line{e, "\r\n"});
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(h + 1), fresh.begin(), fresh.end());
    changed();
}

std::string IniText::bytes() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

namespace {

// ------------------------------------------------------------- file access

enum class ReadStatus { ok, missing, failed };

ReadStatus read_whole(const std::string& path, std::string& out) {
    // Non-blocking: a FIFO in a file's place must not hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetLastError(win32_error_from_errno(errno));
        return errno == ENOENT ? ReadStatus::missing : ReadStatus::failed;
    }
    struct stat st;
    // The type is checked on the open descriptor, so the answer is about the very file that will
    // be read. Folders, devices and FIFOs are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxIniBytes) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return ReadStatus::failed;
    }
    out.clear();
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(win32_error_from_errno(errno));
            ::close(fd);
            return ReadStatus::failed;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // The size is checked again while reading, since the file can grow after fstat.
        if (out.size() > static_cast<size_t>(kMaxIniBytes)) {
            ::close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return ReadStatus::failed;
        }
    }
    ::close(fd);
    return ReadStatus::ok;
}

// The file's text, empty when it cannot be read (the callers give defaults).
IniText load(LPCSTR file) {
    // A null or empty file name leaves this empty, and lookups then find nothing and give the
    // caller's default.
    std::string bytes;
    if (file && *file) {
        const std::string path = fs::native_path(file);
        if (!path.empty()) read_whole(path, bytes);
    }
    return IniText(bytes);
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the new text beside the file and renames it over the file, so a
// crash leaves the old file or the new one, never half of one.
bool replace_file(const std::string& path, const std::string& bytes, std::optional<mode_t> keep_mode) {
    static std::atomic<unsigned> counter{0};
    // The process id and the counter keep writers in different processes or threads from choosing
    // the same name. The file lies in the same folder as its target because rename cannot cross
    // file systems.
    const std::string temp = path + ".new~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // A nonzero result is taken as an errno value and fails the save before any file is created.
    if (const int fault = fs::write_fault_for(path)) {
        SetLastError(win32_error_from_errno(fault));
        return false;
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keep_mode.value_or(0666));
    if (fd < 0) {
        SetLastError(win32_error_from_errno(errno));
        return false;
    }
    // open applies the umask to the mode it is given, so a kept mode has to be set again: 0664
    // under umask 022 would otherwise become 0644. The fsync comes before the rename so that the
    // new name never stands for data not yet written out.
    if ((keep_mode && ::fchmod(fd, *keep_mode) != 0) || !write_all(fd, bytes) || ::fsync(fd) != 0) {
        // The error is recorded before close and unlink, which may change errno. A write that
        // returns 0 sets no errno, hence EIO in its place.
        SetLastError(win32_error_from_errno(errno == 0 ? EIO : errno));
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        SetLastError(win32_error_from_errno(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. The new file is already in place by now,
    // so trouble here does not turn the save into a failure. "a/b.ini" gives "a", "/b.ini" gives
    // "/", and "b.ini" gives ".".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Reads the file, applies the change and writes it back when it changed.
// A file that exists but cannot be read is left alone and reported.
BOOL modify(LPCSTR file, bool creates, const std::function<void(IniText&)>& change) {
    static std::mutex writers;  // two threads editing one file must not lose an edit
    // Held from the read to the rename, so a second thread starts from the result of the first
    // one's edit.
    std::lock_guard g(writers);
    if (!file || !*file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = fs::native_path(file, true);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Write through a symbolic link to the file it names.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        // realpath allocates the string, so it is copied and then freed. For a file that does not
        // exist yet it returns null, and the path stays as it was.
        path = real;
        std::free(real);
    }
    std::string bytes;
    const ReadStatus status = read_whole(path, bytes);
    if (status == ReadStatus::failed) return FALSE;
    const bool exists = status == ReadStatus::ok;
    if (!exists && !creates) return TRUE;  // nothing to delete
    IniText text(bytes);
    change(text);
    const std::string updated = text.bytes();
    // Relies on IniText giving back unedited text byte for byte. An edit that changes nothing
    // leaves the file and its modification time alone.
    if (exists && updated == bytes) return TRUE;
    // A new file gets the usual 0666 less the umask; a rewritten one keeps its mode.
    std::optional<mode_t> keep_mode;
    struct stat st;
    if (exists && ::stat(path.c_str(), &st) == 0) keep_mode = st.st_mode & 07777;
    return replace_file(path, updated, keep_mode) ? TRUE : FALSE;
}

// ------------------------------------------------------- the caller's buffer

DWORD copy_value(const std::string& value, LPSTR out, DWORD size) {
    // The result does not count the terminating null. "hello" into 4 bytes stores "hel" and
    // returns 3, so size - 1 is what a caller sees when the value was cut.
    if (!out || size == 0) return 0;
    if (value.size() < size) {
        std::memcpy(out, value.data(), value.size());
        out[value.size()] = '\0';
        return static_cast<DWORD>(value.size());
    }
    std::memcpy(out, value.data(), size - 1);
    out[size - 1] = '\0';
    return size - 1;
}

// Stores the items one after another, each with its null, and one more null to end the list. "ab"
// and "c" need 6 bytes and return 5. With room for only 5, the first 3 bytes are copied, two nulls
// follow, and the result is 3, which is size - 2.
DWORD copy_list(const std::vector<std::string>& items, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    // There is no room for the two closing nulls, and size - 2 below would wrap around.
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string all;
    for (const auto& item : items) {
        all += item;
        all += '\0';
    }
    if (all.empty()) {
        out[0] = out[1] = '\0';
        return 0;
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = out[size - 1] = '\0';
    return size - 2;
}

// Reads as many digits as fit the base and ignores the rest: "12abc" gives 12, "0x1F" gives 31,
// "0b101" gives 5 and "abc" gives 0. A leading zero alone does not mean octal, so "010" is 10.
UINT parse_profile_int(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned base = 10;
    if (i + 1 < s.size() && s[i] == '0') {
        const char p = s[i + 1];
        if (p == 'x' || p == 'X') base = 16;
        else if (p == 'o' || p == 'O') base = 8;
        else if (p == 'b' || p == 'B') base = 2;
        if (base != 10) i += 2;
    }
    uint32_t v = 0;  // wraps modulo 2^32, as the Windows conversion does
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else break;
        if (d >= base) break;
        v = v * base + d;
    }
    // Negation is done unsigned, so "-5" gives 4294967291, the same 32 bits as the signed value
    // -5.
    return negative ? 0u - v : v;
}

// The list must end with an empty string, as that is what stops the loop: "a=1\0b=2\0\0" gives
// "a=1" and "b=2". Each step passes the item and its null.
std::vector<std::string> split_list(LPCSTR list) {
    std::vector<std::string> out;
    if (!list) return out;
    while (*list) {
        out.emplace_back(list);
        list += out.back().size() + 1;
    }
    return out;
}

}  // namespace
}  // namespace kestrova

namespace kestrova {

// Lets a caller read the file once and pass the text to profile_string and profile_int for many
// lookups.
IniText read_profile_file(LPCSTR file) { return load(file); }

DWORD profile_string(const IniText& text, LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out,
                     DWORD size) {
    if (!out || size == 0) return 0;
    if (!section) return copy_list(text.section_names(), out, size);
    if (!key) return copy_list(text.keys(section), out, size);
    if (auto v = text.value(section, key)) return copy_value(*v, out, size);
    // Only spaces at the end of the default are dropped; leading ones and tabs stay. A null
    // default counts as an empty string.
    std::string fallback = default_value ? default_value : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    return copy_value(fallback, out, size);
}

UINT profile_int(const IniText& text, LPCSTR section, LPCSTR key, INT default_value) {
    if (!section || !key) return static_cast<UINT>(default_value);
    const auto v = text.value(section, key);
    // An empty value gives the default here, unlike in profile_string. A value with no leading
    // number gives 0 instead.
    if (!v || v->empty()) return static_cast<UINT>(default_value);
    return parse_profile_int(*v);
}

}  // namespace kestrova

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out, DWORD size,
                               LPCSTR file) {
    // Checked ahead of profile_string's own test so that the file is not read when there is
    // nowhere to put the answer.
    if (!out || size == 0) return 0;
    return kestrova::profile_string(kestrova::load(file), section, key, default_value, out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
    if (!section || !key) return static_cast<UINT>(default_value);
    return kestrova::profile_int(kestrova::load(file), section, key, default_value);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
    if (!out || size == 0) return 0;
    // No section means an empty list, written without reading the file.
    if (!section) return kestrova::copy_list({}, out, size);
    return kestrova::copy_list(kestrova::load(file).entries(section), out, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file) {
    // A null section makes profile_string list the section names, so the key and the default are
    // not used.
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, out, size, file);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section) {
        // All null asks to flush a cache; there is none.
        if (!key && !value) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null key deletes the section and a null value deletes the key. Both pass false for
    // creates, so deleting from a missing file succeeds without making one. The lambdas may
    // capture by reference because modify runs them before it returns.
    if (!key) return kestrova::modify(file, false, [&](kestrova::IniText& t) { t.erase_section(section); });
    if (!value) return kestrova::modify(file, false, [&](kestrova::IniText& t) { t.erase_key(section, key); });
    return kestrova::modify(file, true, [&](kestrova::IniText& t) { t.set_value(section, key, value); });
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!entries) return kestrova::modify(file, false, [&](kestrova::IniText& t) { t.erase_section(section); });
    const auto list = kestrova::split_list(entries);
    // An empty list is not a deletion: it clears the entries but keeps the header, or adds the
    // header if the section is new.
    return kestrova::modify(file, true, [&](kestrova::IniText& t) { t.replace_entries(section, list); });
}
