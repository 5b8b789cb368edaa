/*
 * Checks the Extensions helpers against the rig's log and message bus. ToIdAssetDictionary is
 * judged by the map it returns and the warning it logs; the audio helpers return nothing, so
 * observers on the bus record what they post.
 */
#include "rest/Extensions.h"

#include "platform/engine/AudioClip.h"
#include "shell/messages/MessageType.h"
#include "support/ToolkitRig.h"

using Brindle::Framework::Data::ProductAsset;
using Orvane::Framework::Extensions;
using Vantor::Framework::MessageType;

namespace {

class OrvaneExtensions : public TestSupport::RigTest<TestSupport::ToolkitRig> {};

ProductAsset Asset(int id, const char* title) {
    ProductAsset asset;
    asset.id = id;
    asset.title = title;
    return asset;
}

TEST_F(OrvaneExtensions, KeysAssetsByIdKeepingTheFirstOfARepeatedId) {
    // The id 7 comes twice, with titles a and c. The first one stays, the second is only reported
    // in the log, and 0 counts as an ordinary id.
    auto byId = Extensions::ToIdAssetDictionary(
        {Asset(7, "a"), Asset(3, "b"), Asset(7, "c"), Asset(0, "d")});
    ASSERT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId.at(7).title, "a");
    EXPECT_EQ(byId.at(3).title, "b");
    EXPECT_EQ(byId.at(0).title, "d");
    EXPECT_TRUE(log->Contains("asset id 7 is given twice"));
    EXPECT_TRUE(Extensions::ToIdAssetDictionary({}).empty());
}

TEST_F(OrvaneExtensions, AudioHelpersPostTheirMessages) {
    std::vector<Engine::AudioClip*> played;
    int stops = 0;
    // The observers must be registered before the helpers are called, as they record the messages
    // into the local variables checked at the end.
    bus->AddObserver<Engine::Ref<Engine::AudioClip>>(
        MessageType::PlayAudio,
        Platform::MessageBus::PayloadHandler<Engine::Ref<Engine::AudioClip>>(
            [&played](Engine::Ref<Engine::AudioClip> clip) { played.push_back(clip.Get()); }));
    bus->AddObserver(MessageType::StopAudio, Platform::MessageBus::Handler([&stops] { ++stops; }));

    Engine::AudioClip clip;
    Extensions::PlayAudioClip(&clip);
    // The stop message carries no payload here, so a null clip still has to post it.
    Extensions::StopAudioClip(nullptr);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], &clip);
    EXPECT_EQ(stops, 1);
}

TEST_F(OrvaneExtensions, WithoutABusTheAudioHelpersOnlyLog) {
    // With the bus taken out of the services the helper has nowhere to post to, and must log that
    // and return.
    runtime.Services().Remove<Platform::MessageBus>();
    Extensions::PlayAudioClip(nullptr);
    EXPECT_TRUE(log->Contains("PlayAudioClip: no message bus is running."));
}

} // namespace
