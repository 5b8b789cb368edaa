/*
 * Gives each texture source its id once, as it is constructed.
 */
#include "platform/engine/render/TextureSource.h"

#include "platform/engine/render/NextResourceId.h"

namespace Engine {

TextureSource::TextureSource() : m_TextureId(NextResourceId()) {}

} // namespace Engine
