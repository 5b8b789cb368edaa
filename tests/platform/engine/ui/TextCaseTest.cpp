/*
 * Checks upper and lower casing of UTF-8 text under the rules of a culture, and how the device's
 * culture is derived from the locale environment. One table of cases is used twice: first a case
 * at a time, then in repeated rounds inside a runtime, where the case maps are held by a service
 * and reused.
 */
#include "platform/engine/ui/TextCase.h"

#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/CaseMaps.h"

using Engine::UI::TextCase;

namespace {

struct CaseMapping {
    const char* name;
    const char* culture;
    std::string input;
    std::string upper;
};

class TextCaseUpper : public testing::TestWithParam<CaseMapping> {};

TEST_P(TextCaseUpper, FollowsTheCultureRules) {
    const CaseMapping& c = GetParam();
    EXPECT_EQ(TextCase::ToUpper(c.input, c.culture), c.upper);
}

// The invalid UTF-8 case splits its literals because a hex escape swallows every hex digit after
// it: written in one piece, the letter b would become part of the escape.
const CaseMapping kUpperCases[] = {
    CaseMapping{"ascii", "en-GB", "login_button", "LOGIN_BUTTON"},
    // Greek typography drops the accents in capitals.
    CaseMapping{"greek_accents_dropped", "el-GR", "καλημέρα", "ΚΑΛΗΜΕΡΑ"},
    CaseMapping{"greek_final_sigma", "el-GR", "λόγος", "ΛΟΓΟΣ"},
    CaseMapping{"greek_mixed_case", "el-GR", "Ρυθμίσεις", "ΡΥΘΜΙΣΕΙΣ"},
    // Without the Greek rules the tonos stays on the capital.
    CaseMapping{"greek_in_root_rules", "en-GB", "μέρα", "ΜΈΡΑ"},
    CaseMapping{"sharp_s_expands", "de-DE", "straße", "STRASSE"},
    CaseMapping{"turkish_dotted_i", "tr-TR", "title", "T\xC4\xB0TLE"},
    CaseMapping{"english_i", "en-GB", "title", "TITLE"},
    CaseMapping{"invalid_utf8_replaced", "en-GB",
                "a\xFF"
                "b",
                "A\xEF\xBF\xBD"
                "B"},
    CaseMapping{"empty", "el-GR", "", ""}};

INSTANTIATE_TEST_SUITE_P(Cases, TextCaseUpper, testing::ValuesIn(kUpperCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Inside a runtime the maps are kept: each culture keeps its own rules
// however the cultures alternate, and a kept map maps again as a fresh one.
TEST(TextCase, ARuntimeKeepsOneMapPerCulture) {
    Engine::Runtime runtime;
    runtime.GetLog().ClearSinks();
    // The first round meets each culture for the first time, the second finds maps already made.
    // The table returns to en-GB between other cultures, so a map kept under the wrong culture
    // would give wrong capitals.
    for (int round = 0; round < 2; ++round)
        for (const CaseMapping& c : kUpperCases)
            EXPECT_EQ(TextCase::ToUpper(c.input, c.culture), c.upper) << c.name << round;
    // The test does not install this service itself; it expects to find it once text has been
    // cased inside the runtime.
    auto* maps = runtime.Services().Get<Engine::UI::CaseMaps>();
    ASSERT_NE(maps, nullptr);
    const UCaseMap* greek = maps->For("el-GR");
    EXPECT_NE(greek, nullptr);
    // The same pointer on a second request shows that the map was kept rather than opened again.
    EXPECT_EQ(maps->For("el-GR"), greek);
    EXPECT_NE(maps->For("en-GB"), greek);
}

TEST(TextCase, LowerCaseUsesFinalSigmaAtWordEnds) {
    // Both words end in a capital sigma, which becomes the final form, while the sigma that starts
    // the second word becomes the ordinary one.
    EXPECT_EQ(TextCase::ToLower("ΛΟΓΟΣ ΣΟΦΟΣ", "el-GR"), "λογος σοφος");
}

TEST(TextCase, DeviceCultureComesFromTheLocaleEnvironment) {
    // The value is copied because a later setenv may invalidate the pointer getenv returned. After
    // that the pointer serves just to tell whether the variable was set.
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    const std::pair<const char*, const char*> cases[] = {
        {"el_GR.UTF-8", "el-GR"}, {"en_GB", "en-GB"}, {"de_DE@euro", "de-DE"}};
    // The underscore becomes a hyphen, and an encoding after a dot or a modifier after an at sign
    // is dropped.
    for (const auto& [value, expected] : cases) {
        setenv("LC_ALL", value, 1);
        EXPECT_EQ(TextCase::DeviceCulture(), expected) << value;
    }
    // The environment belongs to the whole process, so later tests would see the last case's
    // value. A variable that was unset is removed again, since an empty one is not the same as
    // none.
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace
