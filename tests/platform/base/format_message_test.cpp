// System message texts: our own for the codes the file and storage layers
// give (also as HRESULTs), the C library's for other errno-born codes,
// none for the rest; buffers too small refused, allocated ones freed.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/format_message.h"
#include "platform/base/last_error.h"

namespace {

std::string system_message(DWORD code) {
    char buffer[1024] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   0x0800 /* neutral, system default */, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(n, std::string(buffer).size());
    return buffer;
}

TEST(FormatMessage, TextsOfTheCodesTheLayersGive) {
    EXPECT_EQ(system_message(ERROR_FILE_NOT_FOUND), "The file cannot be found.\r\n");
    EXPECT_EQ(system_message(ERROR_SHARING_VIOLATION), "The file is in use by another program.\r\n");
    EXPECT_EQ(system_message(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), "Access is refused.\r\n");
    EXPECT_EQ(system_message(0x80030109u), "The compound file is damaged.\r\n");
    // Every code an errno value turns into has a text.
    for (int e = 1; e < 134; ++e) {
        const DWORD code = kestrova::win32_error_from_errno(e);
        EXPECT_FALSE(system_message(code).empty()) << "errno " << e << " code " << code;
    }
}

TEST(FormatMessage, UnknownCodesAndShortBuffersGiveNothing) {
    char buffer[8] = "xxxxxxx";
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 54321, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80039999u, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, sizeof buffer, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(buffer, "xxxxxxx");  // untouched
}

TEST(FormatMessage, AnAllocatedTextIsFreedWithLocalFree) {
    LPSTR text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DISK_FULL, 0,
                                   reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, n), "There is not enough room on the disk.\r\n");
    EXPECT_EQ(LocalFree(text), nullptr);
}

}  // namespace
