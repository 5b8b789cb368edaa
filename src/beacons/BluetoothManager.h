#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Brindle::Framework::Beacons {

// The beacon scanner of the scene it is placed in. The sign-in starts it
// through s_Instance, so a scene without one signs in without scanning.
class BluetoothManager : public Engine::Component {
public:
    static inline Engine::Ref<BluetoothManager> s_Instance;

    bool IsScanning{false};

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Starts the scan cycle.
    void Init();
};

} // namespace Brindle::Framework::Beacons
