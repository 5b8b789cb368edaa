#pragma once

namespace Engine {

// How a directional light casts shadows: not at all, with one depth compare
// per pixel (a sharp edge), or filtered over several taps (a soft penumbra).
enum class LightShadows { None, Hard, Soft };

} // namespace Engine
