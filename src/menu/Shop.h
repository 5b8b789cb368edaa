#pragma once

#include <string>

#include "data/Shop.h"
#include "platform/engine/Component.h"
#include "platform/engine/Delegate.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace Brindle::Framework::UI {

// One shop of the shops panel: name, address and category, its map link and
// phone number through the device's link opener, and the info sub-panel.
class Shop final : public Engine::Component {
public:
    using InfoAction = Engine::Delegate<void(int)>;

    Engine::Ref<Engine::UI::Text> m_ShopNameLabel;
    Engine::Ref<Engine::UI::Text> m_ShopAddressLabel;
    Engine::Ref<Engine::UI::Text> m_ShopCategory;
    Engine::Ref<Engine::UI::Button> m_ShopMap;
    Engine::Ref<Engine::UI::Button> m_ShopPhone;
    Engine::Ref<Engine::UI::Button> m_ShopInfoButton;
    int m_Id{0};
    std::string m_MapUrl;
    std::string m_Phone;
    InfoAction m_SetupInfo;

    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Init(const Brindle::Framework::Data::Shop& shop, InfoAction setupShopInfo);
    void RedirectMap();
    void RedirectPhone();
    // Hides the card when the chosen shops leave it out.
    void Filter();

private:
    void ShowInfo();
    static void Open(const std::string& url);
};

} // namespace Brindle::Framework::UI
