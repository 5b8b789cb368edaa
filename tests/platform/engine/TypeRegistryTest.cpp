/*
 * Checks how a registry resolves names to component types and to static field tables. The tests
 * fill a fresh registry by hand, then look entries up by full name, with dots or double colons as
 * separators, or by the last segment alone. A short name works only while one entry ends in it; an
 * ambiguous or unknown name gives null.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Component.h"
#include "platform/engine/TypeRegistry.h"

using ::testing::HasSubstr;

namespace EngineTests {
namespace {

class Panel final : public Engine::Component {};
class OtherPanel final : public Engine::Component {};
class Gauge final : public Engine::Component {};

TEST(TypeRegistry, FindsTypesByQualifiedOrUniqueShortName) {
    Engine::TypeRegistry types;
    types.RegisterComponent<Panel>("Brindle.Framework.Panel");
    types.RegisterComponent<OtherPanel>("Vantor.Framework.Panel");
    types.RegisterComponent<Gauge>("Sarnic::UI::Gauge");
    // The name differs from the one above only in its separators, so both are one entry: the count
    // at the end stays 3 and "Gauge" stays unique.
    types.RegisterComponent<Gauge>("Sarnic.UI.Gauge"); // again: harmless

    struct Case {
        const char* name;
        const std::type_info* type; // null: not found
        const char* error;
    };
    const Case cases[] = {
        {"Brindle.Framework.Panel", &typeid(Panel), ""},
        {"Brindle::Framework::Panel", &typeid(Panel), ""},
        {"Vantor.Framework.Panel", &typeid(OtherPanel), ""},
        {"Gauge", &typeid(Gauge), ""},
        {"Sarnic.UI.Gauge", &typeid(Gauge), ""},
        {"Panel", nullptr, "ambiguous component type 'Panel'"},
        {"Missing", nullptr, "unknown component type 'Missing'"},
        {"", nullptr, "unknown component type ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto* found = types.FindComponent(c.name, &error);
        // Create has to fail for the same names as FindComponent, so a name that resolves to
        // nothing never yields an object.
        if (!c.type) {
            EXPECT_EQ(found, nullptr);
            EXPECT_THAT(error, HasSubstr(c.error));
            EXPECT_EQ(types.Create(c.name), nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->type, std::type_index(*c.type));
        auto made = types.Create(c.name);
        ASSERT_NE(made, nullptr);
        // Dereferencing inside typeid gives the dynamic type, so a factory that built another
        // component class would be caught here.
        EXPECT_EQ(std::type_index(typeid(*made)), std::type_index(*c.type));
    }
    EXPECT_EQ(types.ComponentTypes().size(), 3u);
    EXPECT_EQ(types.NameOf(typeid(Gauge)), "Sarnic.UI.Gauge");
}

TEST(TypeRegistry, KeepsStaticFieldTablesByClassName) {
    Engine::TypeRegistry types;
    int coupon = 4;
    types.RegisterStatics("Brindle.Framework.SavedData", [&coupon](Engine::FieldVisitor& v) {
        Engine::Field(v, "Coupon", coupon);
    });
    EXPECT_NE(types.FindStatics("SavedData"), nullptr);
    EXPECT_NE(types.FindStatics("Brindle::Framework::SavedData"), nullptr);
    // A short name has to match a whole last segment; the beginning of "SavedData" is not enough.
    EXPECT_EQ(types.FindStatics("Saved"), nullptr);
    types.RegisterStatics("Other.SavedData", [](Engine::FieldVisitor&) {});
    EXPECT_EQ(types.FindStatics("SavedData"), nullptr); // no longer unique
    EXPECT_EQ(types.StaticClasses().size(), 2u);
}

} // namespace
} // namespace EngineTests
