/*
 * Runs whole driver scripts against a live engine runtime and checks the returned status, the
 * printed output and what happened in the scene. The fixture registers types and services, loads a
 * small scene from a temporary folder and steps it twice; each call of Run then builds a runner
 * for one script. Time is virtual and moves frame by frame, so waits of seconds finish quickly. A
 * condition that does not hold and a mistake in the script end with different statuses. Planted
 * passwords, tokens and mail codes must stay out of the reports.
 */
#include "platform/driver/ScriptRunner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bus/MessageBus.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/UITypes.h"
#include "platform/prefs/MemoryPreferences.h"

namespace {

namespace fs = std::filesystem;

// An entry of a list, so that scripts can reach into one by index and field, as in
// Probe.m_Items[1].m_Name.
struct Item {
    std::string m_Name;
    int m_Price{0};
    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "m_Name", m_Name);
        Engine::Field(v, "m_Price", m_Price);
    }
};

// A component with one field of each shape the driver reads, a routine that
// changes a value after two seconds, and observers of the bus and keys.
class Probe : public Engine::Component {
public:
    // The numbers under which Probe listens on the bus. Scripts do not use them; they post by the
    // names that Messages gives to the same numbers.
    static constexpr int Text = 10;
    static constexpr int Flag = 56;
    static constexpr int Plain = 50;

    int m_Count{3};
    // A float cannot hold 0.1 exactly, yet scripts must be able to compare it with 0.1 and reports
    // must print it that way.
    float m_Speed{0.1f};
    // Must not appear in a report or a dump.
    std::string m_Token{"tok-123"};
    std::vector<Item> m_Items{{"a", 1}, {"b", 2}};
    std::map<std::string, int> m_Scores{{"gold", 7}};
    // Left empty, so it reads as none.
    std::optional<int> m_Maybe;
    // Left unset: it reads as none, and the condition inactive holds for it. m_Panel and m_Label
    // are filled from the scene file.
    Engine::Ref<Engine::GameObject> m_Target;
    Engine::Ref<Engine::GameObject> m_Panel;
    Engine::Ref<Engine::UI::Text> m_Label;

    // What the observers received, in order of arrival, for the tests to compare.
    std::vector<std::string> texts;
    std::vector<bool> flags;
    int plainPosts{0};
    int escapes{0};

    // The names given here are the ones that scripts and the scene file use.
    void VisitFields(Engine::FieldVisitor& v) override {
        Engine::Field(v, "m_Count", m_Count);
        Engine::Field(v, "m_Speed", m_Speed);
        Engine::Field(v, "m_Token", m_Token);
        Engine::Field(v, "m_Items", m_Items);
        Engine::Field(v, "m_Scores", m_Scores);
        Engine::Field(v, "m_Maybe", m_Maybe);
        Engine::Field(v, "m_Target", m_Target);
        Engine::Field(v, "m_Panel", m_Panel);
        Engine::Field(v, "m_Label", m_Label);
    }

    void Awake() override {
        // The log conditions search for this line.
        GetRuntime().GetLog().Info("hello probe");
        // The bus is used without a null check, so it has to be registered before a scene with a
        // Probe is loaded.
        auto* bus = GetRuntime().Services().Get<Platform::MessageBus>();
        bus->AddObserver(Text, this, &Probe::OnText);
        bus->AddObserver(Flag, this, &Probe::OnFlag);
        bus->AddObserver(Plain, this, &Probe::OnPlain);
    }
    void Start() override { StartRoutine(CountLater()); }
    void Update() override {
        // True only in the frame in which the key goes down, so holding it longer would not add to
        // the count.
        if (GetRuntime().GetInput().GetKeyDown(Engine::Key::Escape))
            ++escapes;
    }
    void OnText(std::string text) { texts.push_back(std::move(text)); }
    void OnFlag(bool flag) { flags.push_back(flag); }
    void OnPlain() { ++plainPosts; }

private:
    Engine::Routine CountLater() {
        // Virtual seconds: the wait tests depend on the value staying at 3 until these have
        // passed.
        co_await Engine::WaitSeconds(2.0);
        m_Count = 10;
    }
};

// Holds a static field and no component. It is registered as Tests.Session, and scripts reach it
// by the short name Session.
struct Session {
    static inline int Coupon = 42;
    static void VisitStatics(Engine::FieldVisitor& v) { Engine::Field(v, "Coupon", Coupon); }
};

struct Messages {
    static void VisitStatics(Engine::FieldVisitor& v) {
        // The numbers are constants, so the visitor is given local copies and cannot alter the
        // originals.
        int text = Probe::Text, flag = Probe::Flag, plain = Probe::Plain;
        Engine::Field(v, "ChangeScene", text);
        Engine::Field(v, "MenuLogin", flag);
        Engine::Field(v, "MenuMain", plain);
    }
};

// Covered and Cover share one position, but Cover is larger (600 x 300 against 300 x 100) and
// comes later among the children, so it catches taps aimed at Covered. Ok sits 400 higher, out of
// Cover's reach. Locked switches its group off, which also disables the Go below it, while Free
// ignores parent groups and so keeps its own Go usable. The label of Ok takes no raycasts, which
// leaves taps to the button.
constexpr const char* kScene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"name": "Ok", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 400], "sizeDelta": [300, 100]}},
      {"type": "Image"}, {"type": "Button"}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform"},
       {"type": "Text", "fields": {"text": "OK", "raycastTarget": false}}]}]},
    {"name": "Covered", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 0], "sizeDelta": [300, 100]}},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Cover", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 0], "sizeDelta": [600, 300]}},
      {"type": "Image"}]},
    {"name": "Locked", "components": [{"type": "RectTransform"},
      {"type": "CanvasGroup", "fields": {"interactable": false}}], "children": [
      {"name": "Go", "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": [0, -400], "sizeDelta": [300, 100]}},
        {"type": "Image"}, {"type": "Button"}]},
      {"name": "Free", "components": [{"type": "RectTransform"},
        {"type": "CanvasGroup", "fields": {"ignoreParentGroups": true}}], "children": [
        {"name": "Go", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [0, -550], "sizeDelta": [300, 100]}},
          {"type": "Image"}, {"type": "Button"}]}]}]},
    {"name": "Name", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 700], "sizeDelta": [600, 100]}},
      {"type": "Image"}, {"type": "InputField", "fields": {"text": "Bob"}}]},
    {"name": "Password", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, -700], "sizeDelta": [600, 100]}},
      {"type": "Image"}, {"type": "InputField", "fields": {"text": "hunter2", "contentType": "Password"}}]}
  ]},
  {"name": "Hidden", "active": false},
  {"name": "Probe", "components": [{"type": "Probe", "fields": {
    "m_Panel": "/Canvas/Ok", "m_Label": "/Canvas/Ok/Label"}}]}
]})";

// Tests share no state through the runtime, as each one gets a new fixture object with its own
// runtime, services and streams.
class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the folder keeps the files of different tests apart.
        m_Dir =
            fs::temp_directory_path() /
            ("brindle-driver-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Dir);
        std::ofstream(m_Dir / "Test.scene.json") << kScene;

        // The capturing sink has to be in place before the scene loads, or the line that Probe
        // logs in Awake would be lost to the log conditions.
        runtime.GetLog().ClearSinks();
        runtime.GetLog().AddSink(log);
        runtime.SetSceneDirectory(m_Dir);
        // Registered ahead of the load, since the scene file refers to components by type name.
        Engine::UI::RegisterUITypes(runtime.Types());
        runtime.Types().RegisterComponent<Probe>("Tests.Probe");
        runtime.Types().RegisterStatics("Tests.Session", &Session::VisitStatics);
        runtime.Types().RegisterStatics("Tests.MessageType", &Messages::VisitStatics);
        runtime.Services().Set<Platform::MessageBus>(std::make_unique<Platform::MessageBus>());
        // The runtime takes ownership, and the plain pointer returned is kept only so that tests
        // can fill the store. It is valid as long as the runtime is.
        prefs = runtime.Services().Set<Platform::Preferences>(
            std::make_unique<Platform::MemoryPreferences>());
        credentials = runtime.Services().Set<Platform::CredentialStore>(
            std::make_unique<Platform::MemoryCredentialStore>());
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its scene.
        ASSERT_TRUE(runtime.LoadSceneNow("Test", &error)) << error;
        runtime.StepFrames(2); // starts, and a first layout for the taps
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    // `eachFrame`, when given, runs after every frame the script runs.
    int Run(const std::string& script, std::function<void()> eachFrame = {}) {
        // Both streams hold the text of the latest run only. A test that needs earlier output has
        // to copy it before calling Run again.
        out.str({});
        err.str({});
        Platform::ScriptRunner::Options options;
        options.scriptName = "test.drv";
        options.out = &out;
        options.err = &err;
        // The same sink that the runtime writes to, so log conditions see lines logged before the
        // script began.
        options.log = log;
        // This function takes the place of the runner's own stepping, so it has to step the
        // runtime itself; otherwise virtual time would stand still. The callback then sees the
        // frame already finished.
        if (eachFrame)
            options.stepFrame = [this, eachFrame] {
                runtime.Step();
                eachFrame();
                return true;
            };
        // A new runner for every call. What it remembers, such as the mail whose code was typed
        // last, does not carry over, so tests of that memory put both commands into one script.
        Platform::ScriptRunner runner(runtime, std::move(options));
        return runner.RunText(script);
    }

    const fs::path& Dir() const { return m_Dir; }

    // Looks the object up anew on each call and does not check for null, so the path must exist in
    // the loaded scene.
    Probe& TheProbe() { return *runtime.Find("/Probe")->GetComponent<Probe>(); }
    template <class T> T& Widget(const std::string& path) {
        return *runtime.Find(path)->GetComponent<T>();
    }

    Engine::Runtime runtime;
    std::shared_ptr<Engine::CaptureLogSink> log = std::make_shared<Engine::CaptureLogSink>();
    Platform::Preferences* prefs{nullptr};
    Platform::CredentialStore* credentials{nullptr};
    std::ostringstream out;
    std::ostringstream err;

private:
    fs::path m_Dir;
};

struct ConditionCase {
    // May hold several script lines; the status is that of the whole script.
    std::string line;
    int status;
    std::string message; // expected in the failure output; empty: none
};

// GoogleTest finds this function by its name and prints the case with it, so a failing case shows
// its script line instead of raw bytes.
void PrintTo(const ConditionCase& c, std::ostream* os) {
    *os << c.line;
}

// The fixture already derives from Test, so only the parameter interface is added here.
class ScriptConditionTest : public ScriptRunnerTest,
                            public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ScriptConditionTest, ChecksAndReports) {
    // Stored before the run, as the preference and credential cases in the table count on these
    // values.
    prefs->SetString("locale", "en-GB");
    prefs->SetInt("Autologin", 1);
    credentials->Set("Password", "s3cret");
    const ConditionCase& c = GetParam();
    EXPECT_EQ(Run(c.line), c.status) << err.str();
    if (!c.message.empty()) {
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // Holds for every case, passing or failing. Because a failing line is echoed in the report, a
    // case that is meant to fail must not contain one of these texts itself; that is why the wrong
    // guesses in the table are other words.
    EXPECT_EQ(err.str().find("s3cret"), std::string::npos);
    EXPECT_EQ(err.str().find("tok-123"), std::string::npos);
    EXPECT_EQ(err.str().find("hunter2"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, ScriptConditionTest,
    ::testing::Values(
        ConditionCase{"expect active /Canvas/Ok", 0, ""},
        ConditionCase{"expect active Probe.m_Panel", 0, ""},
        ConditionCase{"expect inactive /Hidden", 0, ""},
        ConditionCase{"expect inactive /Nowhere", 0, ""},
        ConditionCase{"expect inactive Probe.m_Target", 0, ""},
        ConditionCase{"\nexpect active /Nowhere", 1,
                      "test.drv:2: expect active /Nowhere: found no object at /Nowhere"},
        ConditionCase{"expect text /Canvas/Ok/Label \"OK\"", 0, ""},
        ConditionCase{"expect text Probe.m_Label \"OK\"", 0, ""},
        ConditionCase{"expect text /Canvas/Name \"Bob\"", 0, ""},
        ConditionCase{"expect text /Canvas/Ok/Label Cancel", 1,
                      "test.drv:1: expect text /Canvas/Ok/Label Cancel: found \"OK\""},
        ConditionCase{"expect text /Canvas/Password \"guess\"", 1, "hidden"},
        ConditionCase{"expect contains /Canvas/Ok/Label \"K\"", 0, ""},
        ConditionCase{"expect contains Probe.m_Label OK", 0, ""},
        ConditionCase{"expect contains /Canvas/Name \"ob\"", 0, ""},
        ConditionCase{"expect contains /Canvas/Ok/Label \"OK!\"", 1,
                      "test.drv:1: expect contains /Canvas/Ok/Label \"OK!\": found \"OK\""},
        ConditionCase{"expect contains /Canvas/Password \"guess\"", 1,
                      "a (hidden) text without it"},
        ConditionCase{"expect contains /Canvas/Password \"unter\"", 0, ""},
        ConditionCase{"expect contains /Nowhere \"x\"", 1, "found no object at /Nowhere"},
        ConditionCase{"expect contains Probe.m_Count \"3\"", 2, "not a text widget"},
        ConditionCase{"expect interactable /Canvas/Ok", 0, ""},
        ConditionCase{"expect not-interactable /Canvas/Locked/Go", 0, ""},
        ConditionCase{"expect interactable /Canvas/Locked/Go", 1, "canvas group on /Canvas/Locked"},
        ConditionCase{"expect interactable /Canvas/Locked/Free/Go", 0, ""},
        ConditionCase{"expect not-interactable /Canvas/Ok/Label", 0, ""},
        ConditionCase{"expect interactable /Canvas/Ok/Label", 1,
                      "no selectable on /Canvas/Ok/Label"},
        ConditionCase{"expect value Probe.m_Count 3", 0, ""},
        ConditionCase{"expect value Probe.m_Speed 0.1", 0, ""},
        ConditionCase{"expect value Probe.m_Speed 0.2", 1, "Probe.m_Speed 0.2: found 0.1\n"},
        ConditionCase{"expect near Probe.m_Speed 0.14 0.05", 0, ""},
        ConditionCase{"expect near Probe.m_Speed 0.2 0.05", 1,
                      "Probe.m_Speed 0.2 0.05: found 0.1\n"},
        ConditionCase{"expect near Probe.m_Panel 0 1", 1, "found \"/Canvas/Ok\""},
        ConditionCase{"expect near Probe.m_Speed fast 1", 2, "not a number or a list of numbers"},
        ConditionCase{"expect near Probe.m_Speed 0.1 -1", 2, "not a tolerance"},
        ConditionCase{"expect value Probe.m_Items[1].m_Name \"b\"", 0, ""},
        ConditionCase{"expect value Probe.m_Items[5].m_Name \"b\"", 1,
                      "index 5 of Probe.m_Items is out of range (2 entries)"},
        ConditionCase{"expect value Probe.m_Scores[gold] 7", 0, ""},
        ConditionCase{"expect value Probe.m_Maybe none", 0, ""},
        ConditionCase{"expect value Probe.m_Target none", 0, ""},
        ConditionCase{"expect value Probe.m_Panel \"/Canvas/Ok\"", 0, ""},
        ConditionCase{"expect value Probe.m_Panel.Button.interactable true", 0, ""},
        ConditionCase{"expect value Probe.m_Panel.activeSelf true", 0, ""},
        ConditionCase{"expect value Probe.m_Panel.name \"Ok\"", 0, ""},
        ConditionCase{"expect value Tests.Probe.m_Count 3", 0, ""},
        ConditionCase{"expect value Probe.m_Token \"other\"", 1, "hidden"},
        ConditionCase{"expect count Probe.m_Items 2", 0, ""},
        ConditionCase{"expect count Probe.m_Scores 2", 1, "found 1 entries"},
        ConditionCase{"expect value Session.Coupon 42", 0, ""},
        ConditionCase{"expect scene Test", 0, ""},
        ConditionCase{"expect scene Main-New", 1, "found scene \"Test\""},
        ConditionCase{"expect log \"hello probe\"", 0, ""},
        ConditionCase{"expect no-log \"hello probe\"", 1, "the line \"hello probe\""},
        ConditionCase{"expect pref locale en-GB", 0, ""},
        ConditionCase{"expect pref Autologin 1", 0, ""},
        ConditionCase{"expect pref Autologin \"1\"", 1, "found 1"},
        ConditionCase{"expect no-pref Username", 0, ""},
        ConditionCase{"expect no-pref locale", 1, ""},
        ConditionCase{"expect credential Password s3cret", 0, ""},
        ConditionCase{"expect credential Password wrong", 1, "a different value"},
        ConditionCase{"expect credential Username alice", 1, "nothing stored"},
        ConditionCase{"expect no-credential Username", 0, ""},
        ConditionCase{"expect no-credential Password", 1, "a value stored under \"Password\""},
        // Script mistakes: status 2 with the line.
        ConditionCase{"frames 1\nexpect active LogniPanel.m_LoginButton", 2,
                      "test.drv:2: no component or static field table named 'LogniPanel'"},
        ConditionCase{"expect value Probe.m_Nothing 1", 2, "no field 'm_Nothing' in Probe"},
        // No living Toggle: a known field waits, an unknown one is a mistake at once.
        ConditionCase{"expect value Toggle.isOn true", 1, "found no living Toggle"},
        ConditionCase{"wait value Toggle.isOnn true", 2, "no field 'isOnn' in Toggle"},
        ConditionCase{"expect count Probe.m_Count 1", 2, "not a list or map"},
        ConditionCase{"expect value Session 1", 2, "is a class"},
        ConditionCase{"expect value Probe.m_Count[0] 1", 2, "has no field or entry"}));

TEST_F(ScriptRunnerTest, UnreadableLineStopsBeforeAnyFrame) {
    // The script is read as a whole first, so the valid frames and seconds lines ahead of the bad
    // one must not have moved the clock.
    const long frame = runtime.GetTime().FrameCount();
    EXPECT_EQ(Run("frames 10\nseconds 1\nfly away\n"), Platform::ScriptRunner::Broken);
    EXPECT_EQ(runtime.GetTime().FrameCount(), frame);
    EXPECT_NE(err.str().find("test.drv:3: unknown command 'fly'"), std::string::npos);
}

TEST_F(ScriptRunnerTest, WaitRunsVirtualTimeUntilTheConditionHolds) {
    const double start = runtime.GetTime().UnscaledNow();
    EXPECT_EQ(Run("wait value Probe.m_Count 10"), 0) << err.str();
    const double waited = runtime.GetTime().UnscaledNow() - start;
    // The routine started its two seconds during the two frames of SetUp. About 2 - 2/60 = 1.97 s
    // remain, or some 118 frames, which fits the 110 to 129 that the pattern below allows.
    EXPECT_GT(waited, 1.9);
    EXPECT_LT(waited, 2.1);
    // The condition, the frames and seconds it took, and the longest frame in real time.
    EXPECT_TRUE(std::regex_search(
        out.str(), std::regex("driver: 1: wait value Probe.m_Count 10: held after 1[12][0-9] "
                              "frames, [12]\\.[0-9]{3} s \\(worst frame [0-9]+\\.[0-9] ms, "
                              "[0-9]+\\.[0-9] ms in all\\)\n")))
        << out.str();
}

TEST_F(ScriptRunnerTest, WaitGivesUpAfterItsTimeout) {
    const double start = runtime.GetTime().UnscaledNow();
    EXPECT_EQ(Run("frames 1\nwait value Probe.m_Count 99 0.5"), Platform::ScriptRunner::Failed);
    // The first line takes one frame of 1/60 s and the wait 0.5 s, about 0.517 s together. The
    // tolerance of 0.02 leaves room for roughly one frame.
    EXPECT_NEAR(runtime.GetTime().UnscaledNow() - start, 0.5 + 1.0 / 60.0, 0.02);
    EXPECT_NE(err.str().find("test.drv:2: wait value Probe.m_Count 99: timed out after 0.5"),
              std::string::npos)
        << err.str();
    // Half a second is too short for the routine, so the report shows the initial value.
    EXPECT_NE(err.str().find("found 3"), std::string::npos);
}

TEST_F(ScriptRunnerTest, FailureStopsTheScript) {
    EXPECT_EQ(Run("expect value Probe.m_Count 4\nframes 100"), Platform::ScriptRunner::Failed);
    // A command that runs leaves a line with its number in the output, so its absence shows that
    // the second one was not started.
    EXPECT_EQ(out.str().find("driver: 2:"), std::string::npos);
}

TEST_F(ScriptRunnerTest, SecondsAdvanceScaledTime) {
    // At half speed the command has to run about two unscaled seconds to gain one scaled second.
    runtime.GetTime().SetTimeScale(0.5f);
    const double start = runtime.GetTime().Now();
    EXPECT_EQ(Run("seconds 1"), 0);
    EXPECT_NEAR(runtime.GetTime().Now() - start, 1.0, 1e-3);
    // A paused app still lets the script go on.
    runtime.GetTime().SetTimeScale(0.0f);
    // With a scale of 0 the scaled clock stands still, so waiting on it alone would not end. The
    // call has to return all the same.
    EXPECT_EQ(Run("seconds 1"), 0);
}

TEST_F(ScriptRunnerTest, TapsGoThroughTheEventSystem) {
    int ok = 0, covered = 0, locked = 0;
    // The listeners capture the counters by reference, so they may only fire while this test runs.
    Widget<Engine::UI::Button>("/Canvas/Ok").onClick.AddListener([&] { ++ok; });
    Widget<Engine::UI::Button>("/Canvas/Covered").onClick.AddListener([&] { ++covered; });
    Widget<Engine::UI::Button>("/Canvas/Locked/Go").onClick.AddListener([&] { ++locked; });
    EXPECT_EQ(Run("tap /Canvas/Ok\ntap Probe.m_Panel\ntap /Canvas/Covered\ntap /Canvas/Locked/Go"),
              0)
        << err.str();
    // Ok is tapped twice, once by its path and once through the Probe field that refers to it. The
    // tap on Covered lands on Cover, and the group blocks Go. Neither is an error, because a tap
    // behaves like a finger: the script goes on with status 0.
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(covered, 0);
    EXPECT_EQ(locked, 0);
}

// A 400 x 400 scroll view over a 2000-unit list, its top at the view's top.
constexpr const char* kListScene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"name": "Scroll", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [400, 400]}},
      {"type": "Image"},
      {"type": "ScrollRect", "fields": {"content": "/Canvas/Scroll/Content", "horizontal": false,
        "movementType": "Clamped", "inertia": false}}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "fields": {
       "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 2000]}}]}]},
    {"name": "Beside", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 600], "sizeDelta": [400, 200]}},
      {"type": "Image"}]}
  ]}
]})";

TEST_F(ScriptRunnerTest, WheelTurnsOverItsTargetAndReportsTheFramesItTook) {
    std::ofstream(Dir() / "List.scene.json") << kListScene;
    std::string error;
    ASSERT_TRUE(runtime.LoadSceneNow("List", &error)) << error;
    // The new scene needs a layout before the wheel can find the scroll view on screen.
    runtime.StepFrames(2);
    // The transform is returned by its base type. The cast gives null if it is no RectTransform,
    // which the next line catches.
    auto* content = dynamic_cast<Engine::RectTransform*>(
        &runtime.Find("/Canvas/Scroll/Content")->GetTransform());
    ASSERT_NE(content, nullptr);
    // Read from the widget, so the expected positions below follow its setting instead of a copied
    // number.
    const float notch =
        runtime.Find("/Canvas/Scroll")->GetComponent<Engine::UI::ScrollRect>()->scrollSensitivity;

    // Positive notches go down the list: the content moves up.
    EXPECT_EQ(Run("wheel /Canvas/Scroll 5"), 0) << err.str();
    // The list starts at its top, at 0, so the whole distance comes from the five notches.
    EXPECT_NEAR(content->anchoredPosition.y, 5 * notch, 1e-3f);
    const long frame = runtime.GetTime().FrameCount();
    EXPECT_EQ(Run("wheel /Canvas/Scroll 100 10"), 0) << err.str();
    // The notches are spread over exactly the frames that were asked for.
    EXPECT_EQ(runtime.GetTime().FrameCount(), frame + 10);
    // A list of 2000 units in a view of 400 can move by 2000 - 400 = 1600, and clamped movement
    // stops there however many notches are left.
    EXPECT_NEAR(content->anchoredPosition.y, 1600, 1e-3f); // the end of the list
    // Ten frames of 1/60 s are 0.1667 s, printed with three digits, so the pattern accepts a last
    // digit of 6 or 7. The frame times in brackets vary from run to run, so only their form is
    // checked.
    EXPECT_TRUE(std::regex_search(
        out.str(), std::regex("driver: 1: wheel turned for 10 frames, 0\\.16[67] s \\(mean frame "
                              "[0-9]+\\.[0-9] ms, worst frame [0-9]+\\.[0-9] ms\\)\n")))
        << out.str();
    EXPECT_EQ(Run("wheel /Canvas/Scroll -2 2"), 0) << err.str();
    // Negative notches go back up, counted from the clamped end and not from the distance that was
    // cut off.
    EXPECT_NEAR(content->anchoredPosition.y, 1600 - 2 * notch, 1e-3f);

    // Over something else the list stays where it is.
    EXPECT_EQ(Run("wheel /Canvas/Beside 3"), 0) << err.str();
    EXPECT_NEAR(content->anchoredPosition.y, 1600 - 2 * notch, 1e-3f);
    // A target that does not exist is a mistake in the script, unlike one that the wheel merely
    // has no effect on.
    EXPECT_EQ(Run("wheel /Nowhere 3"), Platform::ScriptRunner::Broken);
    EXPECT_NE(err.str().find("test.drv:1: wheel: "), std::string::npos) << err.str();
}

TEST_F(ScriptRunnerTest, TapOnAControlNeverLaidOutTouchesNothing) {
    // Hidden from the start: no screen rectangle; a press at the corner would
    // reach whatever lies there.
    Engine::GameObject& hidden = runtime.CreateGameObject("Late", runtime.Find("/Canvas"));
    // Switched off before the rectangle and the button are added, so no layout gives it an area.
    hidden.SetActive(false);
    hidden.UseRectTransform();
    hidden.AddComponent<Engine::UI::Button>();
    const long frame = runtime.GetTime().FrameCount();
    EXPECT_EQ(Run("tap /Canvas/Late"), 0);
    // The command still runs its two frames, although nothing is pressed.
    EXPECT_EQ(runtime.GetTime().FrameCount(), frame + 2);
    // No press may be left behind, as it would act on whatever the script does next.
    EXPECT_FALSE(runtime.GetInput().GetMouseButton(0));
    EXPECT_NE(out.str().find("no area on screen"), std::string::npos);
}

TEST_F(ScriptRunnerTest, TapOnNothingIsAScriptError) {
    EXPECT_EQ(Run("tap /Nowhere"), Platform::ScriptRunner::Broken);
    // The name resolves here, but to a number, and there is nothing on screen to tap.
    EXPECT_EQ(Run("tap Probe.m_Count"), Platform::ScriptRunner::Broken);
    EXPECT_NE(err.str().find("does not name an object"), std::string::npos);
}

TEST_F(ScriptRunnerTest, TypeReplacesTheTextAsAUserWould) {
    auto& field = Widget<Engine::UI::InputField>("/Canvas/Name");
    std::vector<std::string> changes;
    // Takes the text by value and keeps a copy of every state that the field goes through.
    field.onValueChanged.AddListener([&](std::string text) { changes.push_back(text); });
    // Å takes two bytes in UTF-8, so the check also shows that a character of more than one byte
    // arrives whole. The old text Bob has to be gone.
    EXPECT_EQ(Run("type /Canvas/Name \"Ålice\"\nexpect text /Canvas/Name Ålice"), 0)
        << err.str() << out.str();
    ASSERT_FALSE(changes.empty());
    // Only the final state is fixed; how many changes lead up to it is left open.
    EXPECT_EQ(changes.back(), "Ålice");
    EXPECT_EQ(out.str().find("warning"), std::string::npos);
}

TEST_F(ScriptRunnerTest, TypingIntoAFieldThatGoesAwayMidWayStopsQuietly) {
    auto& field = Widget<Engine::UI::InputField>("/Canvas/Name");
    Engine::GameObject& object = field.GetGameObject();
    // The first change already destroys the object, with the rest of the word still to be typed.
    // The runner must notice this and not touch the field again. Neither reference of this test
    // may be used after the run.
    field.onValueChanged.AddListener([&](std::string) { runtime.Destroy(object); });
    // An object that is gone counts as inactive, so the second line holds.
    EXPECT_EQ(Run("type /Canvas/Name \"Carol\"\nexpect inactive /Canvas/Name"), 0) << err.str();
}

TEST_F(ScriptRunnerTest, KeysArePressedForOneFrame) {
    EXPECT_EQ(Run("key Escape\nkey Escape"), 0);
    // Two commands in a row count as two presses, so the key has to be released in between. A key
    // held across both would be seen going down once.
    EXPECT_EQ(TheProbe().escapes, 2);
    EXPECT_EQ(Run("key Hyper"), Platform::ScriptRunner::Broken);
    EXPECT_NE(err.str().find("unknown key 'Hyper'"), std::string::npos);
}

TEST_F(ScriptRunnerTest, PostsMessagesByNameWithTheirPayloads) {
    EXPECT_EQ(Run("post ChangeScene Main-New\npost MenuLogin true\npost MenuLogin \"false\"\n"
                  "post MenuMain"),
              0)
        << err.str();
    Probe& probe = TheProbe();
    EXPECT_EQ(probe.texts, (std::vector<std::string>{"Main-New"}));
    // The quoted "false" is text and does not fit an observer that takes a bool, so only the true
    // arrives. The script still ends with status 0.
    EXPECT_EQ(probe.flags, (std::vector<bool>{true}));
    EXPECT_EQ(probe.plainPosts, 1);
    // The name is looked up among the fields of the registered MessageType table.
    EXPECT_EQ(Run("post MenuNowhere"), Platform::ScriptRunner::Broken);
    EXPECT_NE(err.str().find("no MessageType named 'MenuNowhere'"), std::string::npos);
}

TEST_F(ScriptRunnerTest, DumpShowsTheTreeWithoutSecrets) {
    EXPECT_EQ(Run("dump"), 0);
    // Copied, because the next run clears the stream.
    const std::string dump = out.str();
    EXPECT_NE(dump.find("/Canvas/Ok/Label  [active]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("/Hidden  [inactive]"), std::string::npos);
    EXPECT_NE(dump.find("\"m_Count\":3"), std::string::npos);
    EXPECT_NE(dump.find("\"m_Panel\":\"/Canvas/Ok\""), std::string::npos);
    // The password field and the token are part of the dumped tree, but their values must not be.
    EXPECT_EQ(dump.find("hunter2"), std::string::npos);
    EXPECT_EQ(dump.find("tok-123"), std::string::npos);
    // With a target the dump is limited to that value, here one list entry as JSON.
    EXPECT_EQ(Run("dump Probe.m_Items[0]"), 0);
    EXPECT_NE(out.str().find("{\"m_Name\":\"a\",\"m_Price\":1}"), std::string::npos) << out.str();
}

TEST_F(ScriptRunnerTest, VariablesComeFromTheEnvironmentAndTheirValuesAreNotEchoed) {
    ::setenv("BRINDLE_DRIVER_TEST_NAME", "Carol Ånd", 1);
    // The status is kept in a variable so that the environment can be restored before anything is
    // checked. Removing the variable at that point is harmless, as its value was taken when the
    // script was parsed.
    const int status = Run("type /Canvas/Name \"${BRINDLE_DRIVER_TEST_NAME}\"\n"
                           "expect text /Canvas/Name \"${BRINDLE_DRIVER_TEST_NAME}\"");
    ::unsetenv("BRINDLE_DRIVER_TEST_NAME");
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(Widget<Engine::UI::InputField>("/Canvas/Name").GetText(), "Carol Ånd");
    // The echo shows the line as written, with the name of the variable.
    EXPECT_NE(out.str().find("driver: 1: type /Canvas/Name \"${BRINDLE_DRIVER_TEST_NAME}\""),
              std::string::npos)
        << out.str();
    // The new name must have reached the field, but not the output.
    EXPECT_EQ(out.str().find("Carol"), std::string::npos) << out.str();
    // Unset: a script error before any frame runs.
    const long frame = runtime.GetTime().FrameCount();
    EXPECT_EQ(Run("frames 5\ntype /Canvas/Name ${BRINDLE_DRIVER_TEST_NAME}"),
              Platform::ScriptRunner::Broken);
    EXPECT_EQ(runtime.GetTime().FrameCount(), frame);
    EXPECT_NE(err.str().find("test.drv:2: the environment variable BRINDLE_DRIVER_TEST_NAME is "
                             "not set"),
              std::string::npos)
        << err.str();
}

// Mail as brindle-server's outbox writes it.
void WriteMail(const fs::path& file, const std::string& code, int secondsAgo = 0) {
    // Lets a test begin without any outbox and have it appear together with its first mail.
    fs::create_directories(file.parent_path());
    // Binary mode keeps the line ends as written on every platform.
    std::ofstream(file, std::ios::binary)
        << "From: Brindle <no-reply@brindle.invalid>\r\nTo: <demo@example.com>\r\n"
           "Subject: Your Brindle confirmation code\r\n\r\nHello demo,\r\n\r\n"
           "Your confirmation code for the user name demo is:\r\n\r\n"
        << code << "\r\n\r\nEnter it in the app.\r\n";
    // Set after the stream has closed. With the default of 0 the mail counts as written just now.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

TEST_F(ScriptRunnerTest, TypeMailCodeTypesTheNewestMailsCodeWithoutShowingIt) {
    const fs::path outbox = Dir() / "outbox";
    // The ages make the second mail the newest proper one. The third is newer still, but its name
    // starts with a dot, so 999999 must not be typed.
    WriteMail(outbox / "20240101T100000.000Z-000000.eml", "111111", 60);
    WriteMail(outbox / "20240101T100100.000Z-000001.eml", "482913", 30);
    WriteMail(outbox / ".20240101T100200.000Z-000002.tmp", "999999", 0);
    ::setenv("BRINDLE_DRIVER_TEST_OUTBOX", outbox.c_str(), 1);
    const int status = Run("type-mail-code /Canvas/Name ${BRINDLE_DRIVER_TEST_OUTBOX}");
    ::unsetenv("BRINDLE_DRIVER_TEST_OUTBOX");
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(Widget<Engine::UI::InputField>("/Canvas/Name").GetText(), "482913");
    // The code may show up in the field, but not in the output.
    EXPECT_EQ(out.str().find("482913"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("warning"), std::string::npos) << out.str();
}

TEST_F(ScriptRunnerTest, TypeMailCodeWaitsForAMailItHasNotUsed) {
    const fs::path outbox = Dir() / "outbox";
    WriteMail(outbox / "a.eml", "111111", 30);
    // The next mail comes while the app runs, after the first code was typed.
    int frames = 0;
    // Runs after each frame. Frame 90 comes after 1.5 s of virtual time, well inside the 5 s that
    // the second command allows.
    const auto later = [&] {
        if (++frames == 90)
            WriteMail(outbox / "b.eml", "222222");
    };
    // The path is quoted in the script, as a temporary folder may have blanks in its name.
    const std::string script = "type-mail-code /Canvas/Name \"" + outbox.string() +
                               "\"\ntype-mail-code /Canvas/Password \"" + outbox.string() + "\" 5";
    EXPECT_EQ(Run(script, later), 0) << err.str();
    EXPECT_EQ(Widget<Engine::UI::InputField>("/Canvas/Name").GetText(), "111111");
    // The old mail was still in the folder when the second command began. Typing 111111 again
    // would mean that a used mail was accepted.
    EXPECT_EQ(Widget<Engine::UI::InputField>("/Canvas/Password").GetText(), "222222");
    EXPECT_GE(frames, 90);
    EXPECT_NE(out.str().find("driver: 2: a code read after"), std::string::npos) << out.str();
}

TEST_F(ScriptRunnerTest, TypeMailCodeFailsClearlyWithoutAUsableMail) {
    const fs::path outbox = Dir() / "outbox";
    const std::string line = "type-mail-code /Canvas/Name \"" + outbox.string() + "\" 0.5";
    struct Case {
        // Brings the outbox into the state that the case needs.
        std::function<void()> prepare;
        std::string message;
    };
    // The order matters, as both cases share one folder: the first needs it without mail, and the
    // second leaves a.eml behind. In that mail the digits stand inside a sentence and are too few
    // anyway.
    const Case cases[] = {
        {[] {}, "no mail in \"" + outbox.string() + "\""},
        {[&] { WriteMail(outbox / "a.eml", "Your code is 12."); },
         "the newest mail, a.eml, has no code on a line of its own"},
    };
    for (const auto& c : cases) {
        c.prepare();
        const double start = runtime.GetTime().UnscaledNow();
        EXPECT_EQ(Run(line), Platform::ScriptRunner::Failed) << c.message;
        // Virtual time, so the full timeout is run through without half a second of real waiting.
        EXPECT_NEAR(runtime.GetTime().UnscaledNow() - start, 0.5, 0.05);
        EXPECT_NE(err.str().find("test.drv:1: type-mail-code: timed out after 0.5"),
                  std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // Typed once, the same mail does not serve a second time.
    WriteMail(outbox / "b.eml", "333333");
    EXPECT_EQ(Run(line + "\n" + line), Platform::ScriptRunner::Failed);
    EXPECT_NE(err.str().find("test.drv:2:"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("newer than b.eml, whose code was typed"), std::string::npos)
        << err.str();
    // The report names the file of the used mail, but not its code.
    EXPECT_EQ(err.str().find("333333"), std::string::npos);
    // A misspelt target is a script error at once.
    const long frame = runtime.GetTime().FrameCount();
    EXPECT_EQ(Run("type-mail-code LogniPanel.m_Field \"" + outbox.string() + "\""),
              Platform::ScriptRunner::Broken);
    // The target is checked before the wait for a mail begins. Otherwise a misspelt name would
    // show only after a mail had come or the timeout had passed.
    EXPECT_EQ(runtime.GetTime().FrameCount(), frame);
}

TEST_F(ScriptRunnerTest, MailConditionReadsTheNewestMailsLines) {
    const fs::path outbox = Dir() / "outbox";
    const std::string folder = "\"" + outbox.string() + "\"";
    // The folder does not exist yet. That is a condition that fails and not a mistake in the
    // script, since mail may still come.
    EXPECT_EQ(Run("expect mail " + folder + " demo"), Platform::ScriptRunner::Failed);
    EXPECT_NE(err.str().find("no mail in"), std::string::npos) << err.str();
    WriteMail(outbox / "a.eml", "482913");
    // One line from the headers and one from the body, both matched as whole lines.
    EXPECT_EQ(Run("expect mail " + folder +
                  " \"Subject: Your Brindle confirmation code\"\n"
                  "expect mail " +
                  folder + " \"Enter it in the app.\""),
              0)
        << err.str();
    EXPECT_EQ(Run("expect mail " + folder + " maria"), Platform::ScriptRunner::Failed);
    EXPECT_NE(err.str().find("the newest mail, \"a.eml\", has no such line"), std::string::npos)
        << err.str();
    // The report says which mail was read without quoting it, as its lines may hold a code.
    EXPECT_EQ(err.str().find("482913"), std::string::npos);
}

TEST_F(ScriptRunnerTest, ScreenshotWithoutRendererOnlyWarns) {
    EXPECT_EQ(Run("screenshot shot.png"), 0);
    // The warning goes to the runtime's log, and the script still succeeds, so the same script can
    // run with and without a renderer.
    EXPECT_TRUE(log->Contains("no renderer"));
    // The path is relative to the working directory, so a file of that name left there would also
    // fail this check.
    EXPECT_FALSE(fs::exists("shot.png"));
}

} // namespace
