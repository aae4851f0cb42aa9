/*
 * Checks when the stored IsFixOptions value locks the options, with UseSettings on and off.
 */
#include "reference/options_lock.h"

#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "tests/core/config/config_fixture.h"

namespace {

class OptionsLock : public kestrova::test::ConfigTest {
protected:
    void SetUp() override { g_Parametres.SectionPrefix = "Ver40\\"; }
};

TEST_F(OptionsLock, TheProfileLocksWithOrWithoutTheCourseSettings) {
    // Nothing is stored yet, so this covers the absent value; the next check covers an explicit 0.
    EXPECT_FALSE(IsOptionsLocked()) << "nothing asks for it";
    put_int("PRO", "IsFixOptions", 0);
    g_Parametres.UseSettings = 1;
    EXPECT_FALSE(IsOptionsLocked());
    put_int("PRO", "IsFixOptions", 1);
    EXPECT_TRUE(IsOptionsLocked()) << "through the course configuration";
    // The stored 1 stays in place, so only UseSettings differs from the check before.
    g_Parametres.UseSettings = 0;
    EXPECT_TRUE(IsOptionsLocked()) << "the profile alone";
    put_int("PRO", "IsFixOptions", 2);
    EXPECT_TRUE(IsOptionsLocked()) << "any value but 0 is true";
}

}  // namespace
