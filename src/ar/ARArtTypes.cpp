/*
 * Makes the picture and motion components known to the type registry that the caller passes in.
 */
#include "ar/ARArtTypes.h"

#include "ar/ARArtMotion.h"
#include "ar/ARArtPicture.h"
#include "platform/engine/TypeRegistry.h"

namespace Brindle::Framework::AR {

void RegisterARArtTypes(Engine::TypeRegistry& types) {
    types.RegisterComponent<ARArtPicture>();
    types.RegisterComponent<ARArtMotion>();
}

} // namespace Brindle::Framework::AR
