/*
 * Sets up a whole menu for a test, in two stages. The constructor resets the static data,
 * registers the services and makes the run-long objects; BuildMenu or StartMenu then creates the
 * scene and fills the panel pointers. After that a test acts through Press, Type and the bus,
 * steps frames, and reads the results from Shown, RequestsTo, the recorded posts or the widgets.
 * Replacements such as UsePicker go between the two stages. SavedData, the dictionary and the
 * pop-up queue are static, so two rigs cannot run side by side without sharing them.
 */
#pragma once

// The main scene built in code the way its scene file lays it out: the main
// menu with its own view and the nine panels, each with real buttons, input
// fields, labels, pictures and indicator objects (the list panels with their
// card templates hidden in their scroll content, the story panel with the
// picker's in-app list), over the run-long objects the start-up scene leaves
// behind (the back-end client pointed at a loopback test server, the loading
// overlay, the pop-up presenter). Preferences and the credential store are in
// memory, the device is simulated and keeps the links it is asked to open.
// Tests press buttons, type into fields and step frames in virtual time;
// every request lands on `server`.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "beacons/BluetoothManager.h"
#include "data/AutomatedLogin.h"
#include "data/SavedData.h"
#include "menu/LocalisationButton.h"
#include "menu/MainMenu.h"
#include "menu/MenuTypes.h"
#include "menu/PictureChooser.h"
#include "platform/ble/SimulatedBle.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/picker/FileGalleryPicker.h"
#include "rest/RestManager.h"
#include "shell/AppEngine.h"
#include "shell/AppSettings.h"
#include "shell/messages/MessageType.h"
#include "support/RestRig.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"
#include "support/ToolkitRig.h"
#include "ui/LoadingScreenManager.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessageManager.h"

namespace MenuTests {

// What the main scene holds beyond the menu itself.
struct MenuScene {
    // Handed to the login panel's field as it is; null leaves the field empty.
    Brindle::Framework::Data::AutomatedLogin* automatedLogin{nullptr};
    // A beacon scanner object; UseRadio gives it something to hear.
    bool scanner{false};
};

// The raw pointers among the members only observe: the objects belong to the runtime, its services
// or its assets. The rig's own members, the server and the scratch folder among them, are
// destroyed before the base class that holds the runtime.
class MenuRig : public TestSupport::ToolkitRig {
public:
    using MessageType = Vantor::Framework::MessageType;
    using Button = Engine::UI::Button;
    using InputField = Engine::UI::InputField;
    using ScriptedResponse = TestSupport::ScriptedResponse;
    using ProductCard = Brindle::Framework::UI::Product;
    using ShopCard = Brindle::Framework::UI::Shop;
    using CouponCard = Brindle::Framework::UI::Coupon;
    using LanguageChoice = Sarnic::UI::LocalisationButton;

    using Scene = MenuScene;

    // The root fields, as the shown-set names them.
    static constexpr const char* MainView = "m_MainMenuPanel";
    // Each name serves three times: as the name of the root object, as the key into roots and as
    // the key into cancels. Host also cuts the first two characters to name the panel's object, so
    // "m_" has to stay at the front.
    static constexpr const char* Login = "m_LoginPanel";
    static constexpr const char* Register = "m_RegisterPanel";
    static constexpr const char* Credentials = "m_CredentialsPanel";
    static constexpr const char* Account = "m_AccountPanel";
    static constexpr const char* Products = "m_ProductsPanel";
    static constexpr const char* Shops = "m_ShopsPanel";
    static constexpr const char* Coupons = "m_CouponsPanel";
    static constexpr const char* Story = "m_StoryPanel";
    static constexpr const char* Settings = "m_SettingsPanel";

    // Services go in before the run-long objects are made, so that these find them when they
    // start. The server member is already constructed here, which MakeBackEndClient relies on for
    // its address.
    MenuRig() {
        // Static data of an earlier test in the same process would otherwise show up in this one.
        Brindle::Framework::Data::SavedData::Reset();
        Brindle::Framework::UI::MenuTypes::Register(runtime);
        // Matches the en-GB at the end of the catalogue paths that the tests route.
        UsePreferences().SetString("locale", "en-GB");
        auto store = std::make_unique<Platform::MemoryCredentialStore>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. It holds
        // as long as this store stays registered. The device below is handled the same way.
        secrets = store.get();
        runtime.Services().Set<Platform::CredentialStore>(std::move(store));
        runtime.SetPersistentDataPath(data.Path());
        // A real client, so calls travel to the server over a socket and a test has to step frames
        // until the answer is in.
        runtime.Services().Set<Platform::HttpClient>(
            std::make_unique<Platform::CurlHttpClient>(TestSupport::RestRig::FastOptions()));
        auto simulated = std::make_unique<Platform::SimulatedDevice>();
        device = simulated.get();
        runtime.Services().Set<Platform::Device>(std::move(simulated));
        // The texts of the panels' own pop-ups and labels.
        Vantor::Localisation::LocalisationManager::dictionary = {
            {"ERROR_SHOPS_NOT_FETCHED", "The shops could not be loaded."},
            {"ERROR_PRODUCTS_NOT_FETCHED", "The products could not be loaded."},
            {"ERROR_SERVICE_UNREACHABLE", "The service cannot be reached."},
            {"ERROR_SERVICE_ANSWER", "The service gave an answer the app cannot read ({0})."},
            {"STORY_NO_PICTURE", "Choose a photo first."},
            {"STORY_PICTURE_UNREADABLE", "The photo {0} can no longer be read."},
            {"STORY_ABOUT", "A story about {0}"},
        };
        MakeBackEndClient();
        MakeOverlay();
        MakePopUpWindow();
        // The recorder joins the bus before there is a menu, so posts from the menu's first frame
        // are caught as well.
        RecordPosts();
    }

    // Leaves the static data empty for the next test, whatever rig that one uses.
    ~MenuRig() { Brindle::Framework::Data::SavedData::Reset(); }

    // --- the scene ---

    // Builds the menu and its panels inactive, assigns every field as the
    // scene file does, then activates the lot (Awake runs). The menu's start
    // (Init) runs with the next frame: see StartMenu.
    void BuildMenu(const Scene& scene = {}) {
        // Made ahead of the menu, so a scanner is there when the panels start.
        if (scene.scanner)
            Create("Beacons").AddComponent<Brindle::Framework::Beacons::BluetoothManager>();
        Engine::GameObject& object = Create("MainMenu");
        object.UseRectTransform();
        // Without this, adding a component to an active object would wake it before its fields are
        // set.
        object.SetActive(false);
        menu = object.AddComponent<Brindle::Framework::UI::MainMenu>();
        // Writes through the menu pointer, so it has to come after the assignment above.
        BuildMainView(object);
        login = &BuildLogin(object, scene.automatedLogin);
        registration = &BuildRegister(object);
        credentials = &BuildCredentials(object);
        account = &BuildAccount(object);
        products = &BuildProducts(object);
        shops = &BuildShops(object);
        coupons = &BuildCoupons(object);
        story = &BuildStory(object);
        settingsPanel = &BuildSettings(object);
        menu->m_LoginPanel = login;
        menu->m_RegisterPanel = registration;
        menu->m_CredentialsPanel = credentials;
        menu->m_AccountPanel = account;
        menu->m_ProductsPanel = products;
        menu->m_ShopsPanel = shops;
        menu->m_CouponsPanel = coupons;
        menu->m_StoryPanel = story;
        menu->m_SettingsPanel = settingsPanel;
        // The switch that wakes the menu and panels, now that every field has its value. Anything
        // assigned later would be missed by code that runs on waking.
        object.SetActive(true);
    }

    // One frame: the menu's start shows the login panel.
    void StartMenu(const Scene& scene = {}) {
        // A scene change made between building and starting needs BuildMenu and a step of its own
        // instead of this call.
        BuildMenu(scene);
        runtime.Step();
    }
    // The menu started and moved on to its main view.
    void StartOnMainView(const Scene& scene = {}) {
        // Goes there by message instead of by the login form, so nothing is typed and the login
        // button is not pressed. Tests that need stored tokens use SignInByHand.
        StartMenu(scene);
        bus->Post(MessageType::MenuMain);
    }

    // The names of the roots shown (of the main view and the nine panels).
    std::set<std::string> Shown() const {
        std::set<std::string> shown;
        // Reads each root's own active flag and ignores its parents. An object that has been
        // destroyed leaves an empty reference and counts as not shown. Root does not hide what it
        // creates, so the result means something only once the menu's start has run.
        for (const auto& [name, root] : roots)
            if (root && root->ActiveSelf())
                shown.insert(name);
        return shown;
    }

    // Knows the products, shops, coupons, story and settings roots, whose builders enter their
    // button. For another name at() throws std::out_of_range; those panels' cancel buttons are
    // reached through their own fields.
    Button& CancelOf(const std::string& root) { return TestSupport::Live(cancels.at(root)); }

    // The desktop gallery picking `file` at each pick, registered as the
    // app registers its picker. Before BuildMenu: the story panel listens to
    // the picker from its start.
    Platform::FileGalleryPicker& UsePicker(const std::filesystem::path& file) {
        // Pictures are kept under the rig's scratch folder, apart from the user's own.
        Platform::FileGalleryPicker::Options options;
        options.pickFile = file;
        options.picturesFolder = data.Path() / "Pictures";
        auto made = std::make_unique<Platform::FileGalleryPicker>(options, &runtime.GetLog());
        // Taken before the move; tests steer the picker through it afterwards.
        picker = made.get();
        runtime.Services().Set<Platform::GalleryPicker>(std::move(made));
        return *picker;
    }

    // A simulated radio that hears the devices of `replay` (the replay file's
    // JSON) on the runtime's clock, for the scanner the scene holds.
    Platform::SimulatedBle& UseRadio(const std::string& replay) {
        auto parsed = Platform::BleReplay::Parse(replay, "replay.json");
        // A replay that does not parse fails the test but still yields a radio, one with an empty
        // replay, so the returned reference is valid.
        if (!parsed)
            ADD_FAILURE() << parsed.ErrorText();
        // The clock is read through the runtime at each call, so the devices appear as the test
        // steps frames and not as real time passes. The lambda holds the rig's address, so the
        // radio must not be used after the rig is gone.
        auto made = std::make_unique<Platform::SimulatedBle>(
            [this] { return runtime.GetTime().UnscaledNow(); },
            parsed ? parsed.ReleaseValue() : Platform::BleReplay{}, &runtime.GetLog());
        radio = made.get();
        runtime.Services().Set<Platform::BleRadio>(std::move(made));
        return *radio;
    }

    // A language button on the settings panel's root, as the scene places
    // them: the button and its choice on one object; `panel` may be null.
    Button& LanguageButton(Engine::GameObject& parent, const std::string& name,
                           const std::string& code, SettingsPanel* panel) {
        // May be called while the parent is inactive, as BuildSettings does, or later on a live
        // scene.
        Engine::GameObject& object = Create(name, &parent);
        // The object is put to sleep while the code and panel are set, so the choice does not wake
        // with empty fields. Its former state is then restored instead of simply switching it on.
        const bool active = object.ActiveSelf();
        object.SetActive(false);
        auto* button = object.AddComponent<Button>();
        auto* choice = object.AddComponent<LanguageChoice>();
        choice->m_LocalisationCode = code;
        choice->m_SettingsPanel = panel;
        object.SetActive(active);
        return *button;
    }

    // The objects holding T under a list's content, shown or not, the
    // template included: what earlier openings may have left behind.
    template <class T>
    std::size_t ObjectsIn(const Engine::Ref<Engine::RectTransform>& content) const {
        // Looks at direct children only. For a list with its template and two cards this gives 3,
        // where CardsIn gives 2. Growth between two openings shows that old cards were not
        // removed.
        std::size_t count = 0;
        for (const auto& child : TestSupport::Live(content).GetGameObject().Children())
            if (child->template GetComponent<T>() && !child->IsDestroyRequested())
                ++count;
        return count;
    }

    // The live cards holding T under a list's content, in child order: the
    // hidden template and objects whose destruction is pending left out.
    template <class T>
    std::vector<T*> CardsIn(const Engine::Ref<Engine::RectTransform>& content) const {
        // The template is left out because it is inactive, not because it is known as the
        // template: a card that the panel has hidden is left out too.
        std::vector<T*> cards;
        for (const auto& child : TestSupport::Live(content).GetGameObject().Children()) {
            T* card = child->template GetComponent<T>();
            if (card && child->ActiveSelf() && !child->IsDestroyRequested())
                cards.push_back(card);
        }
        return cards;
    }

    // --- the back end ---

    static std::string Tokens() {
        // The same pair at each call, so a second sign-in is told by the number of token requests
        // and not by the token.
        return R"({"access_token":"A1","refresh_token":"R1","expires_in":3600,)"
               R"("token_type":"bearer"})";
    }

    // Records written as JSON text, as one list.
    static std::string JsonList(const std::vector<std::string>& records) {
        // More than the opening bracket in the text means that a record came before, so a comma is
        // due: no records give "[]", two give "[a,b]". The records go in unchecked and have to be
        // valid JSON themselves.
        std::string out = "[";
        for (const std::string& record : records)
            out += (out.size() > 1 ? "," : "") + record;
        return out + "]";
    }

    // No answer: the connection closes without a byte.
    static ScriptedResponse Unanswered() {
        // This makes the call fail in transport, without an HTTP status, unlike an error answer
        // scripted with a code.
        ScriptedResponse answer;
        answer.fault = ScriptedResponse::Fault::CloseWithoutAnswer;
        return answer;
    }

    // A back end that lets everyone in and has nothing to sell.
    void RouteEmptyCatalogue() {
        // Enough for SignInByHand to get through. The double slash at the front of the catalogue
        // paths is part of the path and must stay in the route.
        server.Route("/oauth/v2/token", ScriptedResponse::Text(Tokens()));
        server.Route("//api/v2/shops/en-GB", ScriptedResponse::Text("[]"));
        server.Route("//api/v2/products/en-GB", ScriptedResponse::Text("[]"));
    }

    void RoutePicture(const std::string& path) {
        // A generated 4 by 4 PNG, so the picture is really decoded and no file is needed.
        server.Route(path, ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(4, 4),
                                                   "image/png"));
    }

    // Compares the whole path, so a prefix finds nothing. The order of the server's record is
    // kept, which lets tests read index 1 as the second call. The results are copies and do not
    // grow with later requests.
    std::vector<TestSupport::RecordedRequest> RequestsTo(const std::string& path) const {
        std::vector<TestSupport::RecordedRequest> found;
        for (auto& request : server.Requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    // Both parts are needed: the request being worked on is not among the waiting calls, so with
    // one call under way and none behind it the count is 0 while the queue is still busy.
    bool QueueIdle() const {
        return manager->Queue()->QueuedCalls() == 0 && !manager->Queue()->CurrentRequest();
    }

    // Steps until the call queue has nothing left, then a few frames more.
    bool Settle() {
        // The queue is checked again after the extra frames, because handling the last answer may
        // have queued another call. The result is then false even though the queue was idle once.
        const bool idle = StepUntil([this] { return QueueIdle(); });
        runtime.StepFrames(3);
        return idle && QueueIdle();
    }

    // Types into the username and password fields and presses the login
    // button; true once the main menu's view is shown.
    bool SignInByHand(const std::string& username, const std::string& password) {
        // Needs a menu that has started and a route for the token call, such as
        // RouteEmptyCatalogue sets.
        Type(login->m_UsernameField, username);
        Type(login->m_PasswordField, password);
        Press(login->m_LoginButton);
        // Waits for the main view alone; with a panel still open over it the sets differ and the
        // wait goes on until StepUntil gives up and returns false.
        return StepUntil([this] { return Shown() == std::set<std::string>{MainView}; });
    }

    // --- widgets ---

    static void Press(const Engine::Ref<Button>& button) { TestSupport::Live(button).Press(); }
    // Replaces what the field holds, so typing twice does not join the two texts.
    static void Type(const Engine::Ref<InputField>& field, const std::string& text) {
        TestSupport::Live(field).TypeReplacing(text);
    }
    static std::string TextOf(const Engine::Ref<InputField>& field) {
        return TestSupport::Live(field).GetText();
    }
    // Tells whether the widget would take input now, which is how tests see a form locked during a
    // call.
    static bool Interactable(const Engine::Ref<Button>& button) {
        return TestSupport::Live(button).IsInteractable();
    }
    static bool Interactable(const Engine::Ref<InputField>& field) {
        return TestSupport::Live(field).IsInteractable();
    }
    // Reads the object's own flag, not the hierarchy: a mark on a hidden form still counts as
    // shown if it was not hidden itself.
    template <class T> static bool IsShown(const Engine::Ref<T>& widget) {
        return TestSupport::Live(widget).GetGameObject().ActiveSelf();
    }
    // For fields that refer to the object itself. As a plain function it is preferred over the
    // template above, which would ask a game object for its game object.
    static bool IsShown(const Engine::Ref<Engine::GameObject>& object) {
        return TestSupport::Live(object).ActiveSelf();
    }
    static std::string LabelOf(const Engine::Ref<Engine::UI::Text>& label) {
        return TestSupport::Live(label).GetText();
    }
    // The texture an image shows, or null.
    static const Engine::Texture2D* PictureOf(const Engine::Ref<Engine::UI::Image>& image) {
        // An image without a sprite gives null, and so does a sprite whose texture is unset. Tests
        // compare the pointer with the texture they expect.
        const auto& sprite = TestSupport::Live(image).sprite;
        return sprite ? sprite->texture.Get() : nullptr;
    }

    // --- overlay and pop-ups ---

    bool OverlayShown() const {
        // Flag and canvas must agree; if only one of them is set, the overlay counts as not shown.
        return overlay->m_LoadingActive && TestSupport::Live(overlay->m_LoadingCanvas).ActiveSelf();
    }

    // The text of the pop-up the window shows, after the frames the presenter
    // takes; empty when none comes up.
    std::string PopUpText() {
        using Vantor::PopUpUI::PopUpMessageManager;
        // The limit is short because waiting in vain is an ordinary outcome here and yields the
        // empty text. The wait steps frames, so other work in the scene moves on as well.
        if (!StepUntil([] { return PopUpMessageManager::currentMessage != nullptr; }, 30))
            return {};
        return TestSupport::Live(popUps->messageText).GetText();
    }
    bool PopUpPending() const {
        using Vantor::PopUpUI::PopUpMessageManager;
        // Looks without stepping. A message that waits its turn counts like one on the screen, so
        // a false result means that neither is there at this moment.
        return PopUpMessageManager::currentMessage || !PopUpMessageManager::messagesQueue.empty();
    }
    // The user's close: the window's close button.
    void ClosePopUp() { Press(popUps->closeButton); }

    // --- what the tests read ---

    TestSupport::TestHttpServer server;
    // Serves as the persistent data path and holds the picker's picture folder.
    TestSupport::ScratchFolder data{"brindle-menu"};
    // Set in the constructor and valid from then on, like device and the run-long objects below.
    Platform::MemoryCredentialStore* secrets{nullptr};
    Platform::SimulatedDevice* device{nullptr};
    // Null until UsePicker is called; radio is null until UseRadio is.
    Platform::FileGalleryPicker* picker{nullptr};
    Platform::SimulatedBle* radio{nullptr};
    Vantor::Settings::AppSettings* appSettings{nullptr};
    Orvane::Framework::Managers::RestManager* manager{nullptr};
    Vantor::Utils::LoadingScreenManager* overlay{nullptr};
    Vantor::PopUpUI::PopUpMessageManager* popUps{nullptr};

    // The menu and its panels are null until BuildMenu has run. The pointers are not cleared when
    // a test destroys the object behind them.
    Brindle::Framework::UI::MainMenu* menu{nullptr};
    LoginPanel* login{nullptr};
    RegisterPanel* registration{nullptr};
    CredentialsPanel* credentials{nullptr};
    AccountPanel* account{nullptr};
    ProductsPanel* products{nullptr};
    ShopsPanel* shops{nullptr};
    CouponsPanel* coupons{nullptr};
    StoryPanel* story{nullptr};
    SettingsPanel* settingsPanel{nullptr};
    // Sits under the story panel's root, so it goes out of sight with that panel.
    Brindle::Framework::UI::PictureChooser* chooser{nullptr};
    Engine::Ref<Button> englishButton;
    Engine::Ref<Button> greekButton;

    // Payloads of the posts nobody in this scene handles, and MenuLogin's.
    std::vector<std::string> scenePosts;
    // Holds the bools posted with MenuLogin, in order; a post without a payload adds nothing.
    std::vector<bool> loginPosts;

private:
    // Settings first, then the engine object that carries them, then the client, so each finds the
    // one before it in place.
    void MakeBackEndClient() {
        auto asset = std::make_unique<Vantor::Settings::AppSettings>();
        // The bare address of the loopback server, to which the client adds its paths.
        asset->RestHost = server.Url("");
        asset->ApiKey = "app-id";
        asset->SecretAppID = "app-secret";
        asset->DefaultLocalisationLanguageCulture = "en-GB";
        asset->LocalisationDictionaryResourcesPath = "localisation/";
        // The asset store takes ownership and hands back its general asset type, hence the cast to
        // get the settings again. Tests may change them through this pointer.
        appSettings = dynamic_cast<Vantor::Settings::AppSettings*>(
            runtime.GetAssets().Add("settings/AppSettings", std::move(asset)));
        Make<Vantor::Framework::AppEngine>(
            "AppEngine", [&](Vantor::Framework::AppEngine& e) { e.appSettings = appSettings; });
        manager = &Make<Orvane::Framework::Managers::RestManager>("RestManager");
    }

    void MakeOverlay() {
        // The canvas is an object apart from the manager, so hiding it does not put the manager to
        // sleep.
        Engine::GameObject& canvas = Create("LoadingCanvas");
        overlay = &Make<Vantor::Utils::LoadingScreenManager>(
            "LoadingScreen",
            [&](Vantor::Utils::LoadingScreenManager& m) { m.m_LoadingCanvas = &canvas; });
    }

    void MakePopUpWindow() {
        popUps = &Make<Vantor::PopUpUI::PopUpMessageManager>(
            "PopUpWindow", [&](Vantor::PopUpUI::PopUpMessageManager& m) {
                // The window is a child of the presenter's object and parents the text and the
                // button. Hiding it takes both along while the presenter itself stays active.
                Engine::GameObject& window = Create("Window", &m.GetGameObject());
                m.popUpObject = &window;
                m.messageText = Create("Message", &window).AddComponent<Engine::UI::Text>();
                m.closeButton = AddButton(window, "Close");
            });
    }

    void RecordPosts() {
        // Each observer names its payload type, which must match the type posted. Because of the
        // second one, MenuLogin has one more observer than the menu accounts for.
        bus->AddObserver<std::string>(MessageType::ChangeScene,
                                      Engine::Delegate<void(std::string)>(
                                          [this](std::string s) { scenePosts.push_back(s); }));
        bus->AddObserver<bool>(MessageType::MenuLogin, Engine::Delegate<void(bool)>([this](bool b) {
                                   loginPosts.push_back(b);
                               }));
    }

    // The returned component belongs to the new object; the caller only stores it in a field.
    // AddField and AddLabel work alike.
    Button* AddButton(Engine::GameObject& parent, const std::string& name) {
        return Create(name, &parent).AddComponent<Button>();
    }
    InputField* AddField(Engine::GameObject& parent, const std::string& name) {
        return Create(name, &parent).AddComponent<InputField>();
    }
    // A bare object, whose only state of interest is whether it is active. That is all a valid or
    // invalid indicator needs.
    Engine::GameObject* AddMark(Engine::GameObject& parent, const std::string& name) {
        return &Create(name, &parent);
    }
    Engine::UI::Text* AddLabel(Engine::GameObject& parent, const std::string& name,
                               const std::string& text) {
        auto* label = Create(name, &parent).AddComponent<Engine::UI::Text>();
        // Most builders pass "-", so a test can tell a label the panel has filled from one it has
        // not touched.
        label->SetText(text);
        return label;
    }
    // A panel root under the panel's own object; the panel stays awake while
    // its root is hidden.
    Engine::RectTransform& Root(Engine::GameObject& host, const std::string& field) {
        // The object is named and entered in roots by the same text, and this entry is what makes
        // the panel visible to Shown. A second root under the same name would take the place of
        // the first there.
        Engine::GameObject& root = Create(field, &host);
        roots[field] = &root;
        return root.UseRectTransform();
    }

    void BuildMainView(Engine::GameObject& menuObject) {
        Engine::RectTransform& view = Root(menuObject, MainView);
        Engine::GameObject& v = view.GetGameObject();
        // The menu holds its main view as a field of its own, whereas the other roots belong to
        // the panel components.
        menu->m_MainMenuPanel = &view;
        menu->m_OpenCouponsButton = AddButton(v, "Coupons");
        menu->m_OpenProductsButton = AddButton(v, "Products");
        menu->m_AccountButton = AddButton(v, "Account");
        menu->m_ExitButton = AddButton(v, "Exit");
        menu->m_PlayGameButton = AddButton(v, "Play");
        menu->m_SettingsButton = AddButton(v, "Settings");
        menu->m_ScanButton = AddButton(v, "Scan");
        menu->m_ShopsButton = AddButton(v, "Shops");
    }

    LoginPanel& BuildLogin(Engine::GameObject& menuObject,
                           Brindle::Framework::Data::AutomatedLogin* automated) {
        Engine::GameObject& host = Create("LoginPanel", &menuObject);
        // The component sits on the host and not on the root. Were it on the root, hiding the
        // panel would also switch off the component that has to show it again.
        auto& panel = *host.AddComponent<LoginPanel>();
        Engine::RectTransform& root = Root(host, Login);
        Engine::GameObject& r = root.GetGameObject();
        panel.m_LoginPanel = &root;
        panel.m_UsernameField = AddField(r, "Username");
        panel.m_PasswordField = AddField(r, "Password");
        panel.m_LoginButton = AddButton(r, "Login");
        panel.m_RegisterButton = AddButton(r, "Register");
        panel.m_ForgotPasswordButton = AddButton(r, "ForgotPassword");
        panel.m_AutomatedLogin = automated;
        return panel;
    }

    RegisterPanel& BuildRegister(Engine::GameObject& menuObject) {
        Engine::GameObject& host = Create("RegisterPanel", &menuObject);
        auto& panel = *host.AddComponent<RegisterPanel>();
        Engine::RectTransform& root = Root(host, Register);
        panel.m_RegisterPanel = &root;
        // Two forms share the one root, and Shown cannot tell them apart: tests ask IsShown for
        // the form they expect. Neither is hidden here.
        Engine::GameObject& form = Create("RegistrationForm", &root.GetGameObject());
        panel.m_RegistrationForm = &form;
        panel.m_UsernameField = AddField(form, "Username");
        panel.m_PasswordField = AddField(form, "Password");
        // Not to be confused with m_ConfirmPasswordField below: this one repeats the new password
        // on the registration form, the other takes the password on the confirmation form.
        panel.m_PasswordConfirmField = AddField(form, "PasswordConfirm");
        panel.m_EmailField = AddField(form, "Email");
        panel.m_NameField = AddField(form, "Name");
        // Valid and invalid marks come in pairs, one pair each for password, repetition and
        // e-mail. Both marks of a pair are left as created, so a check before the panel has set
        // them says nothing.
        panel.m_RegistrationPasswordValid = AddMark(form, "PasswordValid");
        panel.m_RegistrationPasswordInvalid = AddMark(form, "PasswordInvalid");
        panel.m_RegistrationConfirmValid = AddMark(form, "ConfirmValid");
        panel.m_RegistrationConfirmInvalid = AddMark(form, "ConfirmInvalid");
        panel.m_RegistrationEmailValid = AddMark(form, "EmailValid");
        panel.m_RegistrationEmailInvalid = AddMark(form, "EmailInvalid");
        panel.m_RegisterButton = AddButton(form, "Register");
        panel.m_CancelButton = AddButton(form, "Cancel");
        // Belongs to the registration form, unlike the confirm button, which is on the other form.
        panel.m_ActivateButton = AddButton(form, "Activate");
        Engine::GameObject& confirm = Create("ConfirmationForm", &root.GetGameObject());
        panel.m_ConfirmationForm = &confirm;
        panel.m_ConfirmUsernameField = AddField(confirm, "Username");
        panel.m_ConfirmPasswordField = AddField(confirm, "Password");
        panel.m_ConfirmTokenField = AddField(confirm, "Token");
        panel.m_ConfirmButton = AddButton(confirm, "Confirm");
        panel.m_ConfirmCancelButton = AddButton(confirm, "Cancel");
        return panel;
    }

    CredentialsPanel& BuildCredentials(Engine::GameObject& menuObject) {
        Engine::GameObject& host = Create("CredentialsPanel", &menuObject);
        auto& panel = *host.AddComponent<CredentialsPanel>();
        Engine::RectTransform& root = Root(host, Credentials);
        Engine::GameObject& r = root.GetGameObject();
        panel.m_CredentialsPanel = &root;
        // The choice and three forms lie side by side under one root. Each has a cancel button of
        // its own, so there is no single button to enter in cancels.
        Engine::GameObject& choice = Create("Choice", &r);
        panel.m_ChoicePanel = &choice;
        panel.m_ChoiceRemindUsername = AddButton(choice, "RemindUsername");
        panel.m_ChoiceResetPassword = AddButton(choice, "ResetPassword");
        panel.m_ChoiceCancel = AddButton(choice, "Cancel");
        Engine::GameObject& remind = Create("RemindUsernameForm", &r);
        panel.m_RemindUsernameForm = &remind;
        panel.m_EmailField = AddField(remind, "Email");
        panel.m_RemindSubmitButton = AddButton(remind, "Submit");
        panel.m_RemindCancelButton = AddButton(remind, "Cancel");
        Engine::GameObject& reset = Create("ResetPasswordForm", &r);
        panel.m_ResetPasswordForm = &reset;
        panel.m_ResetUsernameField = AddField(reset, "Username");
        panel.m_ResetSubmitButton = AddButton(reset, "Submit");
        panel.m_ResetCancelButton = AddButton(reset, "Cancel");
        // The only one of the three forms with indicator marks, since it is the one where a new
        // password is entered twice.
        Engine::GameObject& fresh = Create("NewPasswordForm", &r);
        panel.m_NewPasswordForm = &fresh;
        panel.m_NewUsernameField = AddField(fresh, "Username");
        panel.m_NewPasswordField = AddField(fresh, "Password");
        panel.m_NewConfirmPasswordField = AddField(fresh, "Confirm");
        panel.m_NewTokenField = AddField(fresh, "Token");
        panel.m_NewPasswordValid = AddMark(fresh, "PasswordValid");
        panel.m_NewPasswordInvalid = AddMark(fresh, "PasswordInvalid");
        panel.m_NewConfirmValid = AddMark(fresh, "ConfirmValid");
        panel.m_NewConfirmInvalid = AddMark(fresh, "ConfirmInvalid");
        panel.m_NewSubmitButton = AddButton(fresh, "Submit");
        panel.m_NewCancelButton = AddButton(fresh, "Cancel");
        return panel;
    }

    AccountPanel& BuildAccount(Engine::GameObject& menuObject) {
        Engine::GameObject& host = Create("AccountPanel", &menuObject);
        auto& panel = *host.AddComponent<AccountPanel>();
        Engine::RectTransform& root = Root(host, Account);
        Engine::GameObject& r = root.GetGameObject();
        panel.m_AccountPanel = &root;
        // Not entered in cancels, so tests go through account->m_CancelButton.
        panel.m_CancelButton = AddButton(r, "Cancel");
        panel.m_Username = AddLabel(r, "Username", "-");
        panel.m_Points = AddLabel(r, "Points", "-");
        panel.m_Level = AddLabel(r, "Level", "-");
        // Three fields: the current password, the new one and its repetition. The two pairs of
        // marks below belong to the last two.
        panel.m_CurrentPassword = AddField(r, "CurrentPassword");
        panel.m_NewPassword = AddField(r, "NewPassword");
        panel.m_ConfirmPassword = AddField(r, "ConfirmPassword");
        panel.m_ChangePassword = AddButton(r, "ChangePassword");
        panel.m_PasswordValid = AddMark(r, "PasswordValid");
        panel.m_PasswordInvalid = AddMark(r, "PasswordInvalid");
        panel.m_ConfirmPasswordValid = AddMark(r, "ConfirmValid");
        panel.m_ConfirmPasswordInvalid = AddMark(r, "ConfirmInvalid");
        return panel;
    }

    // --- the five panels of the catalogue and the settings ---

    // An image with an aspect-ratio fitter on the same object, as the scene
    // pairs them.
    struct Picture {
        // A pair of plain pointers for handing both components to a panel's fields; the object
        // they sit on keeps them.
        Engine::UI::Image* image;
        Engine::UI::AspectRatioFitter* fitter;
    };
    Picture AddPicture(Engine::GameObject& parent, const std::string& name) {
        Engine::GameObject& object = Create(name, &parent);
        object.UseRectTransform();
        // Inside braces the calls run from left to right, so the image is there before the fitter
        // is added.
        return {object.AddComponent<Engine::UI::Image>(),
                object.AddComponent<Engine::UI::AspectRatioFitter>()};
    }
    Engine::RectTransform& AddRect(Engine::GameObject& parent, const std::string& name) {
        return Create(name, &parent).UseRectTransform();
    }
    // Hidden as the scene authors it; the panel shows it when it is wanted.
    static Engine::GameObject* Hidden(Engine::GameObject* object) {
        // Returns its argument, so an object can be created, hidden and assigned in a single
        // expression.
        object->SetActive(false);
        return object;
    }
    // A scroll view: the scroll rect over a content rect that parents the
    // cards. Returns the content.
    Engine::RectTransform& AddList(Engine::GameObject& parent,
                                   Engine::Ref<Engine::UI::ScrollRect>& scroll) {
        // The view serves as its own viewport and the content lies under it, as cards lie under
        // the content.
        Engine::RectTransform& view = AddRect(parent, "Scroll");
        Engine::RectTransform& content = AddRect(view.GetGameObject(), "Content");
        auto* rect = view.GetGameObject().AddComponent<Engine::UI::ScrollRect>();
        rect->viewport = &view;
        rect->content = &content;
        // Leaves vertical scrolling only.
        rect->horizontal = false;
        // An output: the scroll rect goes into the panel's field passed in, while the content is
        // returned.
        scroll = rect;
        return content;
    }
    // The panel's object (always active) with the panel, and its root.
    template <class P>
    P& Host(Engine::GameObject& menuObject, const std::string& rootField,
            Engine::RectTransform*& root) {
        // Cuts the "m_": "m_ProductsPanel" gives an object named "ProductsPanel" with the root
        // "m_ProductsPanel" below it. The template keeps the component on the host, apart from the
        // root, as the four builders above do by hand.
        Engine::GameObject& host = Create(rootField.substr(2), &menuObject);
        auto& panel = *host.AddComponent<P>();
        root = &Root(host, rootField);
        return panel;
    }

    ProductCard& BuildProductTemplate(Engine::RectTransform& container) {
        Engine::GameObject& object =
            AddRect(container.GetGameObject(), "ProductTemplate").GetGameObject();
        auto& card = *object.AddComponent<ProductCard>();
        // Cover image and fitter come from one object, so the fitter shapes the very image that
        // the card fills.
        const Picture cover = AddPicture(object, "Cover");
        card.m_ProductImage = cover.image;
        card.m_Fitter = cover.fitter;
        card.m_ProductNameLabel = AddLabel(object, "Name", "-");
        card.m_ProductDiscount = AddLabel(object, "Discount", "-");
        card.m_MinigameButton = AddButton(object, "Minigame");
        card.m_StoryButton = AddButton(object, "Story");
        card.m_ProductInfoButton = AddButton(object, "Info");
        card.m_DiscountButton = AddButton(object, "DiscountCode");
        card.m_ShopsButton = AddButton(object, "Shops");
        // A hidden template stays out of the list on the screen and out of CardsIn, while
        // ObjectsIn counts it.
        object.SetActive(false);
        return card;
    }

    ProductsPanel& BuildProducts(Engine::GameObject& menuObject) {
        Engine::RectTransform* root = nullptr;
        auto& panel = Host<ProductsPanel>(menuObject, Products, root);
        Engine::GameObject& r = root->GetGameObject();
        panel.m_ProductsPanel = root;
        // One button goes to two places, the panel's field and the map behind CancelOf. The other
        // builders with a cancels entry do the same.
        panel.m_ProductsCancelButton = cancels[Products] = AddButton(r, "Cancel");
        Engine::RectTransform& content = AddList(r, panel.m_ProductsScroll);
        panel.m_ProductsContainer = &content;
        // Lies in the content next to the cards. It carries no card component, so ObjectsIn and
        // CardsIn pass over it.
        panel.m_NoProductsLabel = Hidden(AddMark(content.GetGameObject(), "Empty"));
        panel.m_ProductTemplate = &BuildProductTemplate(content);
        Engine::RectTransform& info = AddRect(r, "ProductInfo");
        // The info sheet, like the discount sheet below, starts hidden under the panel's root.
        // Opening one does not change what Shown reports, so tests look at the sheet itself.
        Engine::GameObject& i = *Hidden(&info.GetGameObject());
        panel.m_ProductInfoPanel = &info;
        panel.m_CloseProductInfoButton = AddButton(i, "Close");
        const Picture infoPicture = AddPicture(i, "Picture");
        panel.m_ProductInfoImage = infoPicture.image;
        panel.m_ProductInfoImageFitter = infoPicture.fitter;
        panel.m_ProductInfoText = AddLabel(i, "Text", "-");
        Engine::RectTransform& discount = AddRect(r, "ProductDiscount");
        Engine::GameObject& d = *Hidden(&discount.GetGameObject());
        // Built like the info sheet but with its own close button, picture and text, so the two
        // can be checked apart.
        panel.m_ProductDiscountPanel = &discount;
        panel.m_CloseProductDiscountButton = AddButton(d, "Close");
        const Picture discountPicture = AddPicture(d, "Picture");
        panel.m_ProductDiscountImage = discountPicture.image;
        panel.m_ProductDiscountImageFitter = discountPicture.fitter;
        panel.m_ProductDiscountText = AddLabel(d, "Code", "-");
        return panel;
    }

    ShopCard& BuildShopTemplate(Engine::RectTransform& container) {
        Engine::GameObject& object =
            AddRect(container.GetGameObject(), "ShopTemplate").GetGameObject();
        auto& card = *object.AddComponent<ShopCard>();
        card.m_ShopNameLabel = AddLabel(object, "Name", "-");
        card.m_ShopAddressLabel = AddLabel(object, "Address", "-");
        card.m_ShopCategory = AddLabel(object, "Category", "-");
        // Map and phone are plain buttons; the links they open are kept by the simulated device.
        card.m_ShopMap = AddButton(object, "Map");
        card.m_ShopPhone = AddButton(object, "Phone");
        card.m_ShopInfoButton = AddButton(object, "Info");
        // Hidden last, after the fields are set, as with the other card templates.
        object.SetActive(false);
        return card;
    }

    ShopsPanel& BuildShops(Engine::GameObject& menuObject) {
        Engine::RectTransform* root = nullptr;
        auto& panel = Host<ShopsPanel>(menuObject, Shops, root);
        Engine::GameObject& r = root->GetGameObject();
        panel.m_ShopsPanel = root;
        panel.m_ShopsCancelButton = cancels[Shops] = AddButton(r, "Cancel");
        Engine::RectTransform& content = AddList(r, panel.m_ShopsScroll);
        panel.m_ShopsContainer = &content;
        // Shares the content with the cards and starts hidden, so a test that sees it shown knows
        // that the panel did it.
        panel.m_FilterNote = Hidden(AddMark(content.GetGameObject(), "FilterNote"));
        panel.m_ShopTemplate = &BuildShopTemplate(content);
        // A plain object without a rect, as the panel's field takes the object itself. The
        // corresponding sheets of the products panel are held by their rects.
        Engine::GameObject& info = *Hidden(&Create("ShopInfo", &r));
        panel.m_ShopInfoPanel = &info;
        panel.m_ShopInfoCancelButton = AddButton(info, "Close");
        const Picture picture = AddPicture(info, "Picture");
        panel.m_ShopImage = picture.image;
        panel.m_ShopImageFitter = picture.fitter;
        panel.m_ShopName = AddLabel(info, "Name", "-");
        panel.m_ShopInfo = AddLabel(info, "Info", "-");
        return panel;
    }

    CouponCard& BuildCouponTemplate(Engine::RectTransform& container) {
        Engine::GameObject& object =
            AddRect(container.GetGameObject(), "CouponTemplate").GetGameObject();
        auto& card = *object.AddComponent<CouponCard>();
        // The fitter is added here too, but the card has no field for it, so only the image is
        // handed on.
        card.m_ProductImage = AddPicture(object, "Picture").image;
        card.m_ProductNameLabel = AddLabel(object, "Name", "-");
        card.m_Discount = AddLabel(object, "Discount", "-");
        card.m_CouponCode = AddLabel(object, "Code", "-");
        card.m_MinigameButton = AddButton(object, "Minigame");
        card.m_StoryButton = AddButton(object, "Story");
        object.SetActive(false);
        return card;
    }

    CouponsPanel& BuildCoupons(Engine::GameObject& menuObject) {
        Engine::RectTransform* root = nullptr;
        auto& panel = Host<CouponsPanel>(menuObject, Coupons, root);
        Engine::GameObject& r = root->GetGameObject();
        panel.m_CouponsPanel = root;
        panel.m_CouponsCancelButton = cancels[Coupons] = AddButton(r, "Cancel");
        Engine::RectTransform& content = AddList(r, panel.m_CouponsScroll);
        panel.m_CouponsContainer = &content;
        Engine::RectTransform& empty = AddRect(content.GetGameObject(), "Empty");
        // This field takes the rect, so the label is made with AddRect and hidden in a separate
        // step.
        panel.m_NoCouponsLabel = &empty;
        Hidden(&empty.GetGameObject());
        panel.m_CouponTemplate = &BuildCouponTemplate(content);
        return panel;
    }

    // The in-app list of the desktop picker on the story panel's root: its
    // holder stays active, the sheet over the form is hidden until a pick
    // asks for it; a row is a button with its file name in a label.
    void BuildChooser(Engine::GameObject& storyRoot) {
        Engine::GameObject& holder = AddRect(storyRoot, "Chooser").GetGameObject();
        auto& list = *holder.AddComponent<Brindle::Framework::UI::PictureChooser>();
        Engine::RectTransform& sheet = AddRect(holder, "Sheet");
        // Hidden while the holder stays active, so the list component can be woken and asked for a
        // pick although nothing is on the screen.
        Engine::GameObject& s = *Hidden(&sheet.GetGameObject());
        list.m_ChooserPanel = &sheet;
        list.m_ChooserCancelButton = AddButton(s, "Close");
        Engine::RectTransform& content = AddList(s, list.m_ChooserScroll);
        list.m_ChooserContainer = &content;
        list.m_NoPicturesLabel = Hidden(AddMark(content.GetGameObject(), "Empty"));
        Button* row = AddButton(content.GetGameObject(), "Row");
        // Rows copied from the template need this label below the button, since it carries the
        // file name.
        AddLabel(row->GetGameObject(), "Label", "-");
        list.m_ChooserTemplate = row;
        // The row is a template like the cards and must not appear in the list itself.
        Hidden(&row->GetGameObject());
        // The only way for tests to reach the list, as no field of the story panel is given it
        // here.
        chooser = &list;
    }

    StoryPanel& BuildStory(Engine::GameObject& menuObject) {
        Engine::RectTransform* root = nullptr;
        // Creates the host and root; as the root is returned through the pointer, it may be read
        // only after this call.
        auto& panel = Host<StoryPanel>(menuObject, Story, root);
        Engine::GameObject& r = root->GetGameObject();
        panel.m_StoryPanel = root;
        panel.m_SaveStoryButton = AddButton(r, "Save");
        panel.m_PickImageFromGalleryButton = AddButton(r, "Pick");
        panel.m_CancelStoryButton = cancels[Story] = AddButton(r, "Cancel");
        panel.m_StoryText = AddField(r, "Caption");
        const Picture preview = AddPicture(r, "Preview");
        panel.m_GalleryImage = preview.image;
        panel.m_Fitter = preview.fitter;
        panel.m_StoryProductLabel = AddLabel(r, "About", "-");
        // Comes after the form's own widgets, so the chooser is the root's last child and its
        // sheet lies over the form.
        BuildChooser(r);
        return panel;
    }

    SettingsPanel& BuildSettings(Engine::GameObject& menuObject) {
        Engine::RectTransform* root = nullptr;
        auto& panel = Host<SettingsPanel>(menuObject, Settings, root);
        Engine::GameObject& r = root->GetGameObject();
        panel.m_SettingsPanel = root;
        panel.m_CancelButton = cancels[Settings] = AddButton(r, "Cancel");
        // The buttons are given this panel, so it has to exist before them.
        Button& english = LanguageButton(r, "English", "en-GB", &panel);
        // The mark is a child of its language button, so it moves and hides with the button. Both
        // marks are left as created; showing the right one is up to the panel.
        panel.m_SelectedEnGB = AddPicture(english.GetGameObject(), "Selected").image;
        Button& greek = LanguageButton(r, "Greek", "el-GR", &panel);
        panel.m_SelectedElGR = AddPicture(greek.GetGameObject(), "Selected").image;
        englishButton = &english;
        greekButton = &greek;
        return panel;
    }

    // Filled by Root, with one entry for the main view and one for each panel; Shown goes through
    // it.
    std::map<std::string, Engine::Ref<Engine::GameObject>> roots;
    // Filled by five builders only: products, shops, coupons, story and settings.
    std::map<std::string, Engine::Ref<Button>> cancels;
};

} // namespace MenuTests
