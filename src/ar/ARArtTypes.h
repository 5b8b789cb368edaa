#pragma once

namespace Engine {
class TypeRegistry;
}

namespace Brindle::Framework::AR {

// The presentation templates' art components (ARArtPicture, ARArtMotion), so
// the scan scene can author them.
void RegisterARArtTypes(Engine::TypeRegistry& types);

} // namespace Brindle::Framework::AR
