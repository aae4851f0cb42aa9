/*
 * Keeps the table of loaded modules and serves the load, free and lookup calls on it. A load tries
 * the registered builtins first and then a file on disk, parsed for its resources; both end as a
 * reference-counted Module whose address is the handle. One mutex guards builtins and modules
 * alike, and is let go only while a file is read and parsed. The load error text is per thread and
 * the resource module is atomic, so neither needs that mutex.
 */
#include "platform/resources/library.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/base/last_error.h"
#include "platform/fs/native_file.h"
#include "platform/resources/module_table.h"

namespace kestrova {
namespace {

// A resource library bigger than this is not one.
constexpr size_t kMaxLibraryBytes = 64u << 20;

struct Builtin {
    std::map<std::string, FARPROC> by_name;
    std::map<WORD, FARPROC> by_ordinal;
};

// A loaded module has either resources or a builtin. The program's own module has neither, as its
// resources come from program_resources().
struct Module {
    std::string key;   // builtin name or native path: what makes two loads the same module
    std::string name;  // file name, for GetModuleHandle
    int references = 0;
    std::shared_ptr<const pe::ResourceTree> resources;
    std::shared_ptr<const Builtin> builtin;
};

struct Table {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const Builtin>> builtins;
    // Keyed by the module's own address; the unique_ptr keeps that address, and so the handle,
    // fixed until the entry is erased.
    std::map<HMODULE, std::unique_ptr<Module>> modules;
};

Table& table() {
    static Table t;
    return t;
}

// The program's own module: a fixed object whose address is its handle.
Module& program_module() {
    static Module m{"", "", 1, nullptr, nullptr};
    return m;
}
HMODULE program_handle() { return reinterpret_cast<HMODULE>(&program_module()); }

std::atomic<HMODULE> g_resource_module{nullptr};

thread_local std::string t_load_error;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The colon separates too, so "c:trace.dll" gives "trace.dll".
std::string file_part(std::string_view path) {
    const size_t slash = path.find_last_of("\\/:");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "Trace.dll", "TRACE" and "c:\x\trace.DLL" all name the module TRACE.
std::string module_name_key(std::string_view name) {
    std::string key = file_part(name);
    std::transform(key.begin(), key.end(), key.begin(), upper);
    // The length test keeps a bare ".dll" from shrinking to an empty key.
    if (key.size() > 4 && key.ends_with(".DLL")) key.resize(key.size() - 4);
    return key;
}

std::string program_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// Where Windows would look for the file: a path as given; a bare name in
// the program folder, then the current folder. A name without extension
// gets ".dll"; a trailing dot means "no extension".
std::string locate(std::string name) {
    // Only the file part is searched for a dot, so "v1.2\lang" still becomes "v1.2\lang.dll".
    std::string base = file_part(name);
    if (!base.empty() && base.back() == '.') {
        name.pop_back();
    } else if (base.find('.') == std::string::npos) {
        name += ".dll";
    }
    std::vector<std::string> candidates;
    if (name.find_first_of("\\/:") != std::string::npos) {
        candidates.push_back(name);
    } else {
        const std::string folder = program_folder();
        if (!folder.empty()) candidates.push_back(folder + "/" + name);
        candidates.push_back(name);
    }
    for (const std::string& c : candidates) {
        const std::string native = fs::native_path(c.c_str(), true);
        std::error_code ec;
        if (!native.empty() && std::filesystem::is_regular_file(native, ec)) {
            // The path serves as the module's key, so it is made absolute and normalised:
            // "a/../x.dll" and "x.dll" then count as one module.
            return std::filesystem::absolute(native, ec).lexically_normal().string();
        }
    }
    return {};
}

bool read_whole_file(const std::string& native, std::vector<uint8_t>& bytes, DWORD& error) {
    const fs::OpenResult opened = fs::open_file(native.c_str(), fs::Access::read, fs::Share::deny_write,
                                                fs::Disposition::open_existing);
    if (opened.fd < 0) {
        error = opened.error ? opened.error : ERROR_FILE_NOT_FOUND;
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(opened.fd, chunk, sizeof chunk);
        if (got < 0) {
            // errno is converted before the file is closed, as closing may change it.
            error = win32_error_from_errno(errno);
            fs::close_file(opened.fd);
            return false;
        }
        if (got == 0) break;
        // Checked before the chunk is appended, so the buffer never outgrows the limit; a file of
        // exactly 64 MiB still passes.
        if (bytes.size() + static_cast<size_t>(got) > kMaxLibraryBytes) {
            error = ERROR_BAD_EXE_FORMAT;
            fs::close_file(opened.fd);
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    fs::close_file(opened.fd);
    return true;
}

// The caller must hold the table's lock. The search compares keys one by one, because the map is
// ordered by handle; a miss sets no error, since callers go on to load the module.
HMODULE add_reference(Table& t, const std::string& key) {
    for (auto& [handle, module] : t.modules) {
        if (module->key == key) {
            ++module->references;
            return handle;
        }
    }
    return nullptr;
}

HMODULE insert(Table& t, std::unique_ptr<Module> module) {
    HMODULE handle = reinterpret_cast<HMODULE>(module.get());
    t.modules.emplace(handle, std::move(module));
    return handle;
}

// Called with the lock held, and returns with it held whether the load succeeds or not. In between
// the lock is dropped, so nothing the caller looked up in the table beforehand may be relied on
// afterwards.
HMODULE load_file(Table& t, const std::string& requested, std::unique_lock<std::mutex>& held) {
    const std::string native = locate(requested);
    if (native.empty()) {
        t_load_error = requested + ": file not found";
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (HMODULE again = add_reference(t, native)) return again;

    // Reading and checking the file needs no lock; another thread may load
    // the same file meanwhile, so look again afterwards.
    held.unlock();
    std::vector<uint8_t> bytes;
    DWORD read_error = 0;
    std::string why;
    std::shared_ptr<const pe::ResourceTree> resources;
    if (read_whole_file(native, bytes, read_error)) {
        resources = resources_detail::read_resource_library(std::move(bytes), why);
        if (!resources) read_error = ERROR_BAD_EXE_FORMAT;
    } else if (read_error == ERROR_BAD_EXE_FORMAT) {
        why = "too large for a resource library";
    } else {
        why = "cannot be read";
    }
    held.lock();
    if (!resources) {
        t_load_error = file_part(requested) + ": " + why;
        SetLastError(read_error);
        return nullptr;
    }
    // When another thread has won the race, its module gains the reference and the tree parsed
    // here is discarded.
    if (HMODULE again = add_reference(t, native)) return again;
    auto module = std::make_unique<Module>();
    module->key = native;
    module->name = file_part(native);
    module->references = 1;
    module->resources = std::move(resources);
    return insert(t, std::move(module));
}

// The caller must hold the lock while it uses the result, since a FreeLibrary on another thread
// could destroy the module. The program's module is not in the table, so it is matched first; an
// unknown handle gives nullptr and leaves the last error to the caller.
Module* find_module(Table& t, HMODULE handle) {
    if (handle == nullptr || handle == program_handle()) return &program_module();
    const auto it = t.modules.find(handle);
    return it == t.modules.end() ? nullptr : it->second.get();
}

}  // namespace

namespace resources_detail {

std::shared_ptr<const pe::ResourceTree> read_resource_library(std::vector<uint8_t> bytes, std::string& error) {
    auto image = pe::PeImage::parse(std::move(bytes), error);
    if (!image) return nullptr;
    return pe::ResourceTree::parse(std::move(*image), error);
}

// The returned shared_ptr keeps the tree alive even if the module is freed while the caller still
// reads from it.
std::shared_ptr<const pe::ResourceTree> resources_of(HMODULE module) {
    if (module == nullptr || module == program_handle()) return program_resources();
    Table& t = table();
    std::lock_guard lock(t.lock);
    Module* m = find_module(t, module);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!m->resources) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return m->resources;
}

}  // namespace resources_detail

void set_resource_module(HMODULE module) { g_resource_module = module; }

HMODULE resource_module() {
    HMODULE m = g_resource_module;
    return m ? m : program_handle();
}

std::string last_load_error() { return t_load_error; }

void register_builtin_module(const char* dll_name, ProcsByName by_name, ProcsByOrdinal by_ordinal) {
    auto builtin = std::make_shared<Builtin>();
    for (auto& [name, proc] : by_name) builtin->by_name[name] = proc;
    for (auto& [ordinal, proc] : by_ordinal) builtin->by_ordinal[ordinal] = proc;
    Table& t = table();
    std::lock_guard lock(t.lock);
    // A module already loaded holds the earlier Builtin through its own shared_ptr. It keeps those
    // entries until its last reference goes, and loads made before then share it; the new entries
    // show in the first load after that.
    t.builtins[module_name_key(dll_name)] = std::move(builtin);
}

void unregister_builtin_module(const char* dll_name) {
    Table& t = table();
    std::lock_guard lock(t.lock);
    t.builtins.erase(module_name_key(dll_name));
}

}  // namespace kestrova

using namespace kestrova;

HMODULE LoadLibraryExA(LPCSTR file_name, HANDLE, DWORD) {
    // Cleared first, so that a successful load leaves no reason from an earlier failure.
    t_load_error.clear();
    if (file_name == nullptr || *file_name == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Table& t = table();
    std::unique_lock lock(t.lock);
    // The key drops the folder, so a registered name wins over a file even when a full path is
    // given: with TRACE registered, "c:\x\trace.dll" loads the builtin.
    const std::string key = module_name_key(file_name);
    const auto builtin = t.builtins.find(key);
    if (builtin != t.builtins.end()) {
        // The prefix keeps builtin keys apart from file keys, which are absolute paths.
        const std::string module_key = "builtin:" + key;
        if (HMODULE again = add_reference(t, module_key)) return again;
        auto module = std::make_unique<Module>();
        module->key = module_key;
        module->name = file_part(file_name);
        module->references = 1;
        module->builtin = builtin->second;
        return insert(t, std::move(module));
    }
    return load_file(t, file_name, lock);
}

HMODULE LoadLibraryA(LPCSTR file_name) { return LoadLibraryExA(file_name, nullptr, 0); }

BOOL FreeLibrary(HMODULE module) {
    // The program's handle succeeds without touching its count. NULL is not taken as the program
    // here, unlike in find_module, and fails as an invalid handle.
    if (module == program_handle()) return TRUE;
    Table& t = table();
    std::lock_guard lock(t.lock);
    const auto it = t.modules.find(module);
    if (it == t.modules.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Two loads of one module need two frees; the second brings the count to 0 and destroys the
    // module, after which its handle is unknown.
    if (--it->second->references == 0) t.modules.erase(it);
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR module_name) {
    if (module_name == nullptr) return program_handle();
    const std::string key = module_name_key(module_name);
    Table& t = table();
    std::lock_guard lock(t.lock);
    for (auto& [handle, module] : t.modules) {
        // Only ".dll" is optional in the comparison, so a library loaded as "ANG40.LAN" is found
        // by its name with the extension, in either case of letters.
        if (module_name_key(module->name) == key) return handle;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
    Table& t = table();
    std::lock_guard lock(t.lock);
    Module* m = find_module(t, module);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // NULL would pass IS_INTRESOURCE as ordinal 0, so it is ruled out first. MAKEINTRESOURCE(5) is
    // the address 5, whose upper bits are zero, and is looked up as ordinal 5 instead of being
    // read as text.
    if (m->builtin && proc_name != nullptr) {
        if (IS_INTRESOURCE(proc_name)) {
            const auto it = m->builtin->by_ordinal.find(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(proc_name)));
            if (it != m->builtin->by_ordinal.end()) return it->second;
        } else {
            const auto it = m->builtin->by_name.find(proc_name);
            if (it != m->builtin->by_name.end()) return it->second;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
