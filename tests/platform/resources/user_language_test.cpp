#include "platform/resources/user_language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using kestrova::lang_id_from_locale;

TEST(UserLanguage, LocaleNamesGiveTheirLanguageIds) {
    struct Case {
        const char* locale;
        LANGID id;
    };
    const Case cases[] = {
        // Language and territory: that pair's id.
        {"fr_CA", 0x0C0C}, {"en_GB", 0x0809}, {"en_US", 0x0409}, {"pt_BR", 0x0416},
        {"pt_PT", 0x0816}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"de_AT", 0x0C07},
        {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"nn_NO", 0x0814},
        // Codeset and modifier around the name.
        {"fr_CA.UTF-8", 0x0C0C}, {"de_DE.ISO-8859-1@euro", 0x0407},
        {"sr_RS@latin", 0x081A}, {"sr_RS.UTF-8@latin", 0x081A}, {"sr_RS", 0x0C1A},
        // A language alone, or with a territory not in the table: the
        // primary id with the default sub-language.
        {"fr", 0x040C}, {"ja", 0x0411}, {"ru_RU", 0x0419}, {"pl_PL.UTF-8", 0x0415},
        {"en_XX", 0x0409}, {"de.UTF-8", 0x0407},
        // Nothing known: neutral.
        {"C", 0}, {"POSIX", 0}, {"C.UTF-8", 0}, {"", 0}, {"xx_YY", 0}, {"_FR", 0},
        {"EN_us", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(lang_id_from_locale(c.locale), c.id) << c.locale;
}

// Sets or clears the three locale variables for one test, restoring them after.
class LocaleVariables : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
            unsetenv(kNames[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }
    static void set(const char* name, const char* value) { setenv(name, value, 1); }
};

TEST_F(LocaleVariables, TheFirstSetAndNonEmptyVariableNamesTheLanguage) {
    EXPECT_EQ(GetUserDefaultLangID(), 0) << "no variable set";
    set("LANG", "en_GB.UTF-8");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0809);
    set("LC_MESSAGES", "fr_CA.UTF-8");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0C0C);
    set("LC_ALL", "");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0C0C) << "an empty LC_ALL is passed over";
    set("LC_ALL", "zh_TW");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0404);
    set("LC_ALL", "C");
    EXPECT_EQ(GetUserDefaultLangID(), 0) << "C wins over the others, as the C library has it";
}

}  // namespace
