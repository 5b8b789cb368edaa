/*
 * Sets up the services, back-end address and scene objects an AR test needs, and offers helpers to
 * feed them and read them back. The constructor makes the services and run-long objects; a test
 * then calls BuildScene or BuildSingleScreen, fills SavedData directly or routes answers on the
 * server, changes the session's pictures and steps frames. Results are read from the widgets, the
 * recorded scene changes and the server's request list. SavedData and the localisation dictionary
 * are static, so they are shared by the tests of one process.
 */
#pragma once

// The scan scene built in code the way its scene file lays it out: the
// scanner and the tracked-image controller with their widgets, the five
// template players (switched off) each with its packaging layer, aura,
// effect camera, particles and screen panel, and the screen target; over
// the run-long objects of the start-up scene (the back-end client pointed at
// a loopback test server, the loading overlay, the pop-up presenter, the
// on-screen debug log). The AR session is a simulated one whose pictures in
// view the tests choose. Tests step frames in virtual time.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ar/ARImagesManager.h"
#include "ar/ARPresentationManager.h"
#include "ar/ARPresentationManagerNew.h"
#include "ar/ArTypes.h"
#include "ar/ImageTrackingController.h"
#include "ar/SimulatedImageSession.h"
#include "data/SavedData.h"
#include "platform/ar/ArAnchor.h"
#include "platform/engine/ScreenSettings.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/ParticleSystem.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/video/TestVideos.h"
#include "platform/engine/video/VideoPlayer.h"
#include "platform/http/CurlHttpClient.h"
#include "rest/RestManager.h"
#include "shell/AppEngine.h"
#include "shell/AppSettings.h"
#include "shell/messages/MessageType.h"
#include "support/RestRig.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"
#include "support/ToolkitRig.h"
#include "ui/DebugManager.h"
#include "ui/LoadingScreenManager.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessageManager.h"

namespace ArTests {

using Brindle::Framework::AR::ARImagesManager;
using Brindle::Framework::AR::ARPresentationManager;
using Brindle::Framework::AR::ARPresentationManagerNew;
using Brindle::Framework::AR::ImageTrackingController;
using Brindle::Framework::Data::SavedData;
using TestSupport::Live;
using TestSupport::ScriptedResponse;

// The raw pointers here own nothing: the objects belong to the runtime, its services or its scene.
// Those set by BuildScene are null until it has run, so a test must build the scene before it uses
// Player, PlayersOn, scanner or controller.
class ArRig : public TestSupport::ToolkitRig {
public:
    // The order is the template number less one: "Circles" is template 1, "Snowflake" template 5.
    // BuildScene wires the named fields of scanner and controller by the same positions, so a
    // change of order has to be made in both places.
    static constexpr const char* TemplateNames[5] = {"Circles", "Stars", "Heart", "ForkSpoon",
                                                     "Snowflake"};

    ArRig() {
        // Static state left by an earlier test would otherwise be seen by this one.
        SavedData::Reset();
        // The AR types are registered before a component of theirs is created.
        Brindle::Framework::AR::ArTypes::Register(runtime);
        // The same locale ends the address in ProductPath; change both together.
        UsePreferences().SetString("locale", "en-GB");
        // Points the app's persistent data at the scratch folder, so files written there stay out
        // of the real user folder.
        runtime.SetPersistentDataPath(data.Path());
        runtime.Services().Set<Platform::HttpClient>(
            std::make_unique<Platform::CurlHttpClient>(TestSupport::RestRig::FastOptions()));
        auto made = std::make_unique<SimulatedImageSession>();
        // The pointer is taken before the move hands ownership to the services; tests use it to
        // set the pictures in view.
        session = made.get();
        runtime.Services().Set<Platform::ArSession>(std::move(made));
        // Replaces the whole dictionary, so the pop-up texts a test compares are the ones given
        // here.
        Vantor::Localisation::LocalisationManager::dictionary = {
            {ARImagesManager::ProductFailedKey, "The product could not be loaded."},
            {ARImagesManager::MediaFailedKey, "The presentation could not be loaded."},
            {ARImagesManager::NoPresentationKey, "This product has no presentation."},
            {ARImagesManager::NoCameraKey, "There is no camera."},
        };
        // The server member is already constructed when this body runs, so its address can go into
        // the settings.
        MakeBackEndClient();
        MakeOverlay();
        MakePopUpWindow();
        MakeDebugLog();
        // Scene names are recorded in the order they are posted, so a test can compare the whole
        // list and notice a second post as well as a missing one.
        bus->AddObserver<std::string>(Vantor::Framework::MessageType::ChangeScene,
                                      Engine::Delegate<void(std::string)>(
                                          [this](std::string s) { scenePosts.push_back(s); }));
    }

    ~ArRig() { SavedData::Reset(); }

    // --- the scene ---

    // The screen target, the five players (off) and the scanner; the
    // scanner's start runs with the next frame.
    void BuildScene() {
        // The target comes first because BuildPlayer copies the screenTarget pointer into the
        // player; built later, the players would hold null.
        Engine::GameObject& target = Create("ScreenTarget");
        target.GetTransform().localPosition = {0.0f, 0.0f, 0.35f};
        screenTarget = &target.GetTransform();
        for (int i = 0; i < 5; ++i)
            players[static_cast<std::size_t>(i)] = &BuildPlayer(TemplateNames[i], i + 1);
        Engine::GameObject& object = Create("ARManager");
        // The object is off while its components are added and wired, so they don't wake with
        // empty fields. Switching it on at the end wakes them with the references in place.
        object.SetActive(false);
        scanner = object.AddComponent<ARImagesManager>();
        controller = object.AddComponent<ImageTrackingController>();
        controller->m_ARImagesManager = scanner;
        // Scanner and controller get the same player in each pair of fields, so both act on one
        // object.
        scanner->m_ArPresentationManagerCircles = controller->m_ArPresentationManagerCircles =
            players[0];
        scanner->m_ArPresentationManagerStars = controller->m_ArPresentationManagerStars =
            players[1];
        scanner->m_ArPresentationManagerHeart = controller->m_ArPresentationManagerHeart =
            players[2];
        scanner->m_ArPresentationManagerForkSpoon = controller->m_ArPresentationManagerForkSpoon =
            players[3];
        scanner->m_ArPresentationManagerSnowflake = controller->m_ArPresentationManagerSnowflake =
            players[4];
        scanner->m_ReturnButton = AddButton(object, "Return");
        scanner->m_ScanUI = Hidden(Create("ScanHint", &object));
        scanner->m_InfoButton = AddButton(object, "Info");
        // The close button, labels and picture below are children of this panel, so they appear
        // and disappear with it.
        Engine::GameObject& info = *Hidden(Create("InfoPanel", &object));
        scanner->m_InfoPanel = &info;
        scanner->m_CloseInfoButton = AddButton(info, "Close");
        scanner->m_InfoName = AddLabel(info, "Name");
        scanner->m_InfoDescription = AddLabel(info, "Description");
        Engine::GameObject& picture = Create("Picture", &info);
        scanner->m_InfoImage = picture.AddComponent<Engine::UI::Image>();
        scanner->m_InfoImageAspectRatio = picture.AddComponent<Engine::UI::AspectRatioFitter>();
        object.SetActive(true);
    }

    // Returns the player with its root still off; a caller or the scanner switches it on. The
    // number is the one-based template the player answers to.
    ARPresentationManagerNew& BuildPlayer(const std::string& name, int number) {
        Engine::GameObject& root = Create(name);
        root.SetActive(false);
        auto& player = *root.AddComponent<ARPresentationManagerNew>();
        player.m_AudioSource = root.AddComponent<Engine::AudioSource>();
        // Without this the source could start by itself when the root is switched on, and a test
        // couldn't tell that from the player starting it.
        Live(player.m_AudioSource).playOnAwake = false;
        player.m_PresentationTemplate = number;
        Engine::GameObject& layer = Create("Packaging", &root);
        player.m_ARPresentationCanvasGroup = layer.AddComponent<Engine::UI::CanvasGroup>();
        player.m_StartButton = AddButton(layer, "Start");
        player.m_AuraEffect = &Create("Aura", &root).GetTransform();
        // The camera and the particles sit on objects that start hidden, so a test that finds them
        // shown knows they were switched on later.
        player.m_ARFXCamera = Hidden(Create("FX", &root))->AddComponent<Engine::Camera>();
        Engine::GameObject& sparks = *Hidden(Create("Sparks", &root));
        player.m_ARFXParticle = sparks.AddComponent<Engine::ParticleSystem>();
        // Image, video, texts and the reset button hang under this hidden panel; showing the panel
        // is what makes the asset screen visible.
        Engine::GameObject& panel = *Hidden(Create("Panel", &root));
        player.m_NewUIPanel = &panel;
        Engine::GameObject& image = Create("Image", &panel);
        player.m_Image = image.AddComponent<Engine::UI::Image>();
        player.m_ImageAspectRatioFilter = image.AddComponent<Engine::UI::AspectRatioFitter>();
        Engine::GameObject& video = Create("Video", &panel);
        player.m_Video = video.AddComponent<Engine::UI::RawImage>();
        player.m_VideoPlayer = video.AddComponent<Engine::VideoPlayer>();
        Live(player.m_VideoPlayer).playOnAwake = false;
        player.m_Title = AddLabel(panel, "Title");
        player.m_Description = AddLabel(panel, "Description");
        player.m_ResetButton = AddButton(panel, "Reset");
        // Null if BuildScene has not made the target yet.
        player.m_ScreenTarget = screenTarget;
        return player;
    }

    // The single-screen player on a panel of its own, built awake.
    ARPresentationManager& BuildSingleScreen() {
        Engine::GameObject& panel = Create("SingleScreen");
        // Wired while off, like the scanner, then switched on before it is returned. This player
        // gets no start button or screen target: tests begin it by calling SetupPresentation.
        panel.SetActive(false);
        auto& player = *panel.AddComponent<ARPresentationManager>();
        player.m_AudioSource = panel.AddComponent<Engine::AudioSource>();
        Live(player.m_AudioSource).playOnAwake = false;
        Engine::GameObject& image = Create("Image", &panel);
        player.m_Image = image.AddComponent<Engine::UI::Image>();
        player.m_ImageAspectRatioFilter = image.AddComponent<Engine::UI::AspectRatioFitter>();
        Engine::GameObject& video = Create("Video", &panel);
        player.m_Video = video.AddComponent<Engine::UI::RawImage>();
        player.m_VideoPlayer = video.AddComponent<Engine::VideoPlayer>();
        Live(player.m_VideoPlayer).playOnAwake = false;
        player.m_Title = AddLabel(panel, "Title");
        player.m_Description = AddLabel(panel, "Description");
        panel.SetActive(true);
        return player;
    }

    // Takes the template number, 1 to 5, and turns it into the array position: 2 gives players[1].
    ARPresentationManagerNew& Player(int presentationTemplate) {
        return *players[static_cast<std::size_t>(presentationTemplate - 1)];
    }
    // Gives one-based template numbers in rising order: with just the second player on, the result
    // is {2}. It looks at the player's own switch, not at its parents.
    std::vector<int> PlayersOn() const {
        std::vector<int> on;
        for (int i = 0; i < 5; ++i)
            if (players[static_cast<std::size_t>(i)]->GetGameObject().ActiveSelf())
                on.push_back(i + 1);
        return on;
    }

    // --- the back end ---

    // A product record as the back end sends it; assets are JSON objects.
    static std::string ProductJson(int id, int presentationTemplate,
                                   const std::vector<std::string>& assets,
                                   const std::string& creatorImage = "") {
        // Joins the assets with commas and puts none before the first: two assets a and b become
        // a,b and an empty list becomes []. Texts go in unescaped, so arguments must already be
        // fit for a JSON string.
        std::string list;
        for (const std::string& asset : assets)
            list += (list.empty() ? "" : ",") + asset;
        return "{\"id\":" + std::to_string(id) + ",\"title\":\"Tea\",\"template\":0," +
               "\"description\":\"Green tea\",\"creatorName\":\"Ana\"," +
               "\"creatorDescription\":\"Grower\",\"cretorContactInfo\":\"ana@example.com\"," +
               "\"creatorImage\":\"" + creatorImage + "\",\"creatorVideo\":\"\"," +
               "\"productAssets\":[" + list +
               "],\"presentationTemplate\":" + std::to_string(presentationTemplate) +
               ",\"markerWidth\":20}";
    }
    // One asset: type 0 image, 1 video, 2 model.
    std::string AssetJson(int id, int type, int duration, const std::string& mediaPath,
                          const std::string& audioPath = "") const {
        // The media addresses are made absolute on the test server, which is why this method,
        // unlike ProductJson, can't be static. hasAudio follows from the audio path, so the two
        // can't disagree; without a path the address stays empty.
        return "{\"id\":" + std::to_string(id) + ",\"url\":\"" + server.Url(mediaPath) +
               "\",\"title\":\"Screen\",\"description\":\"Screen " + std::to_string(id) +
               "\",\"type\":" + std::to_string(type) + ",\"duration\":" + std::to_string(duration) +
               ",\"presentationTemplate\":0,\"audioPath\":\"" +
               (audioPath.empty() ? std::string() : server.Url(audioPath)) +
               "\",\"hasAudio\":" + (audioPath.empty() ? "false" : "true") + "}";
    }
    // The two leading slashes matter: RequestsTo compares the whole path, so a route or count with
    // one slash would not match.
    static std::string ProductPath(int id) {
        return "//api/v2/product/" + std::to_string(id) + "/en-GB";
    }

    // The default picture is 8 by 4, twice as wide as high, so an aspect ratio taken from it is 2
    // and can't be mistaken for the 1 of a square.
    void RoutePicture(const std::string& path, int width = 8, int height = 4) {
        server.Route(path,
                     ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(width, height),
                                             "image/png"));
    }
    void RouteSound(const std::string& path) {
        // Read from the source tree at run time, so the tests need that folder to be present. The
        // macro must be a string literal, as it is joined to the path by the compiler.
        const auto bytes = VideoTests::ReadBytes(BRINDLE_SOURCE_DIR
                                                 "/tests/fixtures/media/tone-440hz-mono-22050.mp3");
        server.Route(path, ScriptedResponse::Bytes({bytes.begin(), bytes.end()}, "audio/mpeg"));
    }
    // A one-second pattern video made by the ffmpeg program; false without it.
    bool RouteVideo(const std::string& path) {
        const std::filesystem::path file = data.Path() / "source.mp4";
        // The file is made once per rig and reused for further routes; the program runs just when
        // the file isn't there yet. On failure no route is set.
        if (!std::filesystem::exists(file) && !VideoTests::MakePatternVideo(file, 32, 32, 25, 1.0))
            return false;
        const auto bytes = VideoTests::ReadBytes(file);
        server.Route(path, ScriptedResponse::Bytes({bytes.begin(), bytes.end()}, "video/mp4"));
        return true;
    }

    // Counts exact path matches over the requests the server has received so far, which lets a
    // test show that something was fetched once or not at all.
    std::size_t RequestsTo(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : server.Requests())
            if (request.path == path)
                ++count;
        return count;
    }

    bool QueueIdle() const {
        // Both parts are needed: a request taken off the queue no longer counts as queued but may
        // still be under way.
        return manager->Queue()->QueuedCalls() == 0 && !manager->Queue()->CurrentRequest();
    }
    bool Settle() {
        const bool idle = StepUntil([this] { return QueueIdle(); });
        // An answer can cause new calls a little later. Three more frames give them time to
        // appear, and the second look at the queue then returns false if it is busy again.
        runtime.StepFrames(3);
        return idle && QueueIdle();
    }

    // A marker picture downloaded at login, with its product summary.
    void AddMarker(int productId, int markerWidth, bool arrived = true) {
        // With arrived false the key is there but its picture is null, which stands for a download
        // that hasn't come in. The summary is added in both cases. A second call for the same
        // product replaces the picture but appends another summary.
        SavedData::ProductImages[SavedData::Key(productId)] =
            arrived ? std::make_shared<Engine::Texture2D>(
                          4, 4, Engine::Texture2D::Level(4 * 4 * 4, std::uint8_t{128}))
                    : nullptr;
        Brindle::Framework::Data::ProductInfo info;
        info.productId = productId;
        info.MarkerWidth = markerWidth;
        SavedData::ProductInfos.push_back(info);
    }

    // --- overlay, pop-ups, debug log ---

    bool OverlayShown() const { return overlay->m_LoadingActive; }
    std::string PopUpText() {
        using Vantor::PopUpUI::PopUpMessageManager;
        // Waits up to 30 frames, half a second, for a message. An empty result means that none
        // came, so a test may use it to check that no pop-up was shown.
        if (!StepUntil([] { return PopUpMessageManager::currentMessage != nullptr; }, 30))
            return {};
        return Live(popUps->messageText).GetText();
    }
    void ClosePopUp() { Live(popUps->closeButton).Press(); }
    // The whole text of the log label; tests search it for a line instead of comparing all of it.
    std::string DebugText() const { return Live(debugLog->m_DebugText).GetText(); }

    // Reads the object's own switch and ignores its parents, so something inside a hidden panel
    // can still count as shown.
    static bool IsShown(const Engine::Ref<Engine::GameObject>& object) {
        return Live(object).ActiveSelf();
    }
    // For a reference to a component the question goes to the object it sits on. A reference to a
    // game object picks the plain overload above, which is preferred to the template.
    template <class T> static bool IsShown(const Engine::Ref<T>& widget) {
        return Live(widget).GetGameObject().ActiveSelf();
    }

    // Declared before the other members, and running by the time the constructor body asks for its
    // address.
    TestSupport::TestHttpServer server;
    TestSupport::ScratchFolder data{"brindle-ar"};
    // Owned by the runtime's services, not by the rig.
    SimulatedImageSession* session{nullptr};
    Orvane::Framework::Managers::RestManager* manager{nullptr};
    Vantor::Utils::LoadingScreenManager* overlay{nullptr};
    Vantor::PopUpUI::PopUpMessageManager* popUps{nullptr};
    Vantor::Utils::DebugManager* debugLog{nullptr};
    Engine::Transform* screenTarget{nullptr};
    std::array<ARPresentationManagerNew*, 5> players{};
    ARImagesManager* scanner{nullptr};
    ImageTrackingController* controller{nullptr};
    // Filled by the observer registered in the constructor.
    std::vector<std::string> scenePosts;

private:
    void MakeBackEndClient() {
        auto asset = std::make_unique<Vantor::Settings::AppSettings>();
        asset->RestHost = server.Url("");
        asset->ApiKey = "app-id";
        asset->SecretAppID = "app-secret";
        asset->DefaultLocalisationLanguageCulture = "en-GB";
        // Add takes over the asset and hands back a pointer of a more general type, hence the
        // cast. The settings reach the AppEngine through the callback, and the RestManager is made
        // after it.
        auto* settings = dynamic_cast<Vantor::Settings::AppSettings*>(
            runtime.GetAssets().Add("settings/AppSettings", std::move(asset)));
        Make<Vantor::Framework::AppEngine>(
            "AppEngine", [&](Vantor::Framework::AppEngine& e) { e.appSettings = settings; });
        manager = &Make<Orvane::Framework::Managers::RestManager>("RestManager");
    }
    void MakeOverlay() {
        Engine::GameObject& canvas = Create("LoadingCanvas");
        // The canvas is an object of its own, not a child of the manager, so hiding it leaves the
        // manager active.
        overlay = &Make<Vantor::Utils::LoadingScreenManager>(
            "LoadingScreen",
            [&](Vantor::Utils::LoadingScreenManager& m) { m.m_LoadingCanvas = &canvas; });
    }
    void MakePopUpWindow() {
        popUps = &Make<Vantor::PopUpUI::PopUpMessageManager>(
            "PopUpWindow", [&](Vantor::PopUpUI::PopUpMessageManager& m) {
                // The window is a child of the manager, with the text and the close button below
                // it. PopUpText and ClosePopUp work through these two fields.
                Engine::GameObject& window = Create("Window", &m.GetGameObject());
                m.popUpObject = &window;
                m.messageText = Create("Message", &window).AddComponent<Engine::UI::Text>();
                m.closeButton = AddButton(window, "Close");
            });
    }
    void MakeDebugLog() {
        debugLog = &Make<Vantor::Utils::DebugManager>("Debug", [&](Vantor::Utils::DebugManager& m) {
            m.m_DebugText = AddLabel(m.GetGameObject(), "Text");
        });
    }
    // The component belongs to the new child object, so the returned pointer is valid as long as
    // that object lives.
    Engine::UI::Button* AddButton(Engine::GameObject& parent, const std::string& name) {
        return Create(name, &parent).AddComponent<Engine::UI::Button>();
    }
    Engine::UI::Text* AddLabel(Engine::GameObject& parent, const std::string& name) {
        return Create(name, &parent).AddComponent<Engine::UI::Text>();
    }
    // Returns its argument so that the call can be chained, as in
    // Hidden(Create(...))->AddComponent. What is added then lands on an object that is already
    // off.
    static Engine::GameObject* Hidden(Engine::GameObject& object) {
        object.SetActive(false);
        return &object;
    }
};

} // namespace ArTests
