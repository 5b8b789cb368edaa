/*
 * Turns the load status into a coarse progress figure; a failed load also gives 1, meaning
 * finished, not successful.
 */
#include "platform/engine/SceneLoadOperation.h"

#include "platform/engine/GameObject.h"

namespace Engine {

float SceneLoadOperation::Progress() const {
    switch (m_Status) {
    case Status::Queued:
        return 0.0f;
    case Status::Built:
        return 0.5f;
    case Status::Done:
    case Status::Failed:
        return 1.0f;
    }
    return 0.0f;
}

} // namespace Engine
