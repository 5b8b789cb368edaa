#pragma once

#include "platform/engine/Component.h"

namespace Engine::UI {

// Clips drawing and ray casts of everything below to this object's rectangle
// (a scroll view's viewport).
class RectMask2D : public Component {};

} // namespace Engine::UI
