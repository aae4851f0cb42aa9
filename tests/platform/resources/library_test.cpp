/*
 * Checks how module handles are found, counted and released, for modules registered in code,
 * resource files on disk and the program itself. The built-in module tests are given a fresh
 * registration before each body and load and free by hand, because the load count is what they
 * examine. The file tests mostly leave the freeing to the scoped holder. Where an error code is
 * checked, the last error is set to 0 first, so that a code left by an earlier call cannot satisfy
 * the check.
 */
#include "platform/resources/library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/last_error.h"
#include "tests/platform/resources/fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::fixture_path;
using kestrova::test::Library;

// Tests compare the addresses of these two and never call them. Their different results also keep
// a linker that folds identical functions from giving both one address.
intptr_t answer_one() { return 1; }
intptr_t answer_two() { return 2; }

class BuiltinModule : public ::testing::Test {
protected:
    void SetUp() override {
        // Ordinal 1 is the function also exported by name, ordinal 7 has no name, and ordinal 2
        // stays unused for the failing lookup.
        kestrova::register_builtin_module("Trace.dll", {{"TraceOpen", &answer_one}}, {{1, &answer_one}, {7, &answer_two}});
    }
    // Registered with an extension and removed without one, as both spellings name the same
    // module.
    void TearDown() override { kestrova::unregister_builtin_module("trace"); }
};

TEST_F(BuiltinModule, DllNamesIgnoreCaseAndExtension) {
    for (const char* name : {"Trace.dll", "TRACE.DLL", "trace", "C:\\Windows\\System\\trace.dll"}) {
        SCOPED_TRACE(name);
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr);
        // Asking for the handle adds no load, so the single free below balances the single load.
        EXPECT_EQ(GetModuleHandleA("tRaCe.Dll"), module);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST_F(BuiltinModule, ProceduresByNameAndByOrdinal) {
    HMODULE module = LoadLibraryA("trace.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "TraceOpen"), &answer_one);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(7)), &answer_two);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), &answer_one);
    // Export names are exact, as Windows compares them.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "traceopen"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), nullptr);
    FreeLibrary(module);
}

TEST_F(BuiltinModule, LoadsAreCountedUntilTheLastFree) {
    HMODULE first = LoadLibraryA("trace.dll");
    HMODULE second = LoadLibraryA("TRACE");
    ASSERT_EQ(first, second);
    // Two loads make the count 2. The first free leaves 1 and the name is still found; the second
    // leaves 0 and the name is gone, so a third free fails.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleA("trace"), first);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetModuleHandleA("trace"), nullptr);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(BuiltinModule, UnregisteredNameNoLongerLoadsButLoadedHandleKeepsWorking) {
    HMODULE module = LoadLibraryA("trace.dll");
    ASSERT_NE(module, nullptr);
    kestrova::unregister_builtin_module("TRACE.DLL");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("trace.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // Removing the registration only stops new loads; a handle already held keeps its exports
    // until it is freed.
    EXPECT_EQ(GetProcAddress(module, "TraceOpen"), &answer_one);
    FreeLibrary(module);
}

TEST(ResourceLibrary, IsDataOnlyAndExportsNothing) {
    Library library(fixture_path("fixture.dll"));
    ASSERT_NE(library.get(), nullptr) << kestrova::last_load_error();
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(library.get(), "DllMain"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(library.get(), MAKEINTRESOURCEA(1)), nullptr);
}

TEST(ResourceLibrary, SameFileTwiceIsOneModule) {
    Library a(fixture_path("fixture.dll"));
    Library b(fixture_path("fixture.dll"));
    ASSERT_NE(a.get(), nullptr);
    EXPECT_EQ(a.get(), b.get());
    // The bare name finds a module that was loaded by its full path.
    EXPECT_EQ(GetModuleHandleA("FIXTURE.DLL"), a.get());
}

TEST(ResourceLibrary, FileNameIsFoundWhateverItsCase) {
    // Declared before the library, so the library is released first, while the folder object still
    // exists.
    kestrova::test::TempFolder folder;
    std::filesystem::copy_file(fixture_path("fixture.dll"), folder.path() / "ANG40.LAN");
    Library library(folder.str() + "ang40.lan");
    EXPECT_NE(library.get(), nullptr) << kestrova::last_load_error();
}

// A bare name is looked for in the program folder (here the test's, which
// holds the fixtures); without an extension it gets ".dll".
TEST(ResourceLibrary, BareNameIsFoundInTheProgramFolder) {
    Library by_name("FIXTURE");
    ASSERT_NE(by_name.get(), nullptr) << kestrova::last_load_error();
    Library by_path(fixture_path("fixture.dll"));
    EXPECT_EQ(by_name.get(), by_path.get());
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("fixture."), nullptr);  // a trailing dot means no extension at all
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(ResourceLibrary, MissingFileIsModuleNotFound) {
    kestrova::test::TempFolder folder;
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA((folder.str() + "NONE40.LAN").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(kestrova::last_load_error().find("NONE40.LAN"), std::string::npos);
}

TEST(ProgramModule, NullNamesTheProgramWhichIsNeverFreed) {
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    // Freeing the program's handle reports success but changes nothing, as the next check shows.
    EXPECT_TRUE(FreeLibrary(self));
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    EXPECT_EQ(kestrova::resource_module(), self);
}

TEST(ProgramModule, ResourceModuleFollowsTheLanguageLibrary) {
    Library library(fixture_path("fixture.dll"));
    kestrova::set_resource_module(library.get());
    EXPECT_EQ(kestrova::resource_module(), library.get());
    // Reset before the library goes out of scope, or the resource module would remain a freed
    // handle. Null selects the program again.
    kestrova::set_resource_module(nullptr);
    EXPECT_EQ(kestrova::resource_module(), GetModuleHandleA(nullptr));
}

}  // namespace
