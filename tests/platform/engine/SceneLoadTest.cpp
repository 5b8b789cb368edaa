/*
 * Drives scene loading through the runtime, both from JSON text and from files in a temporary
 * folder made for the running test. A request hands back an operation that the tests advance by
 * stepping frames: one frame builds the scene aside, the next swaps it in and runs its hooks.
 * Results are read from the object tree, from the log and from the journal in which probe
 * components record their hooks. A table of faulty scenes feeds one parameterised test, which
 * expects a refused load to leave the current scene running. The remaining tests cover unusual
 * names, extreme nesting, objects that outlive their scene, and the order of several requests.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace EngineTests {
namespace {

// The first object refers forward to the last one, so its Awake shows whether
// the whole scene exists by then.
constexpr const char* MenuScene = R"({"objects": [
  {"name": "First", "components": [
    {"type": "EngineTests.Witness", "fields": {
      "m_Tag": "first", "m_Peer": "/Last", "m_Object": "/Last/Leaf"}}]},
  {"name": "Middle", "active": false, "layer": 5, "components": [
    {"type": "Probe", "fields": {"m_Number": 12, "m_Speed": 0.5, "m_Numbers": [4, 5],
      "m_Placement": {"object": "/First", "component": "Transform"}}}]},
  {"name": "Last", "components": [
    {"type": "Transform", "fields": {"localPosition": [1, 2, 3]}},
    {"type": "EngineTests.Probe", "enabled": false, "fields": {"m_Tag": "last",
      "m_Peer": {"object": "/First", "component": "EngineTests.Witness"}}}],
   "children": [{"name": "Leaf"}]}
]})";

// Gives a test its own scene folder and points the runtime at it, so LoadSceneAsync("X") reads the
// file that WriteScene("X", ...) produced. Tests that use LoadSceneFromText need no file at all.
class SceneLoading : public EngineFixture {
protected:
    SceneLoading() {
        // Parameterised test names hold a '/', which would nest the folder.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // For a table case the name looks like
        // "AreRefusedWholeAndTheCurrentSceneStays/malformed_JSON". With the slash replaced, the
        // folder is a single level that the destructor can remove completely.
        std::replace(test.begin(), test.end(), '/', '_');
        // The process id keeps test processes that run side by side apart, and the test name does
        // the same for tests within one process.
        directory = std::filesystem::temp_directory_path() /
                    ("brindle-scenes-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::create_directories(directory);
        runtime.SetSceneDirectory(directory);
    }
    ~SceneLoading() override {
        // The overload taking an error_code reports a failed removal instead of throwing it, since
        // an exception leaving a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }

    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // load on the next line sees the full text. Binary mode writes the bytes unchanged. An
    // existing file of that name is overwritten.
    void WriteScene(const std::string& name, const std::string& text) {
        std::ofstream(directory / (name + ".scene.json"), std::ios::binary) << text;
    }

    // Steps until the load has finished (at most a few frames).
    void Finish(const std::shared_ptr<Engine::SceneLoadOperation>& op) {
        // A lone load needs two steps, one to build and one to place, so five leave some slack
        // while still ending the loop if a load hangs. The loop stops on the very frame that
        // finishes the load, which lets callers look at the state right after it.
        for (int i = 0; i < 5 && !op->IsDone(); ++i)
            runtime.Step();
        // A fatal assertion in a helper returns from the helper alone. The calling test carries
        // on, with the failure already recorded.
        ASSERT_TRUE(op->IsDone());
    }

    // Absolute folder of this test's scene files. The expected error texts are also built from it,
    // because they quote the full file path.
    std::filesystem::path directory;
};

// Follows one load through its states frame by frame: Queued at 0, Built at 0.5, finished at 1.
// Each step call advances exactly one state, so an additional step between the checks would break
// them.
TEST_F(SceneLoading, BuildsInOneFrameAndReplacesTheSceneInTheNext) {
    auto op = runtime.LoadSceneFromText("Menu", MenuScene);
    EXPECT_EQ(op->GetStatus(), Engine::SceneLoadOperation::Status::Queued);
    EXPECT_FLOAT_EQ(op->Progress(), 0.0f);
    runtime.Step();
    EXPECT_EQ(op->GetStatus(), Engine::SceneLoadOperation::Status::Built);
    EXPECT_FLOAT_EQ(op->Progress(), 0.5f);
    EXPECT_EQ(runtime.Find("First"), nullptr); // built, not yet placed
    // Building creates the objects without running a hook, so the journal stays empty until the
    // swap.
    EXPECT_THAT(journal.lines, IsEmpty());
    runtime.Step();
    EXPECT_TRUE(op->Succeeded());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(runtime.ActiveSceneName(), "Menu");
    EXPECT_TRUE(log->Contains("Scene 'Menu' loaded"));
}

// Checks the order of hooks across the scene. "peer=last object=Leaf" in the very first line can
// appear only if Last, its m_Tag and its child were in place before First awoke. Middle is
// inactive and leaves no line, while the disabled probe on Last awakes but gets no OnEnable, Start
// or Update.
TEST_F(SceneLoading, EveryObjectExistsWithItsReferencesBeforeAnyHookRuns) {
    Finish(runtime.LoadSceneFromText("Menu", MenuScene));
    // Inactive objects wait; disabled components awake but do not enable.
    EXPECT_THAT(journal.Take(),
                ElementsAre("First.Awake peer=last object=Leaf", "First.OnEnable", "Last.Awake",
                            "First.Start", "First.Update", "First.LateUpdate"));
}

// Reads the loaded values back from the objects. The scene names the same component type both as
// "Probe" and as "EngineTests.Probe", and both spellings must lead to it.
TEST_F(SceneLoading, ReadsFlagsFieldsAndEveryKindOfReference) {
    Finish(runtime.LoadSceneFromText("Menu", MenuScene));
    auto* first = runtime.Find("/First");
    auto* middle = runtime.Find("/Middle");
    auto* last = runtime.Find("/Last");
    // Fatal, because the lines below dereference these pointers.
    ASSERT_TRUE(first && middle && last);
    EXPECT_FALSE(middle->ActiveSelf());
    EXPECT_EQ(middle->Layer(), 5);
    EXPECT_EQ(last->GetTransform().localPosition, glm::vec3(1.0f, 2.0f, 3.0f));

    auto* witness = first->GetComponent<Witness>();
    auto* middleProbe = middle->GetComponent<Probe>();
    auto* lastProbe = last->GetComponent<Probe>();
    ASSERT_TRUE(witness && middleProbe && lastProbe);
    // The file gives just the path "/Last" here, so the field's own type picks the component: the
    // probe is found although a Transform is listed before it. The object form, used for
    // m_Placement and for the peer of Last, names the component type itself.
    EXPECT_EQ(witness->m_Peer.Get(), lastProbe); // the first Probe on /Last
    EXPECT_EQ(witness->m_Object.Get(), runtime.Find("/Last/Leaf"));
    EXPECT_EQ(middleProbe->m_Number, 12);
    EXPECT_FLOAT_EQ(middleProbe->m_Speed, 0.5f);
    EXPECT_THAT(middleProbe->m_Numbers, ElementsAre(4, 5));
    EXPECT_EQ(middleProbe->m_Placement.Get(), &first->GetTransform());
    EXPECT_FALSE(lastProbe->Enabled());
    // First and Last refer to each other, so neither order of creating them could satisfy both
    // references unless resolving waits until both exist.
    EXPECT_EQ(lastProbe->m_Peer.Get(), witness);
}

// One faulty scene and the error it must produce. The expected text is the file path, ": " and
// then the place, so the place has to follow the path directly, while the message may stand
// anywhere in the error.
struct BrokenScene {
    // Shown in failure output and, with its punctuation replaced, used as the test's name, so it
    // must stay unique after that replacement.
    const char* name;
    const char* text;
    const char* where;   // JSON pointer of the fault
    const char* message; // part of the error
};

// GoogleTest finds this function by argument type and uses it to print the parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BrokenScene& scene, std::ostream* out) {
    *out << scene.name;
}

// Places count from zero, so "/objects/1/name" is the name of the second object, and "/" stands
// for the document itself. The place is empty where the text could not be parsed, as there is no
// document to point into. JSON pointers write "~" as "~0" and "/" as "~1", which turns the field
// "a/b~c" into "a~1b~0c". 3000000000 exceeds the 32-bit maximum of 2147483647. Objects that must
// not come to life are called "New", because the test searches the journal for that name; a new
// case should keep to this.
const BrokenScene BrokenScenes[] = {
    {"malformed JSON", R"({"objects": [{"name": "New"},)", "",
     "not valid JSON: parse error at line 1"},
    {"invalid UTF-8", "{\"objects\": [{\"name\": \"\xff\"}]}", "", "not valid JSON"},
    {"not an object", "[]", "/:", "a scene file is a JSON object"},
    {"unknown top-level key", R"({"objetcs": []})", "/objetcs:", "unknown key 'objetcs'"},
    {"objects not an array", R"({"objects": {}})", "/objects:", "expected an array"},
    {"object without a name", R"({"objects": [{"name": "New"}, {"active": true}]})",
     "/objects/1/name:", "every object needs a name"},
    {"unknown object key", R"({"objects": [{"name": "New", "colour": 1}]})",
     "/objects/0/colour:", "unknown key 'colour'"},
    {"active not a bool", R"({"objects": [{"name": "New", "active": 1}]})",
     "/objects/0/active:", "expected true or false"},
    {"layer out of range", R"({"objects": [{"name": "New", "layer": 99999999999}]})",
     "/objects/0/layer:", "expected an integer from 0 to 31"},
    {"children not an array", R"({"objects": [{"name": "New", "children": {}}]})",
     "/objects/0/children:", "expected an array"},
    {"survivor flag on a child",
     R"({"objects": [{"name": "New", "children": [{"name": "C", "dontDestroyOnLoad": true}]}]})",
     "/objects/0/children/0/dontDestroyOnLoad:", "only a root object"},
    {"unknown component",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe"}]},
                     {"name": "Other", "components": [{"type": "Nope"}]}]})",
     "/objects/1/components/0/type:", "unknown component type 'Nope'"},
    {"two placements",
     R"({"objects": [{"name": "New", "components": [
         {"type": "Transform", "fields": {"localPosition": [1, 2, 3]}}, {"type": "RectTransform"}]}]})",
     "/objects/0/components/1/type:", "a second Transform or RectTransform"},
    {"component without a type", R"({"objects": [{"name": "New", "components": [{}]}]})",
     "/objects/0/components/0/type:", "every component needs a type"},
    {"unknown component key",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "feilds": {}}]}]})",
     "/objects/0/components/0/feilds:", "unknown key 'feilds'"},
    {"unknown field",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"m_Nope": 1}}]}]})",
     "/objects/0/components/0/fields/m_Nope:", "unknown field 'm_Nope' on 'EngineTests.Probe'"},
    {"field name that needs escaping",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"a/b~c": 1}}]}]})",
     "/objects/0/components/0/fields/a~1b~0c:", "unknown field"},
    {"field of the wrong kind",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"m_Number": "7"}}]}]})",
     "/objects/0/components/0/fields/m_Number:", "expected an integer"},
    {"integer out of range",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"m_Number": 3000000000}}]}]})",
     "/objects/0/components/0/fields/m_Number:", "integer out of range"},
    {"bad list element",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"m_Numbers": [1, "x"]}}]}]})",
     "/objects/0/components/0/fields/m_Numbers/1:", "expected an integer"},
    {"vector of the wrong size",
     R"({"objects": [{"name": "New", "components": [{"type": "Transform", "fields": {"localScale": [1, 2]}}]}]})",
     "/objects/0/components/0/fields/localScale:", "expected an array of 3 numbers"},
    {"unresolved reference",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"m_Peer": "/Missing"}}]}]})",
     "/objects/0/components/0/fields/m_Peer:", "no object at '/Missing'"},
    {"reference to an object without that component",
     R"({"objects": [{"name": "Plain"},
                     {"name": "New", "components": [{"type": "Probe", "fields": {"m_Peer": "/Plain"}}]}]})",
     "/objects/1/components/0/fields/m_Peer:", "'/Plain' has no"},
    {"reference naming a missing component",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {
         "m_Peer": {"object": "/New", "component": "EngineTests.Witness"}}}]}]})",
     "/objects/0/components/0/fields/m_Peer:", "'/New' has no EngineTests.Witness"},
    {"reference of the wrong shape",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"m_Peer": 5}}]}]})",
     "/objects/0/components/0/fields/m_Peer:", "expected an object path"},
    {"reference to an old-scene object",
     R"({"objects": [{"name": "New", "components": [{"type": "Probe", "fields": {"m_Object": "/Old"}}]}]})",
     "/objects/0/components/0/fields/m_Object:", "no object at '/Old'"},
};

// Joins the scene folder fixture with the table parameter, so each case starts with a fresh
// runtime and folder.
class BrokenSceneFiles : public SceneLoading, public ::testing::WithParamInterface<BrokenScene> {};

// A broken file is refused whole: nothing of it runs, the current scene stays,
// and the error names the file and the place inside it.
TEST_P(BrokenSceneFiles, AreRefusedWholeAndTheCurrentSceneStays) {
    const auto& broken = GetParam();
    // The current scene holds a probe, so that any attempt to tear it down would show up in the
    // journal.
    WriteScene("Old", R"({"objects": [{"name": "Old", "components": [{"type": "Probe"}]}]})");
    ASSERT_TRUE(runtime.LoadSceneNow("Old"));
    // The reference tests false once its target is destroyed, which makes it a direct check that
    // the old probe lived through the refused load.
    Engine::Ref<Probe> oldRef(runtime.FindObjectOfType<Probe>());
    runtime.Step();
    // Drops the lines from loading and starting Old, so what remains for the checks below was
    // caused by the broken load or the frames after it.
    journal.Take();
    WriteScene("Broken", broken.text);

    auto op = runtime.LoadSceneAsync("Broken");
    Finish(op);
    // Two more frames give a delayed swap or a late hook the chance to show itself.
    runtime.StepFrames(2);

    EXPECT_FALSE(op->Succeeded());
    std::string file = (directory / "Broken.scene.json").string();
    // For the cases with an empty place this still requires the file path followed by ": ".
    EXPECT_THAT(op->Error(), HasSubstr(file + ": " + broken.where));
    EXPECT_THAT(op->Error(), HasSubstr(broken.message));
    // The log line must carry the same error text that the operation reports.
    EXPECT_TRUE(log->Contains("Cannot load scene 'Broken': " + op->Error()));
    EXPECT_TRUE(oldRef);
    EXPECT_EQ(runtime.ActiveSceneName(), "Old");
    EXPECT_EQ(runtime.Roots().size(), 1u);
    EXPECT_THAT(journal.Of("New."), IsEmpty());
    // The prefix "Old.OnD" covers both OnDisable and OnDestroy, yet lets the ordinary Update lines
    // of the old probe pass.
    EXPECT_THAT(journal.Of("Old.OnD"), IsEmpty());
}

// Runs the test once per table row and derives the test name from the row, because GoogleTest
// accepts only letters, digits and underscores there: "not an object" becomes "not_an_object".
INSTANTIATE_TEST_SUITE_P(Cases, BrokenSceneFiles, ::testing::ValuesIn(BrokenScenes),
                         [](const ::testing::TestParamInfo<BrokenScene>& test) {
                             std::string name = test.param.name;
                             // The cast to unsigned char is required, as isalnum has undefined
                             // behaviour for negative values, and plain char may be signed.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// With no file involved, the scene name takes the place of the path in the error. The case also
// shows that a name of the wrong type, here a number, gets the same message as an absent one.
TEST_F(SceneLoading, ABrokenSceneFromTextNamesItsSource) {
    auto op = runtime.LoadSceneFromText("Inline", R"({"objects": [{"name": 3}]})");
    Finish(op);
    EXPECT_EQ(op->Error(), "Inline: /objects/0/name: every object needs a name");
}

// Nests 100000 objects, far beyond what a walk using one stack frame per level could be expected
// to survive. The load must end in an ordinary error.
TEST_F(SceneLoading, DeeplyNestedObjectsAreRefusedNotOverflowed) {
    std::string text = R"({"objects": [)";
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        text += R"({"name": "n", "children": [)";
    // Each level opened one object and one array, so "]}" closes a level, and the last "]}" closes
    // the outer list and document. The text is therefore valid JSON, and the refusal must come
    // from the depth limit, not from a syntax error.
    for (int i = 0; i < depth; ++i)
        text += "]}";
    text += "]}";
    auto op = runtime.LoadSceneFromText("Deep", text);
    Finish(op);
    EXPECT_FALSE(op->Succeeded());
    EXPECT_THAT(op->Error(), HasSubstr("nested deeper than"));
}

// Names that are absent, contain a path or are empty must all give the same "scene not found".
// "sub/Inner" is the telling case: its file does exist below the folder, so merely joining name
// and folder would find it.
TEST_F(SceneLoading, MissingOrUnsafeSceneNamesAreRefused) {
    WriteScene("Real", R"({"objects": []})");
    std::filesystem::create_directories(directory / "sub");
    std::ofstream(directory / "sub" / "Inner.scene.json") << R"({"objects": []})";
    for (const char* name : {"Absent", "../Real", "sub/Inner", "/etc/passwd", ""}) {
        SCOPED_TRACE(name);
        auto op = runtime.LoadSceneAsync(name);
        Finish(op);
        EXPECT_FALSE(op->Succeeded());
        EXPECT_THAT(op->Error(), HasSubstr("scene not found"));
    }
    // The same folder still serves a plain name, which shows that the refusals above were due to
    // the names.
    auto op = runtime.LoadSceneAsync("Real");
    Finish(op);
    EXPECT_TRUE(op->Succeeded());
}

// Routine that waits for a load and then sets a flag. The operation is taken by value, so the
// suspended coroutine holds its own share of it. The flag is a raw pointer, and the caller must
// keep its target alive until the routine has ended.
Engine::Routine AwaitLoad(std::shared_ptr<Engine::SceneLoadOperation> load, bool* done) {
    // Named: a predicate that owns something cannot be a temporary here.
    auto loaded = [load] { return load->IsDone(); };
    co_await Engine::WaitUntil(loaded);
    *done = true;
}

// Moves from Boot to Main and checks who stays. Survivors are a root flagged in the file and a
// root whose child was marked from code; everything else in Boot must go.
TEST_F(SceneLoading, SurvivorsStayAcrossSceneChangesAndCanBeReferenced) {
    // The first Keeper goes with its scene; references must find the other.
    WriteScene("Boot", R"({"objects": [
      {"name": "Keeper", "children": [{"name": "Cover"}]},
      {"name": "Keeper", "dontDestroyOnLoad": true, "components": [{"type": "Probe"}],
       "children": [{"name": "Cover"}]},
      {"name": "Temporary", "components": [{"type": "Probe"}]}]})");
    // "/Keeper/Cover" fits two objects while Boot is still active. The reference has to resolve to
    // the one under the surviving Keeper, since the other is about to be destroyed.
    WriteScene("Main", R"({"objects": [
      {"name": "Panel", "components": [
        {"type": "EngineTests.Witness", "fields": {"m_Object": "/Keeper/Cover"}}]}]})");
    ASSERT_TRUE(runtime.LoadSceneNow("Boot"));
    auto& codeKept = runtime.CreateGameObject("CodeKept");
    auto& codeKeptChild = runtime.CreateGameObject("Child", &codeKept);
    Engine::DontDestroyOnLoad(codeKeptChild); // the whole root survives
    // Picked by position, because both roots are called Keeper and a path could not tell them
    // apart. Index 1 relies on the roots keeping the order of the file.
    auto* keeper = runtime.Roots()[1]->GetComponent<Probe>();
    ASSERT_NE(keeper, nullptr);
    auto* survivingCover = keeper->GetGameObject().Child(0);
    Engine::Ref<Probe> keeperRef(keeper);
    Engine::Ref<Engine::GameObject> temporary(runtime.Find("/Temporary"));

    // A survivor's routine goes on while the scene under it changes.
    auto op = runtime.LoadSceneAsync("Main");
    bool sawDone = false;
    // The routine runs on a surviving component, so the scene change must not cancel it. The flag
    // it writes to is a local that lives to the end of the test.
    keeper->StartRoutine(AwaitLoad(op, &sawDone));
    Finish(op);
    // Finish stops on the frame that completes the load, so one more frame lets the routine notice
    // it, whichever of the two comes first within a frame.
    runtime.Step();

    EXPECT_TRUE(op->Succeeded());
    EXPECT_TRUE(sawDone);
    EXPECT_TRUE(keeperRef);
    EXPECT_TRUE(keeperRef->GetGameObject().SurvivesSceneChange());
    EXPECT_NE(runtime.Find("/CodeKept/Child"), nullptr);
    EXPECT_FALSE(temporary);
    EXPECT_THAT(journal.Of("Keeper.OnD"), IsEmpty());
    // An object leaving with its scene is disabled before it is destroyed, and each hook runs
    // once.
    EXPECT_THAT(journal.Of("Temporary.OnD"),
                ElementsAre("Temporary.OnDisable", "Temporary.OnDestroy"));
    EXPECT_THAT(journal.Of("Panel.Awake"), ElementsAre("Panel.Awake peer=none object=Cover"));
    auto* panel = runtime.FindObjectOfType<Witness>();
    ASSERT_NE(panel, nullptr);
    // Compares addresses, since the name "Cover" in the journal line above would fit either child.
    EXPECT_EQ(panel->m_Object.Get(), survivingCover);
    EXPECT_EQ(runtime.Roots().size(), 3u); // Keeper, CodeKept, Panel

    // Objects made at run time belong to the scene that is active then.
    runtime.CreateGameObject("Runtime made");
    // Loading the scene that is already active replaces it as well: the object made at run time
    // goes, and the survivor stays a second time.
    Finish(runtime.LoadSceneAsync("Main"));
    EXPECT_EQ(runtime.Find("/Runtime made"), nullptr);
    EXPECT_TRUE(keeperRef);
}

// Calls LoadSceneNow from within an Update. A swap at that point would destroy objects whose hooks
// are still running, so it is expected to return false, fill in the error and log the reason.
TEST_F(SceneLoading, LoadNowIsRefusedInsideAFrame) {
    WriteScene("Real", R"({"objects": []})");
    auto& probe = MakeProbe("A");
    // Starts as true, and the error starts empty, so the checks fail if the callback never ran.
    bool loaded = true;
    std::string error;
    probe.onUpdate = [&](Probe& self) {
        loaded = self.GetRuntime().LoadSceneNow("Real", &error);
        self.onUpdate = nullptr;
    };
    runtime.Step();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(log->Contains("LoadSceneNow cannot run inside a frame"));
}

// Queues two loads before any frame runs. The second must wait for the first to finish, so scene
// One really becomes active before Two replaces it.
TEST_F(SceneLoading, LoadsRequestedInOneFrameRunOneAfterTheOther) {
    auto first = runtime.LoadSceneFromText("One", R"({"objects": [{"name": "A"}]})");
    auto second = runtime.LoadSceneFromText("Two", R"({"objects": [{"name": "B"}]})");
    Finish(first);
    EXPECT_EQ(runtime.ActiveSceneName(), "One");
    // Finish returned on the frame that completed the first load, so this proves that the two did
    // not finish in the same frame.
    EXPECT_FALSE(second->IsDone());
    Finish(second);
    EXPECT_EQ(runtime.ActiveSceneName(), "Two");
    EXPECT_EQ(runtime.Find("A"), nullptr);
    EXPECT_NE(runtime.Find("B"), nullptr);
}

} // namespace
} // namespace EngineTests
