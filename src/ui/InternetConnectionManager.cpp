/*
 * Translates the device service's reachability into the Status enum and publishes it as a static
 * field. Nothing is cached: a call or a field visit asks the device again, so the answer can
 * change between two reads.
 */
#include "ui/InternetConnectionManager.h"

#include "platform/device/Device.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"

namespace VantorTech::Utils {

InternetConnectionManager::Status InternetConnectionManager::InternetConnectionState() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    const auto* device = runtime ? runtime->Services().Get<Platform::Device>() : nullptr;
    if (!device)
        return Status::N_A;
    switch (device->Reachability()) {
    case Platform::NetworkReachability::ReachableViaCarrierDataNetwork:
        return Status::Data;
    case Platform::NetworkReachability::ReachableViaLocalAreaNetwork:
        return Status::Wifi;
    case Platform::NetworkReachability::NotReachable:
        break;
    }
    // Reached for NotReachable and for a value without a case above. Callers therefore cannot tell
    // an offline device from a missing runtime or device service, which also gives N_A.
    return Status::N_A;
}

void InternetConnectionManager::RegisterStatics(Engine::TypeRegistry& types) {
    types.RegisterStatics("VantorTech.Utils.InternetConnectionManager",
                          [](Engine::FieldVisitor& visitor) {
                              // Read afresh on every visit; a write lands in this copy and is
                              // dropped.
                              Status state = InternetConnectionState();
                              Engine::Field(visitor, "InternetConnectionState", state);
                          });
}

} // namespace VantorTech::Utils
