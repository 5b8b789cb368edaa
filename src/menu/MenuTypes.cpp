/*
 * Gives the runtime the menu's component classes in one call; the panel headers arrive through
 * menu/MainMenu.h.
 */
#include "menu/MenuTypes.h"

#include "beacons/BluetoothManager.h"
#include "data/AutomatedLogin.h"
#include "menu/Coupon.h"
#include "menu/LocalisationButton.h"
#include "menu/MainMenu.h"
#include "menu/PictureChooser.h"
#include "menu/Product.h"
#include "menu/Shop.h"
#include "platform/engine/Runtime.h"

namespace Brindle::Framework::UI {

// A new panel or card component needs a line here besides its own header.
void MenuTypes::Register(Engine::Runtime& runtime) {
    Engine::TypeRegistry& types = runtime.Types();
    types.RegisterComponent<MainMenu>();
    types.RegisterComponent<LoginPanel>();
    types.RegisterComponent<RegisterPanel>();
    types.RegisterComponent<CredentialsPanel>();
    types.RegisterComponent<AccountPanel>();
    types.RegisterComponent<ProductsPanel>();
    types.RegisterComponent<ShopsPanel>();
    types.RegisterComponent<CouponsPanel>();
    types.RegisterComponent<StoryPanel>();
    types.RegisterComponent<SettingsPanel>();
    types.RegisterComponent<Product>();
    // This is the component from menu/Shop.h, not the Data::Shop record that LoginPanel receives.
    types.RegisterComponent<Shop>();
    types.RegisterComponent<Coupon>();
    types.RegisterComponent<PictureChooser>();
    types.RegisterComponent<Sarnic::UI::LocalisationButton>();
    types.RegisterComponent<Beacons::BluetoothManager>();
    // The automatic sign-in is an asset that LoginPanel refers to, not a component, so it is
    // registered with the assets as JSON.
    runtime.GetAssets().RegisterJsonAsset<Data::AutomatedLogin>();
}

} // namespace Brindle::Framework::UI
