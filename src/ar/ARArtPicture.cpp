/*
 * Turns the time played into an index in a row of pictures and gives the Image a new sprite only
 * when that index changes.
 */
#include "ar/ARArtPicture.h"

#include <cmath>

#include "platform/engine/Field.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/ui/Image.h"

namespace Brindle::Framework::AR {

int ARArtPicture::FrameAt(int count, float framesPerSecond, bool pingPong, float seconds) {
    // Also keeps the divisions below from dividing by zero, which a count of 0 or, with pingPong,
    // of 1 would cause.
    if (count <= 1 || framesPerSecond <= 0.0f || seconds <= 0.0f)
        return 0;
    const auto step = static_cast<long long>(std::floor(seconds * framesPerSecond));
    if (!pingPong)
        return static_cast<int>(step % count);
    // There and back: 0, 1, ..., n-1, n-2, ..., 1, then 0 again.
    const long long cycle = 2LL * (count - 1);
    // With 4 pictures the cycle is 6, so steps 0 to 6 show 0, 1, 2, 3, 2, 1, 0; step 4 gives 6 - 4
    // = 2.
    const long long at = step % cycle;
    return static_cast<int>(at < count ? at : cycle - at);
}

void ARArtPicture::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "frames", frames);
    Engine::Field(v, "framesPerSecond", framesPerSecond);
    Engine::Field(v, "pingPong", pingPong);
    Engine::Field(v, "time", time);
}

void ARArtPicture::OnEnable() {
    // Forgets the last frame, so the sprite is set again even if the index has not changed.
    m_Shown = -1;
    Show();
}

void ARArtPicture::Update() {
    // A still picture does not advance its time.
    if (framesPerSecond <= 0.0f || frames.size() < 2)
        return;
    time += GetRuntime().GetTime().DeltaTime();
    Show();
}

void ARArtPicture::Show() {
    const int frame = FrameAt(static_cast<int>(frames.size()), framesPerSecond, pingPong, time);
    // FrameAt gives 0 for an empty row, so the emptiness test is what protects the indexing below.
    if (frame == m_Shown || frames.empty())
        return;
    auto* image = GetComponent<Engine::UI::Image>();
    if (!image)
        return;
    image->SetSprite(Engine::SpriteOf(frames[static_cast<std::size_t>(frame)]));
    // Recorded only once the sprite is set; without an Image, the next call tries again.
    m_Shown = frame;
}

} // namespace Brindle::Framework::AR
