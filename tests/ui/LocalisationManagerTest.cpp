/*
 * Tests loading of language dictionaries, key lookup and the two label components that follow
 * language changes. LoadDicionary reads a resource, replaces the static dictionary and then runs
 * the onLanguageChange handlers; T upper-cases a key by the rules of the device culture and looks
 * it up. A failed load changes nothing and runs no handler. The fixture writes two small
 * dictionaries and pins the device culture, and a final test checks the packaged dictionaries
 * themselves.
 */
#include "ui/LocalisationManager.h"

#include <cstdlib>
#include <set>

#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextCase.h"
#include "support/ToolkitRig.h"
#include "ui/LocalisationDictionary.h"
#include "ui/LocalisationSimpleUI.h"
#include "ui/LocalisationTextTag.h"
#include "ui/UITranslate.h"

using Vantor::Localisation::LocalisationDictionary;
using Vantor::Localisation::LocalisationManager;
using Vantor::Localisation::LocalisationSimpleUI;
using Vantor::Localisation::LocalisationTextTag;
using Vantor::Localisation::UITranslate;

namespace {

// Sets the device culture for one test and puts the old one back.
class DeviceCulture {
public:
    // The environment belongs to the whole process, so the change is also seen outside this test
    // until the destructor runs. A variable that was set but empty is remembered like an unset
    // one.
    explicit DeviceCulture(const char* locale) {
        if (const char* old = std::getenv("LC_ALL"))
            m_Old = old;
        ::setenv("LC_ALL", locale, 1);
    }
    // An empty m_Old means there was nothing to restore, so the variable is removed instead of
    // being set to an empty string.
    ~DeviceCulture() {
        if (m_Old.empty())
            ::unsetenv("LC_ALL");
        else
            ::setenv("LC_ALL", m_Old.c_str(), 1);
    }

private:
    std::string m_Old;
};

class Localisation : public TestSupport::RigTest<TestSupport::ToolkitRig> {
protected:
    Localisation() {
        // The key Mixed is deliberately not upper case, so that a lookup which upper-cases its
        // argument cannot reach it.
        WriteResource("loc/en-GB.json", R"({"HELLO": "Hello", "BYE": "Goodbye", "Mixed": "x"})");
        WriteResource("loc/el-GR.json", R"({"HELLO": "Γεια σας", "ΚΑΛΗΜΕΡΑ": "Καλημέρα"})");
    }

    Engine::UI::Text& Label(const std::string& name, const std::string& text) {
        auto& object = Create(name);
        auto* label = object.AddComponent<Engine::UI::Text>();
        label->SetText(text);
        return *label;
    }

    // Upper-casing depends on the culture, so it is fixed here to keep results the same on every
    // machine.
    DeviceCulture culture{"en_GB.UTF-8"};
};

TEST_F(Localisation, LoadsADictionaryAndLooksKeysUpInUpperCase) {
    // Prefix and culture are joined to loc/en-GB, which finds the file loc/en-GB.json.
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "en-GB"));
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "en-GB");
    EXPECT_TRUE(log->Contains("<color=green>LoadDicionary en-GB</color>"));

    struct Case {
        const char* key;
        const char* text;
    };
    // A key that is not found comes back upper-cased with _NO_KEY_ appended, so an empty key gives
    // the suffix alone. Mixed becomes MIXED and misses even when spelled exactly as stored. The
    // invalid byte FF is replaced by U+FFFD, which is EF BF BD in UTF-8.
    for (const Case& c : {Case{"HELLO", "Hello"}, Case{"hello", "Hello"}, Case{"HeLLo", "Hello"},
                          Case{"missing", "MISSING_NO_KEY_"}, Case{"Mixed", "MIXED_NO_KEY_"},
                          Case{"mixed", "MIXED_NO_KEY_"}, Case{"", "_NO_KEY_"},
                          Case{"bad\xFF", "BAD\xEF\xBF\xBD_NO_KEY_"}})
        EXPECT_EQ(LocalisationManager::T(c.key), c.text) << c.key;
    // Missing keys show up in the returned text and are not logged as warnings.
    EXPECT_EQ(log->Count(Engine::LogLevel::Warning), 0u);
}

TEST_F(Localisation, UpperCasesKeysWithTheDeviceCultureRules) {
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "el-GR"));
    {
        // Lives only to the end of this block, after which the fixture's en_GB rules apply again.
        DeviceCulture greek("el_GR.UTF-8");
        // Greek upper case drops the accent, so the accented lower-case key matches.
        EXPECT_EQ(LocalisationManager::T("καλημέρα"), "Καλημέρα");
        EXPECT_EQ(LocalisationManager::T("σύνδεση"), "ΣΥΝΔΕΣΗ_NO_KEY_");
    }
    // The sharp s becomes SS, so an upper-cased key can be longer than the one passed in.
    EXPECT_EQ(LocalisationManager::T("straße"), "STRASSE_NO_KEY_");
    EXPECT_EQ(LocalisationManager::T("hello"), "Γεια σας");
}

TEST_F(Localisation, SwitchingLanguagesReplacesTheWholeDictionary) {
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "en-GB"));
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "el-GR"));
    EXPECT_EQ(LocalisationManager::T("HELLO"), "Γεια σας");
    // BYE exists only in the English file; there is no fallback to the language loaded before.
    EXPECT_EQ(LocalisationManager::T("BYE"), "BYE_NO_KEY_");
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "el-GR");
}

// A dictionary that cannot be loaded and part of the warning expected for it.
struct BadResource {
    const char* name;
    const char* culture;
    const char* file; // written under loc/ when set
    const char* content;
    const char* warning;
};

class LocalisationRefuses : public Localisation, public testing::WithParamInterface<BadResource> {};

TEST_P(LocalisationRefuses, AndKeepsThePreviousLanguage) {
    const BadResource& bad = GetParam();
    // Cases without a file name test a resource that is not there to be loaded.
    if (bad.file)
        WriteResource(std::string("loc/") + bad.file, bad.content);
    // A good language goes in first, so there is a state that the failed load could damage.
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "en-GB"));
    int changes = 0;
    // Added after the good load, so the count covers the refused one alone.
    LocalisationManager::onLanguageChange.Add([&changes] { ++changes; });

    EXPECT_FALSE(LocalisationManager::LoadDicionary("loc/", bad.culture));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "en-GB");
    EXPECT_EQ(LocalisationManager::T("bye"), "Goodbye");
    EXPECT_TRUE(log->Contains(bad.warning)) << bad.name;
}

// Faults found by the dictionary parser must reach the log with their own message. The last case
// uses a culture that climbs out of the resource folder, and it is refused like a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalisationRefuses,
    testing::Values(
        BadResource{"missing", "fr-FR", nullptr, "", "Can't load loc/fr-FR from resources."},
        BadResource{"not_an_object", "de-DE", "de-DE.json", "[\"HELLO\"]", "top level is an array"},
        BadResource{"duplicate_key", "de-DE", "de-DE.json", R"({"A": "1", "A": "2"})",
                    "\"A\" is given twice"},
        BadResource{"number_value", "de-DE", "de-DE.json", R"({"A": 1})", "\"A\" is a number"},
        BadResource{"truncated", "de-DE", "de-DE.json", R"({"A": "b)", "malformed JSON"},
        BadResource{"climbs_out", "../secret", nullptr, "", "from resources."}),
    [](const testing::TestParamInfo<BadResource>& param) { return param.param.name; });

TEST_F(Localisation, MissingResourceBeforeAnyLoadLeavesNoCulture) {
    EXPECT_FALSE(LocalisationManager::LoadDicionary("loc/", "xx-XX"));
    // The culture is optional, and before the first successful load it holds no value rather than
    // an empty string.
    EXPECT_FALSE(LocalisationManager::CurrectLanguageCulture.has_value());
    EXPECT_EQ(LocalisationManager::T("hello"), "HELLO_NO_KEY_");
}

TEST_F(Localisation, HandlersRunInRegistrationOrderOnEverySuccessfulLoad) {
    std::string order;
    LocalisationManager::onLanguageChange.Add([&order] { order += 'a'; });
    LocalisationManager::onLanguageChange.Add([&order] { order += 'b'; });
    LocalisationManager::LoadDicionary("loc/", "en-GB");
    // This load fails, so the handlers run for the first and third calls only: abab, not ababab.
    LocalisationManager::LoadDicionary("loc/", "nope");
    LocalisationManager::LoadDicionary("loc/", "el-GR");
    EXPECT_EQ(order, "abab");
}

TEST_F(Localisation, UITranslateUsesTheAuthoredTextAsKeyAndFollowsLanguageChanges) {
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "en-GB"));
    auto& label = Label("Title", "hello");
    // On an active object the translation happens while the component is being added, so no frame
    // is stepped before the check.
    label.GetGameObject().AddComponent<UITranslate>();
    EXPECT_EQ(label.GetText(), "Hello");

    auto& other = Label("Other", "BYE");
    auto* otherTranslate = other.GetGameObject().AddComponent<UITranslate>();
    EXPECT_EQ(otherTranslate->m_Tag, "BYE");

    // A text set by code stays until the next language change.
    label.SetText("set by code");
    // The key was stored when the component was added. If the label were read again now, "set by
    // code" would become the key and the lookup would fail.
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "el-GR"));
    EXPECT_EQ(label.GetText(), "Γεια σας");
    EXPECT_EQ(other.GetText(), "BYE_NO_KEY_");
}

TEST_F(Localisation, UITranslateOnAnEmptyLabelRemovesItselfAndNeverTranslates) {
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "en-GB"));
    auto& label = Label("Empty", "");
    // Removal takes effect in the next step, so it is observed through a handle and not through
    // the raw pointer.
    Engine::Ref<UITranslate> translate(label.GetGameObject().AddComponent<UITranslate>());
    runtime.Step();
    EXPECT_FALSE(translate);
    // The component must leave no handler behind, or the next language change would call into a
    // destroyed object.
    EXPECT_EQ(LocalisationManager::onLanguageChange.Count(), 0u);
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "el-GR"));
    EXPECT_EQ(label.GetText(), "");
}

TEST_F(Localisation, DestroyedLabelsAreLeftAlone) {
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "en-GB"));
    // An empty file is enough, because the tag takes its identifier from the file name.
    WriteResource("tags/hello.tag", "");
    auto* tag = runtime.GetAssets().Load<LocalisationTextTag>("tags/hello.tag");
    ASSERT_NE(tag, nullptr);

    auto& first = Label("First", "HELLO");
    first.GetGameObject().AddComponent<UITranslate>();
    auto& second = Label("Second", "");
    second.GetGameObject().AddComponent<LocalisationSimpleUI>()->textTag = tag;
    runtime.Step();
    EXPECT_EQ(second.GetText(), "Hello");
    // Each of the two components has registered one handler.
    EXPECT_EQ(LocalisationManager::onLanguageChange.Count(), 2u);

    runtime.Destroy(first.GetGameObject());
    runtime.Destroy(second.GetGameObject());
    runtime.Step();
    // Destroying the labels takes their handlers away, so the load below has nothing stale to
    // call.
    EXPECT_EQ(LocalisationManager::onLanguageChange.Count(), 0u);
    EXPECT_TRUE(LocalisationManager::LoadDicionary("loc/", "el-GR"));
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
}

TEST_F(Localisation, SimpleUITranslatesItsTagBeforeTheFirstFrameAndOnChanges) {
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "en-GB"));
    WriteResource("tags/Hello.tag", "");
    auto* tag = runtime.GetAssets().Load<LocalisationTextTag>("tags/Hello.tag");
    ASSERT_NE(tag, nullptr);
    // The file is named Hello, and the identifier is upper-cased to match the dictionary keys.
    EXPECT_EQ(tag->Id(), "HELLO");

    auto& label = Label("Label", "authored");
    auto* simple = label.GetGameObject().AddComponent<LocalisationSimpleUI>();
    simple->textTag = tag;
    // Unlike UITranslate, this component waits for the first step, which leaves time to assign
    // textTag after adding it.
    EXPECT_EQ(label.GetText(), "authored");
    runtime.Step();
    EXPECT_EQ(label.GetText(), "Hello");
    // The component found the label on its own object; the test never assigned it.
    EXPECT_EQ(simple->textUI.Get(), &label);
    ASSERT_TRUE(LocalisationManager::LoadDicionary("loc/", "el-GR"));
    EXPECT_EQ(label.GetText(), "Γεια σας");
}

TEST_F(Localisation, SimpleUIWithoutALabelWarnsAndChangesNothing) {
    auto& object = Create("Bare");
    object.AddComponent<LocalisationSimpleUI>();
    runtime.Step();
    // The spelling has to match the logged text letter for letter.
    EXPECT_TRUE(log->Contains("Text componennt is missing : Bare"));
}

// The packaged dictionaries: both readable, the same keys, every key upper
// case, the keys other parts ask for present, and no text left empty.
TEST(PackagedDictionaries, AreCompleteAndAgree) {
    std::set<std::string> keySets[2];
    const char* cultures[] = {"en-GB", "el-GR"};
    for (int i = 0; i < 2; ++i) {
        // Reads from the source tree and not from the fixture's resources, so the shipped files
        // are what is tested.
        auto text =
            Engine::ReadWholeFile(std::filesystem::path(BRINDLE_SOURCE_DIR) /
                                  "resources/localisation" / (std::string(cultures[i]) + ".json"));
        ASSERT_TRUE(text) << cultures[i];
        auto parsed = LocalisationDictionary::Parse(*text);
        // The message after the assertion is evaluated only on failure, when the variant does hold
        // an Error.
        ASSERT_TRUE(std::holds_alternative<LocalisationDictionary::Entries>(parsed))
            << std::get<LocalisationDictionary::Error>(parsed).message;
        for (const auto& [key, value] : std::get<LocalisationDictionary::Entries>(parsed)) {
            // T upper-cases what it is asked for, so an entry whose key is not upper case could
            // never be found.
            EXPECT_EQ(Engine::UI::TextCase::ToUpper(key, ""), key) << cultures[i];
            EXPECT_FALSE(value.empty()) << cultures[i] << " " << key;
            keySets[i].insert(key);
        }
    }
    // Comparing whole sets reports a key missing from either language.
    EXPECT_EQ(keySets[0], keySets[1]);
    for (const char* key : {"UNAUTHORIZED_MESSAGE", "WEBSERVICE_ERROR_MESSAGE", "OK", "CLOSE"})
        EXPECT_TRUE(keySets[0].contains(key)) << key;
}

} // namespace
