/*
 * Switches the main scene between the login panel, the main menu's own view and the other panels.
 * Awake subscribes the switching methods to the message bus; Start then empties the shared
 * SavedData, wires the buttons and shows the login panel. After that, a bus message that asks for
 * a view first hides the panels and the menu view, while a menu button opens its panel and leaves
 * the menu view active. The minigame and the scan are reached by posting a scene change.
 */
#include "menu/MainMenu.h"

#include "data/SavedData.h"
#include "menu/MenuScenes.h"
#include "menu/MenuWidgets.h"
#include "menu/StoredCredentials.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Runtime.h"
#include "shell/messages/MessageType.h"

namespace Brindle::Framework::UI {

namespace {

using Brindle::Framework::Data::SavedData;
using Vantor::Framework::MessageType;

// The seven observers, in the order they are added; MenuLogin listens on the
// bool channel only.
template <class Visit> void EachObserver(Visit&& visit) {
    // The methods differ in signature, so `visit` has to be a generic callable. Awake and
    // OnDestroy both walk this list, which keeps additions and removals paired; a new message
    // needs only a line here.
    visit(MessageType::MenuMain, &MainMenu::EnableMainMenu);
    visit(MessageType::MenuPostStory, &MainMenu::EnableStory);
    visit(MessageType::MenuProducts, &MainMenu::EnableProducts);
    visit(MessageType::MenuShops, &MainMenu::EnableShops);
    visit(MessageType::MenuRegister, &MainMenu::EnableRegister);
    // The message's bool arrives as keepCredentials: false wipes the stored sign-in before the
    // login panel shows, true leaves it in place.
    visit(MessageType::MenuLogin, &MainMenu::ExitApp);
    visit(MessageType::MenuCredentials, &MainMenu::EnableCredentials);
}

} // namespace

void MainMenu::Awake() {
    auto* bus = GetRuntime().Services().Get<Platform::MessageBus>();
    // Without a bus the menu still starts and its buttons still open panels; only the switching
    // asked for by messages is lost.
    if (!bus) {
        GetRuntime().GetLog().Error("MainMenu: no message bus; menu messages are not heard.");
        return;
    }
    EachObserver([this, bus](int id, auto method) { bus->AddObserver(id, this, method); });
}

void MainMenu::OnDestroy() {
    if (auto* bus = GetRuntime().Services().Get<Platform::MessageBus>())
        EachObserver([this, bus](int id, auto method) { bus->RemoveObserver(id, this, method); });
}

void MainMenu::Start() {
    Init();
}

// The login panel comes last because it can begin a sign-in as soon as it is enabled, and by then
// the old data must be gone and the buttons wired.
void MainMenu::Init() {
    ClearSavedData();
    WireButtons();
    EnableLogin();
}

// Listeners are added, not replaced, so a second call would make one click run its action twice.
void MainMenu::WireButtons() {
    using Click = Engine::Delegate<void()>;
    // The click handlers hold a Ref and test it on each click instead of trusting a raw `this`.
    // The panel is given as a member pointer, so its field is read at click time, not when the
    // button is wired.
    Engine::Ref<MainMenu> self(this);
    auto open = [self](auto member) {
        return Click([self, member] {
            if (MainMenu* menu = self.Get())
                Enable(menu->*member);
        });
    };
    MenuWidgets::OnClick(m_OpenCouponsButton, open(&MainMenu::m_CouponsPanel));
    MenuWidgets::OnClick(m_OpenProductsButton, open(&MainMenu::m_ProductsPanel));
    MenuWidgets::OnClick(m_ShopsButton, open(&MainMenu::m_ShopsPanel));
    MenuWidgets::OnClick(m_AccountButton, open(&MainMenu::m_AccountPanel));
    MenuWidgets::OnClick(m_SettingsButton, open(&MainMenu::m_SettingsPanel));
    MenuWidgets::OnClick(m_PlayGameButton, Click(this, &MainMenu::PlayMinigame));
    MenuWidgets::OnClick(m_ScanButton, Click(this, &MainMenu::StartScan));
    MenuWidgets::OnClick(m_ExitButton, Click(this, &MainMenu::SignOut));
}

// A click carries no argument, so this supplies the choice: signing out by button also wipes the
// stored credentials.
void MainMenu::SignOut() {
    ExitApp(false);
}

void MainMenu::ClearSavedData() {
    SavedData::AssetAudios.clear();
    SavedData::AssetImages.clear();
    SavedData::AssetVideos.clear();
    SavedData::Shops.clear();
    SavedData::Product.reset();
}

// Unassigned panels stay in the list as null, so callers must test each entry. A new panel field
// has to be added here too, or DisablePanels will leave it showing.
std::vector<BrindlePanel*> MainMenu::Panels() const {
    return {m_LoginPanel.Get(),    m_StoryPanel.Get(),    m_CouponsPanel.Get(),
            m_ProductsPanel.Get(), m_ShopsPanel.Get(),    m_AccountPanel.Get(),
            m_SettingsPanel.Get(), m_RegisterPanel.Get(), m_CredentialsPanel.Get()};
}

// Runs on panels that are already hidden as well, and at startup before this menu has enabled one,
// so a panel's OnDisablePanel must cope with having had no show before it.
void MainMenu::DisablePanels() {
    for (BrindlePanel* panel : Panels())
        if (panel)
            panel->DisablePanel();
    MenuWidgets::Show(m_MainMenuPanel, false);
}

// Hiding comes first here and in the methods below; the other way round, DisablePanels would hide
// the panel just enabled.
void MainMenu::EnableLogin() {
    DisablePanels();
    Enable(m_LoginPanel);
}

void MainMenu::EnableRegister() {
    DisablePanels();
    Enable(m_RegisterPanel);
}

void MainMenu::EnableCredentials() {
    DisablePanels();
    Enable(m_CredentialsPanel);
}

void MainMenu::EnableStory() {
    DisablePanels();
    Enable(m_StoryPanel);
}

void MainMenu::EnableAccount() {
    DisablePanels();
    Enable(m_AccountPanel);
}

void MainMenu::EnableSettings() {
    DisablePanels();
    Enable(m_SettingsPanel);
}

void MainMenu::EnableShops() {
    DisablePanels();
    Enable(m_ShopsPanel);
}

void MainMenu::EnableProducts() {
    DisablePanels();
    Enable(m_ProductsPanel);
}

void MainMenu::EnableMainMenu() {
    DisablePanels();
    MenuWidgets::Show(m_MainMenuPanel, true);
}

void MainMenu::ExitApp(bool keepCredentials) {
    if (!keepCredentials)
        StoredCredentials::WipeAll();
    // The wipe above has to be done by now, since the login panel can sign in with stored
    // credentials once it is enabled.
    DisablePanels();
    Enable(m_LoginPanel);
}

// Resets the coupon id and picture before posting, so values left from an earlier game are gone
// when the scene change is handled.
void MainMenu::PlayMinigame() {
    SavedData::MinigameCouponId = -1;
    SavedData::MinigameImage.reset();
    MenuWidgets::Post(MessageType::ChangeScene, MenuScenes::Minigame);
}

void MainMenu::StartScan() {
    MenuWidgets::Post(MessageType::ChangeScene, MenuScenes::Scan);
}

void MainMenu::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_CouponsPanel", m_CouponsPanel);
    Engine::Field(visitor, "m_ProductsPanel", m_ProductsPanel);
    Engine::Field(visitor, "m_StoryPanel", m_StoryPanel);
    Engine::Field(visitor, "m_LoginPanel", m_LoginPanel);
    Engine::Field(visitor, "m_AccountPanel", m_AccountPanel);
    Engine::Field(visitor, "m_SettingsPanel", m_SettingsPanel);
    Engine::Field(visitor, "m_ShopsPanel", m_ShopsPanel);
    Engine::Field(visitor, "m_RegisterPanel", m_RegisterPanel);
    Engine::Field(visitor, "m_CredentialsPanel", m_CredentialsPanel);
    Engine::Field(visitor, "m_OpenCouponsButton", m_OpenCouponsButton);
    Engine::Field(visitor, "m_OpenProductsButton", m_OpenProductsButton);
    Engine::Field(visitor, "m_AccountButton", m_AccountButton);
    Engine::Field(visitor, "m_ExitButton", m_ExitButton);
    Engine::Field(visitor, "m_PlayGameButton", m_PlayGameButton);
    Engine::Field(visitor, "m_SettingsButton", m_SettingsButton);
    Engine::Field(visitor, "m_ScanButton", m_ScanButton);
    Engine::Field(visitor, "m_ShopsButton", m_ShopsButton);
    Engine::Field(visitor, "m_MainMenuPanel", m_MainMenuPanel);
}

} // namespace Brindle::Framework::UI
