/*
 * Sends one component holding every supported kind of field through scene text, through
 * Instantiate and through the bare reader and writer. A single VisitFields list serves both
 * directions: the visitor passed in decides whether the named fields are filled or written out.
 * The loading tests share one scene text, whose references point inside and outside the copied
 * tree, so they can tell remapped references from kept ones. The last three tests call the writer
 * and reader without a scene, to fix the JSON shapes, the enumeration rules and the error paths.
 */
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneFieldReader.h"
#include "platform/engine/SceneFieldWriter.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace EngineTests {

// The gap between 0 and 5 leaves numbers such as 3 that fit the type but have no name, which the
// writer and reader tests rely on.
enum class Shade { Light, Dark = 5 };

} // namespace EngineTests

// Maps names to numbers by hand, so it has to be kept in step with Shade. As a specialisation it
// must be declared before the first Field call that uses the enumeration.
template <> struct Engine::EnumInfo<EngineTests::Shade> {
    static constexpr EnumEntry entries[] = {{"Light", 0}, {"Dark", 5}};
};

namespace EngineTests {
namespace {

struct Line {
    std::string m_Label;
    int m_Count{0};
    Engine::Ref<Engine::GameObject> m_Target;
    // The strings are the keys in the scene text; changing one makes existing scenes lose that
    // value, even if the member keeps its name.
    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "m_Label", m_Label);
        Engine::Field(v, "m_Count", m_Count);
        Engine::Field(v, "m_Target", m_Target);
    }
    friend bool operator==(const Line&, const Line&) = default;
};

// One field of every kind the field list carries.
class Everything final : public Engine::Component {
public:
    bool m_Flag{false};
    std::int32_t m_Int{0};
    std::int64_t m_Long{0};
    float m_Float{0.0f};
    double m_Double{0.0};
    std::string m_Text;
    glm::vec2 m_Vec2{0.0f};
    glm::vec3 m_Vec3{0.0f};
    glm::vec4 m_Colour{0.0f};
    // The glm constructor takes w first, so this is the identity rotation.
    glm::quat m_Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Shade m_Shade{Shade::Light};
    Line m_Line;
    std::vector<Line> m_Lines;
    std::map<std::string, int> m_Table;
    std::optional<float> m_Maybe;
    // Starts with a value, so the null in the scene has to clear it; a reader that merely skipped
    // null would leave 3.
    std::optional<float> m_Absent{3.0f};
    std::vector<Engine::Ref<Everything>> m_Others;

    // A member missing from this list is neither loaded nor copied, so a new field needs a line
    // here as well as a declaration.
    void VisitFields(Engine::FieldVisitor& v) override {
        Engine::Field(v, "m_Flag", m_Flag);
        Engine::Field(v, "m_Int", m_Int);
        Engine::Field(v, "m_Long", m_Long);
        Engine::Field(v, "m_Float", m_Float);
        Engine::Field(v, "m_Double", m_Double);
        Engine::Field(v, "m_Text", m_Text);
        Engine::Field(v, "m_Vec2", m_Vec2);
        Engine::Field(v, "m_Vec3", m_Vec3);
        Engine::Field(v, "m_Colour", m_Colour);
        Engine::Field(v, "m_Rotation", m_Rotation);
        Engine::Field(v, "m_Shade", m_Shade);
        Engine::Field(v, "m_Line", m_Line);
        Engine::Field(v, "m_Lines", m_Lines);
        Engine::Field(v, "m_Table", m_Table);
        Engine::Field(v, "m_Maybe", m_Maybe);
        Engine::Field(v, "m_Absent", m_Absent);
        Engine::Field(v, "m_Others", m_Others);
    }
};

class Fields : public EngineFixture {
protected:
    // The scene text names the component by this string, so it must be registered before any test
    // loads the scene.
    Fields() { runtime.Types().RegisterComponent<Everything>("EngineTests.Everything"); }
};

// Chosen for values that are easily damaged: 9007199254740993 is 2^53 + 1, which a double cannot
// hold, so m_Long fails if it ever passes through one. Rotations are listed x, y, z, w. The
// entries of m_Lines leave out keys, which keep their defaults. "Outside" is a second root, so
// that a reference can point out of the tree that gets copied.
constexpr const char* EverythingScene = R"({"objects": [
  {"name": "Outside"},
  {"name": "Root", "components": [{"type": "EngineTests.Everything", "fields": {
    "m_Flag": true, "m_Int": -7, "m_Long": 9007199254740993, "m_Float": 0.25,
    "m_Double": 1e-300, "m_Text": "caf\u00e9 \"q\" \\", "m_Vec2": [1, 2], "m_Vec3": [3, 4, 5],
    "m_Colour": [1, 0.5, 0, 1], "m_Rotation": [0, 0, 0.6, 0.8], "m_Shade": "Dark",
    "m_Line": {"m_Label": "top", "m_Count": 2, "m_Target": "/Root/Child"},
    "m_Lines": [{"m_Label": "a"}, {"m_Count": 9, "m_Target": "/Outside"}],
    "m_Table": {"z": 1, "a": 2}, "m_Maybe": 1.5, "m_Absent": null,
    "m_Others": ["/Root/Child", null]}}],
   "children": [{"name": "Child", "components": [{"type": "EngineTests.Everything"}]}]}
]})";

TEST_F(Fields, SceneValuesOfEveryKindReadAsWritten) {
    auto op = runtime.LoadSceneFromText("All", EverythingScene);
    // Loading takes two frames: the scene is built in the first and placed in the second.
    runtime.StepFrames(2);
    ASSERT_TRUE(op->Succeeded()) << op->Error();
    auto* e = runtime.Find("Root")->GetComponent<Everything>();
    auto* child = runtime.Find("Root/Child")->GetComponent<Everything>();
    ASSERT_TRUE(e && child);
    EXPECT_TRUE(e->m_Flag);
    EXPECT_EQ(e->m_Int, -7);
    EXPECT_EQ(e->m_Long, 9007199254740993);
    EXPECT_FLOAT_EQ(e->m_Float, 0.25f);
    EXPECT_DOUBLE_EQ(e->m_Double, 1e-300);
    // The JSON escape for é arrives as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(e->m_Text, "caf\xc3\xa9 \"q\" \\");
    EXPECT_EQ(e->m_Vec3, glm::vec3(3, 4, 5));
    EXPECT_FLOAT_EQ(e->m_Rotation.z, 0.6f);
    EXPECT_FLOAT_EQ(e->m_Rotation.w, 0.8f);
    EXPECT_EQ(e->m_Shade, Shade::Dark);
    // The field's type decides what a path yields: "/Root/Child" is the object here, but the
    // Everything component on that object in m_Others below.
    EXPECT_EQ(e->m_Line.m_Target.Get(), &child->GetGameObject());
    ASSERT_EQ(e->m_Lines.size(), 2u);
    EXPECT_EQ(e->m_Lines[1].m_Target.Get(), runtime.Find("Outside"));
    EXPECT_EQ(e->m_Table.at("z"), 1);
    EXPECT_EQ(e->m_Maybe, 1.5f);
    EXPECT_FALSE(e->m_Absent.has_value());
    EXPECT_EQ(e->m_Others.size(), 2u);
    EXPECT_EQ(e->m_Others[0].Get(), child);
    EXPECT_FALSE(e->m_Others[1]);
}

// Instantiate carries fields through the writer and the reader: whatever
// goes in must come out, with references into the copy remapped.
TEST_F(Fields, EveryKindSurvivesACopy) {
    auto op = runtime.LoadSceneFromText("All", EverythingScene);
    runtime.StepFrames(2);
    ASSERT_TRUE(op->Succeeded()) << op->Error();
    auto& original = *runtime.Find("Root");
    auto* e = original.GetComponent<Everything>();
    auto& copy = Engine::Instantiate(original);
    auto* c = copy.GetComponent<Everything>();
    // Reached through the copy itself, so it cannot be the child of the original.
    auto* copiedChild = copy.Child(0);
    ASSERT_TRUE(c && copiedChild);
    EXPECT_EQ(c->m_Flag, e->m_Flag);
    EXPECT_EQ(c->m_Int, e->m_Int);
    EXPECT_EQ(c->m_Long, e->m_Long);
    // Exact comparison on purpose: going out to JSON and back must not cost even the last digit of
    // a float or double.
    EXPECT_EQ(c->m_Float, e->m_Float);
    EXPECT_EQ(c->m_Double, e->m_Double);
    EXPECT_EQ(c->m_Text, e->m_Text);
    EXPECT_EQ(c->m_Vec2, e->m_Vec2);
    EXPECT_EQ(c->m_Vec3, e->m_Vec3);
    EXPECT_EQ(c->m_Colour, e->m_Colour);
    EXPECT_EQ(c->m_Rotation, e->m_Rotation);
    EXPECT_EQ(c->m_Shade, e->m_Shade);
    EXPECT_EQ(c->m_Line.m_Label, "top");
    // A target inside the copied tree now points into the copy, while the one to "Outside" below
    // still names the same object as before.
    EXPECT_EQ(c->m_Line.m_Target.Get(), copiedChild);
    EXPECT_EQ(c->m_Lines[0].m_Label, "a");
    EXPECT_EQ(c->m_Lines[1].m_Target.Get(), runtime.Find("Outside"));
    EXPECT_EQ(c->m_Table, e->m_Table);
    EXPECT_EQ(c->m_Maybe, e->m_Maybe);
    EXPECT_FALSE(c->m_Absent.has_value());
    ASSERT_EQ(c->m_Others.size(), 2u);
    EXPECT_EQ(c->m_Others[0].Get(), copiedChild->GetComponent<Everything>());
    EXPECT_FALSE(c->m_Others[1]);
}

TEST_F(Fields, TheWriterUsesTheSceneFileShapes) {
    // Lives on the stack without an object or runtime, which is enough because VisitFields touches
    // nothing but the fields.
    Everything e;
    e.m_Rotation = glm::quat(0.8f, 0.0f, 0.0f, 0.6f); // w, x, y, z
    e.m_Shade = Shade::Dark;
    e.m_Table = {{"b", 2}, {"a", 1}};
    Engine::SceneFieldWriter writer;
    auto json = writer.Write([&e](Engine::FieldVisitor& v) { e.VisitFields(v); });
    // Built with w first but written as x, y, z, w, so 0.8 comes last. The long digits are 0.6f
    // and 0.8f widened to double.
    EXPECT_EQ(json["m_Rotation"],
              Engine::Json::parse("[0.0, 0.0, 0.6000000238418579, 0.800000011920929]"));
    EXPECT_EQ(json["m_Shade"], "Dark");
    // An unset optional is written as null, but an empty list as an empty array.
    EXPECT_EQ(json["m_Maybe"], nullptr);
    EXPECT_EQ(json["m_Others"], Engine::Json::array());
    EXPECT_EQ(json["m_Line"]["m_Target"], nullptr); // no reference writer: references read null

    e.m_Shade = static_cast<Shade>(3); // no name: written as its number
    json = writer.Write([&e](Engine::FieldVisitor& v) { e.VisitFields(v); });
    // Such a number does not come back in: the next test has the reader refuse 3.
    EXPECT_EQ(json["m_Shade"], 3);
}

TEST_F(Fields, EnumerationsReadByNameOrKnownNumberOnly) {
    struct Case {
        const char* json;
        bool ok;
        Shade expected;
        const char* error;
    };
    // Names must match in case, numbers must belong to an entry, and 1.5 is neither a name nor a
    // whole number. Each text holds one key, so fields that are absent do not count as errors.
    const Case cases[] = {
        {R"({"m_Shade": "Dark"})", true, Shade::Dark, ""},
        {R"({"m_Shade": 5})", true, Shade::Dark, ""},
        {R"({"m_Shade": 0})", true, Shade::Light, ""},
        {R"({"m_Shade": "dark"})", false, Shade::Light, "unknown enumeration value 'dark'"},
        {R"({"m_Shade": 3})", false, Shade::Light, "unknown enumeration value 3"},
        {R"({"m_Shade": 1.5})", false, Shade::Light, "expected an enumeration name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Everything e;
        Engine::SceneFieldReader reader;
        bool ok = reader.Read(
            Engine::Json::parse(c.json), [&e](Engine::FieldVisitor& v) { e.VisitFields(v); },
            "/fields");
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(e.m_Shade, c.expected);
        } else {
            // The "/fields" given to Read is put in front of the path, so an error can be traced
            // to its place in a larger document.
            EXPECT_EQ(reader.ErrorPath(), "/fields/m_Shade");
            EXPECT_THAT(reader.Error(), HasSubstr(c.error));
        }
    }
}

TEST_F(Fields, ReferencesNeedAResolver) {
    Everything e;
    Engine::SceneFieldReader reader; // none given: references are refused
    EXPECT_FALSE(reader.Read(Engine::Json::parse(R"({"m_Others": ["/x"]})"),
                             [&e](Engine::FieldVisitor& v) { e.VisitFields(v); }));
    // No starting path was given, so this one begins at the field; the 0 is the index of the
    // failing list element.
    EXPECT_EQ(reader.ErrorPath(), "/m_Others/0");
    EXPECT_THAT(reader.Error(), HasSubstr("references are not allowed here"));
}

} // namespace
} // namespace EngineTests
