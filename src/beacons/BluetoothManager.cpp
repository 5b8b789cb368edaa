#include "beacons/BluetoothManager.h"

#include "platform/engine/Runtime.h"

namespace Brindle::Framework::Beacons {

void BluetoothManager::Awake() {
    s_Instance = this;
}

void BluetoothManager::OnDestroy() {
    if (s_Instance.Get() == this)
        s_Instance.Reset();
}

void BluetoothManager::Init() {
    // The radio interface arrives with the scanner's own work; until then a
    // placed scanner says plainly that it does not scan.
    GetRuntime().GetLog().Warning("BluetoothManager: no Bluetooth LE adapter; not scanning.");
    IsScanning = false;
}

void BluetoothManager::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "IsScanning", IsScanning);
}

} // namespace Brindle::Framework::Beacons
