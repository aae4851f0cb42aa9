/*
 * Pins the byte order of the colour and word macros and the HRESULT mapping of Win32 error codes.
 */
#include "platform/base/win_types.h"

#include <gtest/gtest.h>

TEST(WinTypes, ColourAndWordMacrosPackAsWindowsDoes) {
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(GetRValue(0x00563412u), 0x12);
    EXPECT_EQ(GetGValue(0x00563412u), 0x34);
    EXPECT_EQ(GetBValue(0x00563412u), 0x56);
    EXPECT_EQ(MAKELONG(0x1234, 0xABCD), static_cast<LONG>(0xABCD1234u));
    EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
    EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
    // The error code is 32, hence 0x20 below the failure bit and facility 7.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), static_cast<HRESULT>(0x80070020u));
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
}
