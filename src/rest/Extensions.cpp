/*
 * Indexes product assets by id and posts audio requests on the message bus, which the two audio
 * helpers look up anew through Bus on each call.
 */
#include "rest/Extensions.h"

#include <string>

#include "platform/bus/MessageBus.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Runtime.h"
#include "shell/messages/MessageType.h"

namespace Orvane::Framework {

namespace {

// Without a runtime there is no log to write to either, so that case returns null silently; a
// runtime without a bus is logged under the operation's name. Callers must check for null and then
// post nothing.
Platform::MessageBus* Bus(const char* operation) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (!runtime)
        return nullptr;
    auto* bus = runtime->Services().Get<Platform::MessageBus>();
    if (!bus)
        runtime->GetLog().Error(std::string(operation) + ": no message bus is running.");
    return bus;
}

} // namespace

std::map<int, Brindle::Framework::Data::ProductAsset> Extensions::ToIdAssetDictionary(
    const std::vector<Brindle::Framework::Data::ProductAsset>& productAssets) {
    std::map<int, Brindle::Framework::Data::ProductAsset> byId;
    for (const auto& asset : productAssets) {
        // emplace leaves an existing entry untouched and returns false in second, which is how a
        // repeated id is noticed.
        if (!byId.emplace(asset.id, asset).second)
            if (Engine::Runtime* runtime = Engine::Runtime::Current())
                runtime->GetLog().Warning("ToIdAssetDictionary: asset id " +
                                          std::to_string(asset.id) +
                                          " is given twice; the first one is kept.");
    }
    return byId;
}

void Extensions::PlayAudioClip(Engine::AudioClip* audioClip) {
    if (auto* bus = Bus("PlayAudioClip"))
        bus->Post(Vantor::Framework::MessageType::PlayAudio,
                  Engine::Ref<Engine::AudioClip>(audioClip));
}

void Extensions::StopAudioClip(Engine::GameObject*) {
    if (auto* bus = Bus("StopAudioClip"))
        bus->Post(Vantor::Framework::MessageType::StopAudio);
}

} // namespace Orvane::Framework
