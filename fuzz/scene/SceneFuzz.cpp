// Scene files from outside bytes: loaded, placed, run for a few frames,
// copied with Instantiate and replaced by an empty scene. Every failure must
// be a refused load, never a crash, a leak or undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace {

enum class Mood { Calm, Busy, Gone };

struct Entry {
    std::string m_Label;
    int m_Count{0};
    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "m_Label", m_Label);
        Engine::Field(v, "m_Count", m_Count);
    }
};

} // namespace

template <> struct Engine::EnumInfo<Mood> {
    static constexpr EnumEntry entries[] = {{"Calm", 0}, {"Busy", 1}, {"Gone", 2}};
};

namespace {

// Every kind of field, and hooks that act on what the scene says: the mood
// decides whether the component deactivates or destroys what it refers to.
class FuzzProbe final : public Engine::Component {
public:
    bool m_Flag{false};
    std::int32_t m_Int{0};
    std::int64_t m_Long{0};
    float m_Float{0.0f};
    double m_Double{0.0};
    std::string m_Text;
    glm::vec2 m_Vec2{0.0f};
    glm::vec3 m_Vec3{0.0f};
    glm::vec4 m_Colour{1.0f};
    glm::quat m_Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Mood m_Mood{Mood::Calm};
    Entry m_Entry;
    std::vector<Entry> m_Entries;
    std::vector<int> m_Numbers;
    std::map<std::string, int> m_Table;
    std::optional<float> m_Maybe;
    Engine::Ref<Engine::GameObject> m_Object;
    Engine::Ref<FuzzProbe> m_Peer;
    Engine::Ref<Engine::Transform> m_Placement;
    std::vector<Engine::Ref<FuzzProbe>> m_Peers;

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
        Engine::Field(v, "m_Mood", m_Mood);
        Engine::Field(v, "m_Entry", m_Entry);
        Engine::Field(v, "m_Entries", m_Entries);
        Engine::Field(v, "m_Numbers", m_Numbers);
        Engine::Field(v, "m_Table", m_Table);
        Engine::Field(v, "m_Maybe", m_Maybe);
        Engine::Field(v, "m_Object", m_Object);
        Engine::Field(v, "m_Peer", m_Peer);
        Engine::Field(v, "m_Placement", m_Placement);
        Engine::Field(v, "m_Peers", m_Peers);
    }

    void Awake() override { Touch(); }
    void Start() override;
    void Update() override {
        Touch();
        if (m_Mood == Mood::Busy && m_Object)
            m_Object->SetActive(!m_Object->ActiveSelf());
        if (m_Mood == Mood::Gone && m_Peer)
            Engine::Destroy(m_Peer->GetGameObject());
        if (m_Placement)
            m_Placement->localPosition += m_Vec3;
    }
    void OnDestroy() override { Touch(); }

private:
    // Reads through every handle, so that a dangling one shows under ASan.
    void Touch() {
        std::size_t sum = m_Text.size();
        if (m_Object)
            sum += m_Object->Name().size() + m_Object->ChildCount();
        if (m_Peer)
            sum += m_Peer->m_Text.size();
        if (m_Placement)
            sum += static_cast<std::size_t>(m_Placement->GetGameObject().Layer());
        for (const auto& peer : m_Peers)
            if (peer)
                sum += peer->m_Numbers.size();
        m_Long += static_cast<std::int64_t>(sum & 0xff);
    }
};

// Out of the class: clang 14 cannot emit an inline coroutine with these
// sanitizers ("cannot represent a difference across sections").
Engine::Routine Wander(Engine::Ref<FuzzProbe> self) {
    for (int i = 0; i < 3 && self; ++i) {
        co_await Engine::NextFrame();
        if (self && self->m_Peer)
            self->m_Peer->m_Int += 1;
    }
}

void FuzzProbe::Start() {
    if (m_Flag)
        StartRoutine(Wander(Engine::Ref<FuzzProbe>(this)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine::Runtime runtime;
    runtime.GetLog().ClearSinks();
    runtime.Types().RegisterComponent<FuzzProbe>("Fuzz.Probe");

    std::string text(reinterpret_cast<const char*>(data), size);
    auto op = runtime.LoadSceneFromText("fuzz", std::move(text));
    runtime.StepFrames(3);
    if (op->Succeeded()) {
        std::vector<Engine::Ref<Engine::GameObject>> roots;
        for (const auto& root : runtime.Roots())
            roots.emplace_back(root.get());
        for (const auto& root : roots)
            if (root)
                Engine::Instantiate(*root);
        runtime.StepFrames(3);
        runtime.LoadSceneFromText("empty", "{}");
        runtime.StepFrames(3);
    }
    return 0;
}
