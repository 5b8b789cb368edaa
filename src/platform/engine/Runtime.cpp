/*
 * Drives the object world one frame at a time: Step runs its stages in a fixed order, from polling
 * and scene loads to rendering and destruction. Objects are owned through m_Roots and their
 * parents' child lists, while m_Components and the routine entries point at components without
 * owning them, so teardown stops a component's routines and drops those pointers before the memory
 * goes. Destroy requests are queued for the last stage and scene loads for an early one, which
 * lets the stages between walk their lists while the hooks they call add to them.
 */
#include "platform/engine/Runtime.h"

#include <algorithm>
#include <chrono>

#include "platform/engine/FrameRenderer.h"
#include "platform/engine/Instantiator.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/ScreenSettings.h"
#include "platform/engine/Transform.h"

namespace Engine {

namespace {

// The first runtime constructed takes this slot and later ones leave it alone. When its holder is
// destroyed the slot becomes null; no other living runtime moves into it.
Runtime* s_Current = nullptr;

// The screen settings the runtime installs: the frame rate is the runtime's.
class RuntimeScreenSettings final : public ScreenSettings {
public:
    explicit RuntimeScreenSettings(Time& time) : m_Time(time) {}
    int TargetFrameRate() const override { return m_Time.TargetFrameRate(); }
    void SetTargetFrameRate(int rate) override { m_Time.SetTargetFrameRate(rate); }

private:
    Time& m_Time;
};

// Bounds the catch-up work of one slow frame. PhysicsStage drops the time still owed once it
// reaches this count.
constexpr int MaxPhysicsStepsPerFrame = 8;

} // namespace

Runtime::Runtime() {
    if (!s_Current)
        s_Current = this;
    m_Log.AddSink(std::make_shared<StderrLogSink>());
    m_Types.RegisterComponent<Transform>("Transform");
    m_Types.RegisterComponent<RectTransform>("RectTransform");
    // Keeps m_Pollers in step with the services. The hook captures this, so it must not be called
    // once the runtime is gone.
    m_Services.SetPollerHook([this](PlatformPoller* added, PlatformPoller* removed) {
        if (added)
            AddPoller(*added);
        if (removed)
            RemovePoller(*removed);
    });
    // The adapter holds a reference to m_Time. The destructor clears the services in its body,
    // while m_Time still exists.
    m_Services.Set<ScreenSettings>(std::make_unique<RuntimeScreenSettings>(m_Time));
}

Runtime::~Runtime() {
    // Objects first, with their OnDisable/OnDestroy, while services still exist.
    while (!m_Roots.empty())
        DestroyNow(*m_Roots.back());
    // A caller may still hold a load operation after the runtime is gone, but the staged objects
    // inside it were built for this runtime, so they are freed here.
    for (auto& op : m_SceneLoads)
        op->m_Staged.clear();
    m_Routines.clear();
    m_DelayedCalls.clear();
    m_Services.Clear();
    m_Pollers.clear();
    if (s_Current == this)
        s_Current = nullptr;
}

Runtime* Runtime::Current() {
    return s_Current;
}

// ---------------------------------------------------------------- frame loop

void Runtime::Step() {
    // This is the frame length, not FixedStep, which is the length of one physics step. The two
    // need not match.
    Step(m_Time.FixedDelta());
}

void Runtime::Step(float deltaSeconds) {
    // Set for the whole frame so that LoadSceneNow refuses to run from a hook. It would free the
    // old scene's objects at once, while a stage may still be walking over them.
    m_InFrame = true;
    m_Time.Advance(deltaSeconds);
    PollStage(deltaSeconds);
    SceneStage();
    StartStage();
    PhysicsStage();
    UpdateStage();
    RoutineStage(RoutineStage::Frame);
    DelayedCallStage();
    LateUpdateStage();
    RenderStage();
    RoutineStage(RoutineStage::EndOfFrame);
    // Runs after the end-of-frame routines, so an object whose destroy was requested in this frame
    // stays in memory through all the stages above. They skip its components by their flags.
    DestroyStage();
    m_Input.BeginFrame();
    m_InFrame = false;
}

void Runtime::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        Step();
}

void Runtime::StepSeconds(double seconds) {
    // The small allowance absorbs rounding in the summed clock. Five steps of 0.02 may add up to
    // slightly less than 0.1, and without it StepSeconds(0.1) would then run a sixth frame. Zero
    // seconds runs no frame.
    double end = m_Time.UnscaledNow() + seconds - 1e-6;
    while (m_Time.UnscaledNow() < end)
        Step();
}

void Runtime::AddPoller(PlatformPoller& poller) {
    if (std::find(m_Pollers.begin(), m_Pollers.end(), &poller) == m_Pollers.end())
        m_Pollers.push_back(&poller);
}

void Runtime::RemovePoller(PlatformPoller& poller) {
    std::erase(m_Pollers, &poller);
}

void Runtime::PollStage(float delta) {
    auto pollers = m_Pollers;
    for (auto* p : pollers)
        p->Poll();
    if (!m_Headless)
        return;
    // Virtual time must not outrun the outside world: while work is in flight
    // a frame waits for it, in real time, up to one frame's length.
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double>(delta);
    while (true) {
        std::vector<PlatformPoller*> busy;
        for (auto* p : m_Pollers)
            if (p->Busy())
                busy.push_back(p);
        // Measured once per round, so with several busy pollers the last waits of a round can run
        // a few milliseconds past the deadline.
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (busy.empty() || left <= 0.0)
            return;
        // A wait blocks on one poller and cannot notice the others. A lone poller may therefore
        // use all the time left, while several take turns of at most 2 ms: with three busy, a
        // round lasts up to about 6 ms.
        double slice = busy.size() == 1 ? left : std::min(left, 0.002);
        bool woke = false;
        for (auto* p : busy) {
            if (p->WaitForActivity(slice)) {
                p->Poll();
                woke = true;
            }
        }
        // Any activity ends the wait, so the frame goes on at once with the new results instead of
        // using up its full length.
        if (woke)
            return;
    }
}

void Runtime::SceneStage() {
    // One step per frame: build a queued load, or activate a built one.
    if (m_SceneLoads.empty())
        return;
    // The copied pointer keeps the operation alive while its hooks run and after its entry is
    // erased. Later loads wait until this one has been activated or has failed.
    auto op = m_SceneLoads.front();
    // A load never starts in the frame that asked for it. Requested in frame 10, it is built in
    // frame 11 at the earliest and activated in frame 12.
    if (op->m_RequestFrame >= m_Time.FrameCount())
        return;
    if (op->m_Status == SceneLoadOperation::Status::Queued) {
        if (!BuildScene(*op))
            m_SceneLoads.erase(m_SceneLoads.begin());
        return;
    }
    ActivateScene(*op);
    m_SceneLoads.erase(m_SceneLoads.begin());
}

void Runtime::StartStage() {
    // Taking the whole queue first means that a component queued by a Start below gets its own
    // Start in the next frame, and that the loop does not walk a growing vector.
    auto queue = std::exchange(m_StartQueue, {});
    for (auto& ref : queue) {
        Component* c = ref.Get();
        if (!c)
            continue;
        // Cleared before the checks, so a component that is skipped because it is disabled can be
        // queued again later.
        c->m_StartQueued = false;
        if (c->m_Started || !c->m_EnableDelivered || c->m_Dying || c->m_DestroyRequested)
            continue;
        // Set before the call, so that QueueStart ignores the component if its own Start enables
        // it again.
        c->m_Started = true;
        c->Start();
    }
}

void Runtime::PhysicsStage() {
    // Returning before time is added means that no backlog builds up while nobody listens, and the
    // first subscriber does not receive a burst of steps.
    if (m_PhysicsStep.Empty())
        return;
    m_PhysicsAccumulator += m_Time.DeltaTime();
    float step = m_Time.FixedStep();
    int steps = 0;
    // Time that does not fill a step is carried over. With a step of 0.02 and a frame of 0.05, two
    // steps run and 0.01 remains for the next frame.
    while (m_PhysicsAccumulator >= step && steps < MaxPhysicsStepsPerFrame) {
        m_PhysicsStep.Invoke(step);
        m_PhysicsAccumulator -= step;
        ++steps;
    }
    if (steps == MaxPhysicsStepsPerFrame)
        m_PhysicsAccumulator = 0.0; // a long stall does not cause a burst later
}

void Runtime::UpdateStage() {
    // Indexed, with the size read again each time, because an Update may add components and
    // reallocate the vector. Those are reached here too, but are skipped until StartStage has
    // started them.
    for (std::size_t i = 0; i < m_Components.size(); ++i) {
        Component* c = m_Components[i];
        if (c->m_Started && c->m_EnableDelivered && !c->m_DestroyRequested && !c->m_Dying)
            c->Update();
    }
}

void Runtime::LateUpdateStage() {
    for (std::size_t i = 0; i < m_Components.size(); ++i) {
        Component* c = m_Components[i];
        if (c->m_Started && c->m_EnableDelivered && !c->m_DestroyRequested && !c->m_Dying)
            c->LateUpdate();
    }
}

void Runtime::RenderStage() {
    if (auto* renderer = m_Services.Get<FrameRenderer>())
        renderer->RenderFrame(*this);
}

RoutineClock Runtime::Clock() const {
    return RoutineClock{m_Time.FrameCount(), m_Time.Now(), m_Time.UnscaledNow()};
}

void Runtime::RoutineStage(Engine::RoutineStage stage) {
    RoutineClock clock = Clock();
    // Routines started during this loop are appended and checked too; their
    // waits begin in this frame, so only end-of-frame waits can resume.
    for (std::size_t i = 0; i < m_Routines.size(); ++i) {
        // Entries are only erased below, so the runner outlives its Tick even
        // when routines started inside it move the entries.
        RoutineRunner* runner = m_Routines[i].runner.get();
        // Only the pointer is copied here. An entry whose routine was stopped stays listed until
        // the erase below, even if its owner has been freed, so IsRunning must be tested before
        // the owner is read.
        const Component* owner = m_Routines[i].owner;
        // A running routine's owner is alive: tearing a component down stops
        // its routines. One whose destroy is pending does not resume again.
        if (!runner->IsRunning() || !runner->WaitsAt(stage) || Doomed(*owner))
            continue;
        runner->Tick(stage, clock);
        ReportFailure(*runner, *owner);
    }
    std::erase_if(m_Routines, [](const RoutineEntry& e) { return !e.runner->IsRunning(); });
}

void Runtime::ReportFailure(const RoutineRunner& runner, const Component& owner) {
    if (runner.Failed() && !runner.IsRunning())
        m_Log.Error("Routine of '" + owner.Name() + "' (" + owner.TypeName() +
                    ") stopped by an exception: " + runner.FailureMessage());
}

bool Runtime::Doomed(const Component& component) {
    return component.m_DestroyRequested || component.m_Dying ||
           component.GetGameObject().IsDestroyRequested();
}

bool Runtime::Doomed(const Object& object) {
    if (const auto* c = dynamic_cast<const Component*>(&object))
        return Doomed(*c);
    if (const auto* go = dynamic_cast<const GameObject*>(&object))
        return go->IsDestroyRequested();
    return false;
}

void Runtime::DelayedCallStage() {
    double now = m_Time.Now();
    double unscaledNow = m_Time.UnscaledNow();
    long frame = m_Time.FrameCount();
    // Due calls are collected by id, because running one may add or cancel others and so move the
    // entries. They run in the order they were registered, not by due time.
    std::vector<DelayedCallId> due;
    for (const auto& call : m_DelayedCalls)
        if (call.frame < frame && (call.realtime ? unscaledNow : now) + 1e-6 >= call.due &&
            !(call.owner && Doomed(*call.owner)))
            due.push_back(call.id);
    for (auto id : due) {
        auto it = std::find_if(m_DelayedCalls.begin(), m_DelayedCalls.end(),
                               [id](const DelayedCall& c) { return c.id == id; });
        if (it == m_DelayedCalls.end())
            continue; // cancelled by an earlier call
        // Moved out and erased before it runs, so the call may cancel its own id or schedule
        // itself again without disturbing the entry being executed.
        DelayedCall call = std::move(*it);
        m_DelayedCalls.erase(it);
        // An empty reference alone would also describe a call that never had an owner; hasOwner
        // tells the two apart, so a call whose owner has gone is dropped and an ownerless one
        // still runs.
        if (call.hasOwner && (!call.owner || Doomed(*call.owner)))
            continue; // gone, or going at the end of this frame
        call.call();
    }
}

void Runtime::DestroyStage() {
    // OnDisable and OnDestroy hooks may request further destroys. The outer loop repeats until
    // none are left, so those objects go in this same frame.
    while (!m_DestroyQueue.empty()) {
        auto queue = std::exchange(m_DestroyQueue, {});
        for (auto& ref : queue) {
            Object* object = ref.Get();
            if (!object)
                continue;
            if (auto* go = dynamic_cast<GameObject*>(object))
                DestroyNow(*go);
            else if (auto* c = dynamic_cast<Component*>(object))
                DestroyComponentNow(*c);
        }
    }
}

// ---------------------------------------------------------------- objects

GameObject& Runtime::CreateGameObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& raw = *object;
    if (parent) {
        raw.m_Parent = parent;
        parent->m_Children.push_back(std::move(object));
    } else {
        // Only roots are given a scene here. Children share the fate of their root, since
        // ActivateScene looks at nothing but the roots.
        raw.m_Scene = m_SceneHandle;
        m_Roots.push_back(std::move(object));
    }
    return raw;
}

void Runtime::Destroy(Object& object) {
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        if (go->m_DestroyRequested)
            return;
        go->m_DestroyRequested = true;
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        if (c->m_DestroyRequested)
            return;
        if (&c->GetGameObject().GetTransform() == c) {
            m_Log.Error("Cannot destroy the Transform of '" + c->Name() +
                        "'; destroy the game object instead");
            return;
        }
        c->m_DestroyRequested = true;
        c->GetGameObject().ForgetLookups();
    } else {
        return; // assets live for the run
    }
    // Nothing is freed yet. The flags set above make a second request return early and make the
    // stages pass over the object until DestroyStage reaches it.
    m_DestroyQueue.emplace_back(&object);
}

void Runtime::TearDown(Component& c) {
    if (c.m_Dying)
        return;
    // OnDisable runs only if an enable was delivered before, so the two stay paired. Routines are
    // stopped first, so none of them is still running when the hook is called.
    if (c.m_EnableDelivered) {
        c.m_EnableDelivered = false;
        StopAllRoutines(c);
        c.OnDisable();
    }
    c.m_Dying = true;
    // Needed a second time because OnDisable may have started routines. From here on m_Dying makes
    // StartRoutine refuse, so OnDestroy cannot start more.
    StopAllRoutines(c);
    CancelAllInvokes(c);
    if (c.m_Awoken)
        c.OnDestroy();
}

void Runtime::DestroyComponentNow(Component& component) {
    TearDown(component);
    std::erase(m_Components, &component);
    // Erasing frees the component, so its object is taken first.
    GameObject& owner = component.GetGameObject();
    auto& list = owner.m_Components;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& c) { return c.get() == &component; });
    if (it != list.end())
        list.erase(it);
    owner.ForgetLookups();
}

void Runtime::DestroyNow(GameObject& object) {
    object.m_DestroyRequested = true;
    object.ForEachComponent([this](Component& c) { TearDown(c); });
    // Hooks may have added components; none of them may outlive the object.
    object.ForEachComponent([this](Component& c) {
        if (!c.m_Dying) {
            c.m_Dying = true;
            StopAllRoutines(c);
            CancelAllInvokes(c);
        }
    });
    // These are plain pointers, so they must leave the update list before the object is freed
    // below.
    std::erase_if(m_Components, [](const Component* c) { return c->m_Dying; });
    std::unique_ptr<GameObject> owned;
    if (GameObject* parent = object.m_Parent) {
        auto& siblings = parent->m_Children;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == &object; });
        if (it != siblings.end()) {
            // Ownership is taken out of the parent's list first and released at the very end, so
            // the list no longer holds the object while its destructor runs.
            owned = std::move(*it);
            siblings.erase(it);
        }
    } else {
        owned = ReleaseRoot(object);
    }
    owned.reset();
}

GameObject& Runtime::Instantiate(const GameObject& original, GameObject* parent) {
    auto copy = Instantiator::Copy(*this, original);
    GameObject& raw = *copy;
    copy->m_Staged = false;
    if (parent) {
        raw.m_Parent = parent;
        parent->m_Children.push_back(std::move(copy));
    } else {
        raw.m_Scene = m_SceneHandle;
        m_Roots.push_back(std::move(copy));
    }
    // Registration and activation are separate passes: the copy is in the tree and all its
    // components are in the update list before RefreshActivation can run a hook.
    raw.ForEachComponent([this](Component& c) { RegisterComponent(c); });
    raw.RefreshActivation();
    return raw;
}

void Runtime::DontDestroyOnLoad(GameObject& object) {
    // The mark goes on the root, so calling this on a child keeps the whole tree it belongs to,
    // siblings included.
    GameObject* root = &object;
    while (root->m_Parent)
        root = root->m_Parent;
    root->m_Scene = SurvivorScene;
}

GameObject* Runtime::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    auto slash = path.find('/');
    auto rootName = path.substr(0, slash);
    // Several roots may share a name, so the search moves on when one lacks the rest of the path.
    // For "/Canvas/Panel/Title" each root named Canvas is asked for "Panel/Title".
    for (const auto& root : m_Roots) {
        if (root->Name() != rootName || root->m_DestroyRequested)
            continue;
        if (slash == std::string_view::npos)
            return root.get();
        if (auto* found = root->Find(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

void Runtime::ForEachObject(const std::function<void(GameObject&)>& visit) const {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        visit(o);
        // Parents are visited before their children. Indexing lets the visitor add children, which
        // are then visited as well. Objects waiting to be destroyed are included, unlike in Find.
        for (std::size_t i = 0; i < o.m_Children.size(); ++i)
            walk(*o.m_Children[i]);
    };
    for (std::size_t i = 0; i < m_Roots.size(); ++i)
        walk(*m_Roots[i]);
}

void Runtime::RegisterComponent(Component& component) {
    if (&component == &component.GetGameObject().GetTransform())
        return; // placement has no per-frame hooks
    m_Components.push_back(&component);
}

void Runtime::QueueStart(Component& component) {
    if (component.m_StartQueued || component.m_Started)
        return;
    component.m_StartQueued = true;
    m_StartQueue.emplace_back(&component);
}

void Runtime::AdoptRoot(std::unique_ptr<GameObject> root, int index) {
    root->m_Parent = nullptr;
    // Any index outside the list, such as -1, appends. The root keeps the scene mark it came with.
    if (index < 0 || index >= static_cast<int>(m_Roots.size()))
        m_Roots.push_back(std::move(root));
    else
        m_Roots.insert(m_Roots.begin() + index, std::move(root));
}

std::unique_ptr<GameObject> Runtime::CreateStaged(std::string name) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    // The flag sits on the root alone, so ActivateScene or Instantiate releases a whole staged
    // tree by clearing one flag.
    object->m_Staged = true;
    return object;
}

void Runtime::AttachStaged(GameObject& parent, std::unique_ptr<GameObject> child) {
    child->m_Parent = &parent;
    child->m_Staged = false; // staged through its root from now on
    parent.m_Children.push_back(std::move(child));
}

std::unique_ptr<GameObject> Runtime::ReleaseRoot(GameObject& root) {
    auto it = std::find_if(m_Roots.begin(), m_Roots.end(),
                           [&](const auto& r) { return r.get() == &root; });
    if (it == m_Roots.end())
        return nullptr;
    auto owned = std::move(*it);
    m_Roots.erase(it);
    return owned;
}

// ---------------------------------------------------------------- scenes

std::shared_ptr<SceneLoadOperation> Runtime::LoadSceneAsync(std::string name) {
    auto op = std::make_shared<SceneLoadOperation>(std::move(name));
    op->m_RequestFrame = m_Time.FrameCount();
    m_SceneLoads.push_back(op);
    return op;
}

std::shared_ptr<SceneLoadOperation> Runtime::LoadSceneFromText(std::string name, std::string text) {
    auto op = LoadSceneAsync(std::move(name));
    op->m_Text = std::move(text);
    op->m_FromText = true;
    return op;
}

bool Runtime::LoadSceneNow(std::string name, std::string* error) {
    SceneLoadOperation op(std::move(name));
    if (m_InFrame) {
        m_Log.Error("LoadSceneNow cannot run inside a frame; use LoadSceneAsync");
        if (error)
            *error = "inside a frame";
        return false;
    }
    if (!BuildScene(op)) {
        if (error)
            *error = op.Error();
        return false;
    }
    ActivateScene(op);
    return true;
}

bool Runtime::BuildScene(SceneLoadOperation& op) {
    std::string file;
    std::string text;
    if (op.m_FromText) {
        file = op.m_SceneName;
        text = op.m_Text;
    } else {
        auto path = m_SceneDir / (op.m_SceneName + ".scene.json");
        file = path.string();
        std::optional<std::string> read;
        // The name must be a single file name. "Menu" reads Menu.scene.json in the scene folder,
        // while "menus/Main" is never read and is reported as not found.
        if (IsSafeRelativePath(op.m_SceneName) && op.m_SceneName.find('/') == std::string::npos)
            read = ReadWholeFile(path);
        if (!read) {
            op.m_Status = SceneLoadOperation::Status::Failed;
            op.m_Error = file + ": scene not found";
            m_Log.Error("Cannot load scene '" + op.m_SceneName + "': " + op.m_Error);
            return false;
        }
        text = std::move(*read);
    }
    std::string error;
    if (!SceneLoader::Build(*this, text, file, op.m_Staged, error)) {
        op.m_Staged.clear();
        op.m_Status = SceneLoadOperation::Status::Failed;
        op.m_Error = error;
        m_Log.Error("Cannot load scene '" + op.m_SceneName + "': " + error);
        return false;
    }
    op.m_Status = SceneLoadOperation::Status::Built;
    return true;
}

void Runtime::ActivateScene(SceneLoadOperation& op) {
    // The old scene goes (survivors stay), then the new one's objects are
    // placed; only then do their hooks run, so every object of the scene
    // exists before any of them awakes or starts.
    for (std::size_t i = m_Roots.size(); i-- > 0;) {
        // Walking backwards keeps the lower indices valid when a root is erased. The bounds are
        // checked again because the hooks run by DestroyNow may have shortened the list further.
        if (i < m_Roots.size() && m_Roots[i]->m_Scene != SurvivorScene)
            DestroyNow(*m_Roots[i]);
    }
    // Changed before the new scene's hooks run, so root objects they create belong to the new
    // scene and leave with it.
    m_SceneHandle = m_NextSceneHandle++;
    m_ActiveScene = op.m_SceneName;
    // Remembers the new roots by address, since hooks may add roots and reallocate m_Roots during
    // the activation pass.
    std::vector<GameObject*> placed;
    for (auto& root : op.m_Staged) {
        // A root already marked as a survivor while it was staged keeps that mark, so later loads
        // leave it in place.
        if (root->m_Scene != SurvivorScene)
            root->m_Scene = m_SceneHandle;
        root->m_Staged = false;
        placed.push_back(root.get());
        m_Roots.push_back(std::move(root));
    }
    op.m_Staged.clear();
    for (auto* root : placed)
        root->ForEachComponent([this](Component& c) { RegisterComponent(c); });
    for (auto* root : placed)
        root->RefreshActivation();
    op.m_Status = SceneLoadOperation::Status::Done;
    m_Log.Info("Scene '" + op.m_SceneName + "' loaded");
}

// ---------------------------------------------------------------- routines

RoutineHandle Runtime::StartRoutine(Component& owner, Routine routine) {
    if (Doomed(owner) || !owner.GetGameObject().ActiveInHierarchy()) {
        m_Log.Warning("Routine couldn't be started because '" + owner.Name() + "' is inactive");
        return {};
    }
    // Registered before its first step, so that stopping the owner's routines
    // from inside that step stops this one too.
    auto runner = std::make_shared<RoutineRunner>(routine.Release());
    m_Routines.push_back(RoutineEntry{&owner, runner});
    runner->Begin(Clock());
    // A routine that throws before its first wait has already ended, and RoutineStage skips ended
    // routines, so its failure has to be logged here.
    ReportFailure(*runner, owner);
    // A routine that ended at once leaves a handle that reads its outcome.
    return RoutineHandle(runner);
}

void Runtime::StopRoutine(Component& owner, const RoutineHandle& handle) {
    auto runner = handle.Lock();
    if (!runner)
        return;
    // A handle to another component's routine is ignored. The entry is only aborted, not erased,
    // because RoutineStage may be walking m_Routines further up the call stack.
    for (auto& e : m_Routines)
        if (e.owner == &owner && e.runner == runner)
            e.runner->Abort();
}

void Runtime::StopAllRoutines(const Component& owner) {
    for (auto& e : m_Routines)
        if (e.owner == &owner)
            e.runner->Abort();
}

DelayedCallId Runtime::Invoke(std::function<void()> call, double seconds, Ref<Object> owner,
                              bool realtime) {
    DelayedCallId id = m_NextCallId++;
    bool hasOwner = static_cast<bool>(owner);
    double base = realtime ? m_Time.UnscaledNow() : m_Time.Now();
    // The due time is fixed now on the chosen clock. The frame number keeps the call out of the
    // current frame, so even a delay of zero runs in the next frame at the earliest.
    m_DelayedCalls.push_back(DelayedCall{id, std::move(call), std::move(owner), hasOwner, realtime,
                                         base + seconds, m_Time.FrameCount()});
    return id;
}

void Runtime::CancelInvoke(DelayedCallId id) {
    std::erase_if(m_DelayedCalls, [id](const DelayedCall& c) { return c.id == id; });
}

void Runtime::CancelAllInvokes(const Object& owner) {
    std::erase_if(m_DelayedCalls,
                  [&](const DelayedCall& c) { return c.hasOwner && c.owner.Get() == &owner; });
}

// ---------------------------------------------------------------- helpers

void Destroy(Object& object) {
    // An object that is neither a game object nor a component has no effect here, just as in
    // Runtime::Destroy.
    if (auto* go = dynamic_cast<GameObject*>(&object))
        go->GetRuntime().Destroy(object);
    else if (auto* c = dynamic_cast<Component*>(&object))
        c->GetRuntime().Destroy(object);
}

GameObject& Instantiate(const GameObject& original, GameObject* parent) {
    return original.GetRuntime().Instantiate(original, parent);
}

void DontDestroyOnLoad(GameObject& object) {
    object.GetRuntime().DontDestroyOnLoad(object);
}

} // namespace Engine
