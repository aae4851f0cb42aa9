/*
 * Turns a POSIX locale name from the environment into a Windows language id. GetUserDefaultLangID
 * picks the variable that decides and passes its value to lang_id_from_locale, which takes the
 * name apart and searches two constant tables: first language and territory pairs, then the
 * language alone. The result is 0, the neutral language, when neither table knows the name.
 * Nothing is cached, so a change in the environment shows at the next call.
 */
#include "platform/resources/user_language.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/resources/resource.h"

namespace kestrova {
namespace {

// Maps a language code to the low ten bits of a language id. Several codes may share one value:
// nb, no and nn are all 0x14, and hr, sr and bs are all 0x1A, so a territory is needed to tell
// them apart.
struct PrimaryLanguage {
    // The comparison is exact, so codes must be in lower case here.
    std::string_view code;  // ISO 639-1 (or -2 where there is no short one)
    WORD primary;
};

// Primary language ids of the languages a locale names.
constexpr std::array kPrimaries{
    PrimaryLanguage{"ar", 0x01}, PrimaryLanguage{"bg", 0x02}, PrimaryLanguage{"ca", 0x03},
    PrimaryLanguage{"zh", 0x04}, PrimaryLanguage{"cs", 0x05}, PrimaryLanguage{"da", 0x06},
    PrimaryLanguage{"de", 0x07}, PrimaryLanguage{"el", 0x08}, PrimaryLanguage{"en", 0x09},
    PrimaryLanguage{"es", 0x0A}, PrimaryLanguage{"fi", 0x0B}, PrimaryLanguage{"fr", 0x0C},
    PrimaryLanguage{"he", 0x0D}, PrimaryLanguage{"hu", 0x0E}, PrimaryLanguage{"is", 0x0F},
    PrimaryLanguage{"it", 0x10}, PrimaryLanguage{"ja", 0x11}, PrimaryLanguage{"ko", 0x12},
    PrimaryLanguage{"nl", 0x13}, PrimaryLanguage{"nb", 0x14}, PrimaryLanguage{"no", 0x14},
    PrimaryLanguage{"nn", 0x14}, PrimaryLanguage{"pl", 0x15}, PrimaryLanguage{"pt", 0x16},
    PrimaryLanguage{"rm", 0x17}, PrimaryLanguage{"ro", 0x18}, PrimaryLanguage{"ru", 0x19},
    PrimaryLanguage{"hr", 0x1A}, PrimaryLanguage{"sr", 0x1A}, PrimaryLanguage{"bs", 0x1A},
    PrimaryLanguage{"sk", 0x1B}, PrimaryLanguage{"sq", 0x1C}, PrimaryLanguage{"sv", 0x1D},
    PrimaryLanguage{"th", 0x1E}, PrimaryLanguage{"tr", 0x1F}, PrimaryLanguage{"ur", 0x20},
    PrimaryLanguage{"id", 0x21}, PrimaryLanguage{"uk", 0x22}, PrimaryLanguage{"be", 0x23},
    PrimaryLanguage{"sl", 0x24}, PrimaryLanguage{"et", 0x25}, PrimaryLanguage{"lv", 0x26},
    PrimaryLanguage{"lt", 0x27}, PrimaryLanguage{"tg", 0x28}, PrimaryLanguage{"fa", 0x29},
    PrimaryLanguage{"vi", 0x2A}, PrimaryLanguage{"hy", 0x2B}, PrimaryLanguage{"az", 0x2C},
    PrimaryLanguage{"eu", 0x2D}, PrimaryLanguage{"mk", 0x2F}, PrimaryLanguage{"af", 0x36},
    PrimaryLanguage{"ka", 0x37}, PrimaryLanguage{"fo", 0x38}, PrimaryLanguage{"hi", 0x39},
    PrimaryLanguage{"mt", 0x3A}, PrimaryLanguage{"ga", 0x3C}, PrimaryLanguage{"ms", 0x3E},
    PrimaryLanguage{"kk", 0x3F}, PrimaryLanguage{"ky", 0x40}, PrimaryLanguage{"sw", 0x41},
    PrimaryLanguage{"uz", 0x43}, PrimaryLanguage{"tt", 0x44}, PrimaryLanguage{"bn", 0x45},
    PrimaryLanguage{"pa", 0x46}, PrimaryLanguage{"gu", 0x47}, PrimaryLanguage{"ta", 0x49},
    PrimaryLanguage{"te", 0x4A}, PrimaryLanguage{"kn", 0x4B}, PrimaryLanguage{"ml", 0x4C},
    PrimaryLanguage{"mr", 0x4E}, PrimaryLanguage{"mn", 0x50}, PrimaryLanguage{"cy", 0x52},
    PrimaryLanguage{"km", 0x53}, PrimaryLanguage{"gl", 0x56}, PrimaryLanguage{"am", 0x5E},
    PrimaryLanguage{"ne", 0x61},
};

// Maps a whole locale name to a finished id, for cases the language alone cannot settle: "es" by
// itself comes out as 0x040A, while es_ES is listed as 0x0C0A.
struct RegionalLanguage {
    // A modifier is stored with its "@", because the search compares against the territory name
    // and modifier joined as they stood in the locale.
    std::string_view name;  // language_TERRITORY, with "@modifier" where it matters
    // The sublanguage sits above the ten primary bits: 0x0C0C is 3 << 10 | 0x0C, sublanguage 3 of
    // French.
    LANGID id;
};

// Pairs whose id is not the language's default sub-language, and the pairs
// of the default one whose language alone would mean another territory.
constexpr std::array kRegional{
    RegionalLanguage{"ar_SA", 0x0401}, RegionalLanguage{"ar_IQ", 0x0801},
    RegionalLanguage{"ar_EG", 0x0C01}, RegionalLanguage{"ar_LY", 0x1001},
    RegionalLanguage{"ar_DZ", 0x1401}, RegionalLanguage{"ar_MA", 0x1801},
    RegionalLanguage{"ar_TN", 0x1C01}, RegionalLanguage{"ar_OM", 0x2001},
    RegionalLanguage{"ar_YE", 0x2401}, RegionalLanguage{"ar_SY", 0x2801},
    RegionalLanguage{"ar_JO", 0x2C01}, RegionalLanguage{"ar_LB", 0x3001},
    RegionalLanguage{"ar_KW", 0x3401}, RegionalLanguage{"ar_AE", 0x3801},
    RegionalLanguage{"ar_BH", 0x3C01}, RegionalLanguage{"ar_QA", 0x4001},
    RegionalLanguage{"zh_TW", 0x0404}, RegionalLanguage{"zh_CN", 0x0804},
    RegionalLanguage{"zh_HK", 0x0C04}, RegionalLanguage{"zh_SG", 0x1004},
    RegionalLanguage{"zh_MO", 0x1404},
    RegionalLanguage{"de_DE", 0x0407}, RegionalLanguage{"de_CH", 0x0807},
    RegionalLanguage{"de_AT", 0x0C07}, RegionalLanguage{"de_LU", 0x1007},
    RegionalLanguage{"de_LI", 0x1407},
    RegionalLanguage{"en_US", 0x0409}, RegionalLanguage{"en_GB", 0x0809},
    RegionalLanguage{"en_AU", 0x0C09}, RegionalLanguage{"en_CA", 0x1009},
    RegionalLanguage{"en_NZ", 0x1409}, RegionalLanguage{"en_IE", 0x1809},
    RegionalLanguage{"en_ZA", 0x1C09}, RegionalLanguage{"en_JM", 0x2009},
    RegionalLanguage{"en_BZ", 0x2809}, RegionalLanguage{"en_TT", 0x2C09},
    RegionalLanguage{"en_ZW", 0x3009}, RegionalLanguage{"en_PH", 0x3409},
    RegionalLanguage{"en_IN", 0x4009}, RegionalLanguage{"en_MY", 0x4409},
    RegionalLanguage{"en_SG", 0x4809},
    RegionalLanguage{"es_ES", 0x0C0A}, RegionalLanguage{"es_MX", 0x080A},
    RegionalLanguage{"es_GT", 0x100A}, RegionalLanguage{"es_CR", 0x140A},
    RegionalLanguage{"es_PA", 0x180A}, RegionalLanguage{"es_DO", 0x1C0A},
    RegionalLanguage{"es_VE", 0x200A}, RegionalLanguage{"es_CO", 0x240A},
    RegionalLanguage{"es_PE", 0x280A}, RegionalLanguage{"es_AR", 0x2C0A},
    RegionalLanguage{"es_EC", 0x300A}, RegionalLanguage{"es_CL", 0x340A},
    RegionalLanguage{"es_UY", 0x380A}, RegionalLanguage{"es_PY", 0x3C0A},
    RegionalLanguage{"es_BO", 0x400A}, RegionalLanguage{"es_SV", 0x440A},
    RegionalLanguage{"es_HN", 0x480A}, RegionalLanguage{"es_NI", 0x4C0A},
    RegionalLanguage{"es_PR", 0x500A}, RegionalLanguage{"es_US", 0x540A},
    RegionalLanguage{"fi_FI", 0x040B},
    RegionalLanguage{"fr_FR", 0x040C}, RegionalLanguage{"fr_BE", 0x080C},
    RegionalLanguage{"fr_CA", 0x0C0C}, RegionalLanguage{"fr_CH", 0x100C},
    RegionalLanguage{"fr_LU", 0x140C}, RegionalLanguage{"fr_MC", 0x180C},
    RegionalLanguage{"it_IT", 0x0410}, RegionalLanguage{"it_CH", 0x0810},
    RegionalLanguage{"ko_KR", 0x0412},
    RegionalLanguage{"nl_NL", 0x0413}, RegionalLanguage{"nl_BE", 0x0813},
    RegionalLanguage{"nb_NO", 0x0414}, RegionalLanguage{"no_NO", 0x0414},
    RegionalLanguage{"nn_NO", 0x0814},
    RegionalLanguage{"pt_BR", 0x0416}, RegionalLanguage{"pt_PT", 0x0816},
    RegionalLanguage{"ro_MD", 0x0818}, RegionalLanguage{"ru_MD", 0x0819},
    RegionalLanguage{"hr_HR", 0x041A}, RegionalLanguage{"hr_BA", 0x101A},
    RegionalLanguage{"sr_RS@latin", 0x081A}, RegionalLanguage{"sr_RS", 0x0C1A},
    RegionalLanguage{"sr_ME", 0x0C1A}, RegionalLanguage{"bs_BA", 0x141A},
    RegionalLanguage{"sv_SE", 0x041D}, RegionalLanguage{"sv_FI", 0x081D},
    RegionalLanguage{"ur_PK", 0x0420}, RegionalLanguage{"ur_IN", 0x0820},
    RegionalLanguage{"lt_LT", 0x0427},
    RegionalLanguage{"az_AZ", 0x042C},
    RegionalLanguage{"ms_MY", 0x043E}, RegionalLanguage{"ms_BN", 0x083E},
    RegionalLanguage{"uz_UZ", 0x0443}, RegionalLanguage{"uz_UZ@cyrillic", 0x0843},
    RegionalLanguage{"bn_IN", 0x0445}, RegionalLanguage{"bn_BD", 0x0845},
    RegionalLanguage{"ga_IE", 0x083C},
    RegionalLanguage{"mn_MN", 0x0450},
    RegionalLanguage{"ne_NP", 0x0461},
    RegionalLanguage{"tg_TJ", 0x0428},
};

}  // namespace

// For "sr_RS.UTF-8@latin" the modifier is "@latin", the name "sr_RS" and the language "sr"; the
// first search finds "sr_RS@latin" and returns 0x081A. The views all point into the caller's text,
// which only has to last for the call.
LANGID lang_id_from_locale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const auto modifier_at = locale.find('@');
    // The modifier is split off first, since it follows the codeset and would be lost when the
    // text after the dot is cut.
    const std::string_view modifier =
        modifier_at == std::string_view::npos ? std::string_view{} : locale.substr(modifier_at);
    // When a separator is absent, find gives npos, and substr then takes everything to the end.
    // The same holds for the dot and the underscore below, so the optional parts need no branches.
    const std::string_view head = locale.substr(0, modifier_at);
    const std::string_view name = head.substr(0, head.find('.'));
    const auto underscore = name.find('_');
    const std::string_view language = name.substr(0, underscore);
    // The codeset is already gone, so "C.UTF-8" stops here as well as plain "C". An empty language
    // covers values such as ".UTF-8" or "_US".
    if (language.empty() || language == "C" || language == "POSIX") return 0;

    // A locale without a territory, such as "de", cannot equal any pair and goes straight to the
    // language table.
    if (underscore != std::string_view::npos) {
        // The full name has to be tried before the bare one: "sr_RS@latin" would otherwise be
        // taken for plain sr_RS and get 0x0C1A instead of 0x081A.
        const std::string with_modifier = std::string(name) + std::string(modifier);
        for (const auto& r : kRegional)
            if (r.name == with_modifier) return r.id;
        // A modifier the table does not list is ignored here: "de_DE@euro" still gives 0x0407.
        // Without a modifier this pass repeats the first and finds nothing new.
        for (const auto& r : kRegional)
            if (r.name == name) return r.id;
    }
    // A territory that is not listed falls back to its language with the default sublanguage:
    // "fr_SN" gives 1 << 10 | 0x0C = 0x040C, the same id as fr_FR.
    for (const auto& p : kPrimaries)
        if (p.code == language) return MAKELANGID(p.primary, SUBLANG_DEFAULT);
    return 0;
}

}  // namespace kestrova

LANGID GetUserDefaultLangID() {
    // The order is the POSIX precedence for message language: LC_ALL overrides LC_MESSAGES, which
    // overrides LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, but the first one with a value decides even if its
        // locale is unknown: LC_ALL=C with LANG=de_DE gives 0, not German.
        if (value != nullptr && *value != '\0') return kestrova::lang_id_from_locale(value);
    }
    return 0;
}
