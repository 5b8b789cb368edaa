#pragma once

#include "menu/AccountPanel.h"
#include "menu/CouponsPanel.h"
#include "menu/CredentialsPanel.h"
#include "menu/LoginPanel.h"
#include "menu/ProductsPanel.h"
#include "menu/RegisterPanel.h"
#include "menu/SettingsPanel.h"
#include "menu/ShopsPanel.h"
#include "menu/StoryPanel.h"
#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"

namespace Brindle::Framework::UI {

// Decides what the main scene shows: the login panel first, then the main
// menu's own view, and whichever panel a menu message asks for. Panels never
// call each other; they post, and the main menu switches. It also starts the
// scan and the minigame and signs the user out.
class MainMenu final : public Engine::Component {
public:
    Engine::Ref<CouponsPanel> m_CouponsPanel;
    Engine::Ref<ProductsPanel> m_ProductsPanel;
    Engine::Ref<StoryPanel> m_StoryPanel;
    Engine::Ref<LoginPanel> m_LoginPanel;
    Engine::Ref<AccountPanel> m_AccountPanel;
    Engine::Ref<SettingsPanel> m_SettingsPanel;
    Engine::Ref<ShopsPanel> m_ShopsPanel;
    Engine::Ref<RegisterPanel> m_RegisterPanel;
    Engine::Ref<CredentialsPanel> m_CredentialsPanel;
    Engine::Ref<Engine::UI::Button> m_OpenCouponsButton;
    Engine::Ref<Engine::UI::Button> m_OpenProductsButton;
    Engine::Ref<Engine::UI::Button> m_AccountButton;
    Engine::Ref<Engine::UI::Button> m_ExitButton;
    Engine::Ref<Engine::UI::Button> m_PlayGameButton;
    Engine::Ref<Engine::UI::Button> m_SettingsButton;
    Engine::Ref<Engine::UI::Button> m_ScanButton;
    Engine::Ref<Engine::UI::Button> m_ShopsButton;
    Engine::Ref<Engine::RectTransform> m_MainMenuPanel;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Init();
    void ClearSavedData();
    void DisablePanels();
    void EnableLogin();
    void EnableRegister();
    void EnableCredentials();
    void EnableStory();
    void EnableAccount();
    void EnableSettings();
    void EnableShops();
    void EnableProducts();
    void EnableMainMenu();
    void ExitApp(bool keepCredentials);
    void PlayMinigame();
    void StartScan();

private:
    void WireButtons();
    // Every panel field in the order DisablePanels hides them.
    std::vector<BrindlePanel*> Panels() const;
    template <class T> static void Enable(const Engine::Ref<T>& panel) {
        if (T* target = panel.Get())
            target->EnablePanel();
    }
    void SignOut();
};

} // namespace Brindle::Framework::UI
