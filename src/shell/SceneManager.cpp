/*
 * Runs scene changes one at a time, driven by bus messages. A ChangeScene post reaches
 * StartLoadingNewScene, which sets isLoading and starts the routine; that posts
 * ChangeSceneStarted, fades the cover in, waits for the load, posts ChangeSceneEnded with the
 * outcome and fades out. Without a fade cover the waits are zero seconds long.
 */
#include "shell/SceneManager.h"

#include "platform/bus/MessageBus.h"
#include "platform/engine/Runtime.h"
#include "shell/messages/MessageType.h"

namespace Vantor::Framework {

namespace {

Platform::MessageBus* Bus(Engine::Runtime& runtime) {
    return runtime.Services().Get<Platform::MessageBus>();
}

} // namespace

void SceneManager::Awake() {
    GetRuntime().DontDestroyOnLoad(GetGameObject());
    if (auto* bus = Bus(GetRuntime()))
        bus->AddObserver(MessageType::ChangeScene, this, &SceneManager::StartLoadingNewScene);
    else
        GetRuntime().GetLog().Error("SceneManager: no message bus; scene changes are not heard.");
}

void SceneManager::OnDestroy() {
    // Undoes the registration made in Awake, so the bus keeps no callback into a destroyed
    // component.
    if (auto* bus = Bus(GetRuntime()))
        bus->RemoveObserver(MessageType::ChangeScene, this, &SceneManager::StartLoadingNewScene);
}

void SceneManager::StartLoadingNewScene(std::string sceneName) {
    auto* bus = Bus(GetRuntime());
    if (isLoading) {
        // Listeners get the same false for a refused request as for a load that failed.
        if (bus)
            bus->Post(MessageType::ChangeSceneEnded, false);
        return;
    }
    // Set before the routine starts, so a request made during its first step, for instance by a
    // ChangeSceneStarted listener, is already refused.
    isLoading = true;
    StartRoutine(LoadSceneAsynch(std::move(sceneName)));
}

float SceneManager::FadeIn() {
    if (auto* fader = fadeCanvasGroupUI.Get())
        return fader->FadeIn();
    GetRuntime().GetLog().Warning("SceneManager: no fade cover is assigned.");
    return 0.0f;
}

float SceneManager::FadeOut() {
    if (auto* fader = fadeCanvasGroupUI.Get())
        return fader->FadeOut(nullptr);
    return 0.0f;
}

Engine::Routine SceneManager::LoadSceneAsynch(std::string sceneName) {
    Engine::Runtime& runtime = GetRuntime();
    if (auto* bus = Bus(runtime))
        bus->Post(MessageType::ChangeSceneStarted, sceneName);
    // FadeIn starts the fade and returns its length, so the load begins only after that time has
    // passed.
    co_await Engine::WaitSeconds(FadeIn());

    // FIXME(gcc 12): polled a frame at a time, as a capturing lambda made inside
    // the co_await would be destroyed twice and free the operation early.
    std::shared_ptr<Engine::SceneLoadOperation> load = runtime.LoadSceneAsync(sceneName);
    while (!load->IsDone())
        co_await Engine::NextFrame();
    const bool loaded = load->Succeeded();
    if (!loaded)
        runtime.GetLog().Error("SceneManager: scene '" + sceneName +
                               "' could not be loaded: " + load->Error());

    // A load that failed did not complete: the requester hears false, and the
    // cover still lifts over the scene that stayed.
    if (auto* bus = Bus(runtime))
        bus->Post(MessageType::ChangeSceneEnded, loaded);
    co_await Engine::WaitSeconds(FadeOut());
    // Cleared last: a request that arrives during the fade-out is still refused.
    isLoading = false;
}

void SceneManager::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "fadeCanvasGroupUI", fadeCanvasGroupUI);
    Engine::Field(visitor, "isLoading", isLoading);
}

} // namespace Vantor::Framework
