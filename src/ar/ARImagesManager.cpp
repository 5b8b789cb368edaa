/*
 * Leads from a recognised marker to a running presentation. Start shows the scan hint, connects
 * the buttons and launches the routine that fills the AR image database. GetProduct then fetches
 * the product, OnProduct puts it in SavedData and requests its media, and each arrival passes
 * through DownloadedAsset until the count equals ExpectedDownloads and HandOver activates the
 * matching player. The player takes its product from SavedData, so everything has to be stored
 * there before the hand-over. Request callbacks carry the attempt number they were made in, and
 * ResumeScanning raises that number to cut off answers still on their way.
 */
#include "ar/ARImagesManager.h"

#include <charconv>
#include <utility>

#include "ar/ARPresentationManagerNew.h"
#include "ar/ARPresentationMedia.h"
#include "data/SavedData.h"
#include "platform/ar/ArSession.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"
#include "ui/LoadingScreenManager.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessage.h"
#include "ui/PopUpMessageManager.h"

namespace Brindle::Framework::AR {

namespace {

using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::SavedData;
using Orvane::Framework::Managers::RestManager;

// The scene may leave a reference unset, so a null target is passed over here and callers need no
// check of their own.
void Show(const Engine::Ref<Engine::GameObject>& object, bool shown) {
    if (Engine::GameObject* target = object.Get())
        target->SetActive(shown);
}

void SetInteractable(const Engine::Ref<Engine::UI::Button>& button, bool value) {
    if (Engine::UI::Button* target = button.Get())
        target->SetInteractable(value);
}

// What a failed call says for the log: its status and the client's text,
// never a header or a body.
std::string Reason(const RestManager::RestCallError& error) {
    std::string reason = "status " + std::to_string(error.Code);
    // Code 404 with the text "not found" gives "status 404, not found"; without a text the comma
    // is left out as well.
    if (!error.Error.empty())
        reason += ", " + error.Error;
    return reason;
}

} // namespace

// Stores a Ref and the present m_Attempt inside the callback and checks both when the answer
// comes. A request made in attempt 3 is ignored if ResumeScanning has moved on to 4. The scanner
// is handed to the callback as its first argument, so the lambdas need not capture `this`, which
// could be gone by then.
template <class F> auto ARImagesManager::ForThisAttempt(F call) {
    return [self = Engine::Ref<ARImagesManager>(this), attempt = m_Attempt,
            call = std::move(call)](auto&&... args) {
        ARImagesManager* scanner = self.Get();
        if (scanner && scanner->m_Attempt == attempt)
            call(*scanner, std::forward<decltype(args)>(args)...);
    };
}

// m_CreatorImage is visited but the texture beneath it is not, which is one reason to test both
// before using the sprite. m_Attempt and m_Failed are left out too: they belong to the running
// attempt.
void ARImagesManager::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "m_ArPresentationManagerCircles", m_ArPresentationManagerCircles);
    Engine::Field(v, "m_ArPresentationManagerStars", m_ArPresentationManagerStars);
    Engine::Field(v, "m_ArPresentationManagerHeart", m_ArPresentationManagerHeart);
    Engine::Field(v, "m_ArPresentationManagerForkSpoon", m_ArPresentationManagerForkSpoon);
    Engine::Field(v, "m_ArPresentationManagerSnowflake", m_ArPresentationManagerSnowflake);
    Engine::Field(v, "GotProduct", GotProduct);
    Engine::Field(v, "GettingProduct", GettingProduct);
    Engine::Field(v, "DownloadedAssets", DownloadedAssets);
    Engine::Field(v, "m_ReturnButton", m_ReturnButton);
    Engine::Field(v, "m_ScanUI", m_ScanUI);
    Engine::Field(v, "m_InfoButton", m_InfoButton);
    Engine::Field(v, "m_CloseInfoButton", m_CloseInfoButton);
    Engine::Field(v, "m_InfoPanel", m_InfoPanel);
    Engine::Field(v, "m_InfoName", m_InfoName);
    Engine::Field(v, "m_InfoDescription", m_InfoDescription);
    Engine::Field(v, "m_InfoImage", m_InfoImage);
    Engine::Field(v, "m_InfoImageAspectRatio", m_InfoImageAspectRatio);
    Engine::Field(v, "m_CreatorImage", m_CreatorImage);
}

void ARImagesManager::Start() {
    Vantor::Utils::LoadingScreenManager::HideLoading();
    Show(m_ScanUI, true);
    if (Engine::UI::Button* back = m_ReturnButton.Get())
        back->onClick.AddListener({this, &ARImagesManager::ReturnToMenu});
    if (Engine::UI::Button* info = m_InfoButton.Get())
        info->onClick.AddListener({this, &ARImagesManager::ShowInfoPanel});
    if (Engine::UI::Button* close = m_CloseInfoButton.Get())
        close->onClick.AddListener({this, &ARImagesManager::HideInfoPanel});
    // There is no creator to show before a product is in; SetupInfoPanel enables the button once
    // the panel has been filled.
    SetInteractable(m_InfoButton, false);
    StartRoutine(AddImages());
}

// Runs beside Start, which returns before the database is filled. Each picture goes in under its
// product key, and without a usable session the routine ends with a message instead.
Engine::Routine ARImagesManager::AddImages() {
    co_await Engine::WaitSeconds(DatabaseDelaySeconds);
    Engine::Log& log = GetRuntime().GetLog();
    log.Info("Preparing augmented image database");
    auto* session = GetRuntime().Services().Get<Platform::ArSession>();
    Platform::ArImageDatabase* database = session ? session->ImageDatabase() : nullptr;
    // Status() is read only when there is a database, and a database comes only from a session, so
    // `session` cannot be null at that point. Keep the two tests in this order.
    if (!database || session->Status() == Platform::ArSessionStatus::Stopped) {
        // Nothing can be recognised: say so, and the message's close goes back.
        log.Warning("ARImagesManager: the AR session has no camera; nothing to scan with.");
        Show(m_ScanUI, false);
        PutUpMessage(NoCameraKey, &ARImagesManager::ReturnToMenu);
        co_return;
    }
    for (const auto& [key, picture] : SavedData::ProductImages) {
        const int width = MarkerWidthOf(key);
        if (!database || !picture)
            continue;
        log.Info("Added image to database " + key + "," + std::to_string(picture->Width()) + "x" +
                 std::to_string(picture->Height()));
        // The product list holds centimetres and the database is given metres: a width of 12 is
        // passed as 0.12. A key that matches no product has width 0, which is passed on as it
        // stands.
        database->AddImage(key, *picture, static_cast<float>(width) * CentimetresToMetres);
    }
}

int ARImagesManager::MarkerWidthOf(const std::string& productKey) {
    int width = 0;
    // Ids go through SavedData::Key so that they have the same form as the keys of ProductImages.
    // The loop does not stop at a match: two entries for one key with widths 8 and 12 give 12.
    for (const auto& info : SavedData::ProductInfos)
        if (SavedData::Key(info.productId) == productKey)
            width = info.MarkerWidth;
    return width;
}

// Accepts one marker per attempt. The flags stay set after a failure until ResumeScanning clears
// them, so a marker still in view does not start another fetch behind the message.
void ARImagesManager::GetProduct(const std::string& productId) {
    if (GotProduct || GettingProduct)
        return;
    // Set before anything else happens, so that further detections are turned away while the
    // request is under way.
    GettingProduct = true;
    ARPresentationMedia::Debug("Detected: " + productId);
    Show(m_ScanUI, false);
    Vantor::Utils::LoadingScreenManager::ShowLoading();
    int id = 0;
    const auto [end, ec] =
        std::from_chars(productId.data(), productId.data() + productId.size(), id);
    // The whole name has to be a number that fits an int: "12" is accepted, "12a" stops early at
    // the letter and fails on `end`, and an empty or too large number fails on `ec`.
    if (ec != std::errc() || end != productId.data() + productId.size()) {
        Fail(ProductFailedKey,
             "ARImagesManager: the marker name '" + productId + "' is not a product id.");
        return;
    }
    RestManager::GetProduct(
        id, ForThisAttempt([](ARImagesManager& self, Product product) {
            self.OnProduct(std::move(product));
        }),
        ForThisAttempt([id](ARImagesManager& self, const RestManager::RestCallError& error) {
            self.Fail(ProductFailedKey, "ARImagesManager: product " + std::to_string(id) +
                                            " could not be fetched (" + Reason(error) + ").");
        }));
}

// Stores the product, then starts two independent things: the creator's picture for the info panel
// and the media for the player. Only the media are counted, so a slow or failed creator picture
// does not hold up the presentation.
void ARImagesManager::OnProduct(Product product) {
    ARPresentationMedia::Debug("Downloaded product" + product.title);
    GetRuntime().GetLog().Info("Downloaded Product " + std::to_string(product.id) +
                               " with Template " + std::to_string(product.presentationTemplate));
    // Has to come before RequestMedia, because DownloadedAsset works out the expected count from
    // SavedData::Product. It is a copy, since the local product is still used below.
    SavedData::Product = product;
    // RequestMedia dereferences productAssets without a check and relies on this test having been
    // passed.
    if (ARPresentationMedia::AssetCount(SavedData::Product) == 0) {
        Fail(NoPresentationKey, "ARImagesManager: product " + std::to_string(product.id) +
                                    " has no presentation assets.");
        return;
    }
    if (product.creatorImage.empty())
        SetupInfoPanel();
    else
        RestManager::GetImage(
            product.creatorImage,
            ForThisAttempt([](ARImagesManager& self, std::shared_ptr<Engine::Texture2D> texture) {
                self.OnCreatorImage(std::move(texture));
            }),
            ForThisAttempt([](ARImagesManager& self, const RestManager::RestCallError& error) {
                // The panel still has the creator's name and description.
                self.GetRuntime().GetLog().Warning(
                    "ARImagesManager: the creator's picture could not be fetched (" +
                    Reason(error) + ").");
                self.SetupInfoPanel();
            }));
    RequestMedia(product);
    // Set before GettingProduct is cleared, so at least one of the two flags checked by GetProduct
    // is true throughout.
    GotProduct = true;
    GettingProduct = false;
    // Only model assets without sound: nothing to wait for.
    if (ExpectedDownloads(product) == 0)
        HandOver();
}

// Sends all requests at once; the answers may come in any order, because each one stores its own
// medium and then only adds to the count.
void ARImagesManager::RequestMedia(const Product& product) {
    // One handler is shared by every request of the product. The first failure puts the message up
    // and Fail ignores the rest.
    auto failed =
        ForThisAttempt([](ARImagesManager& self, const RestManager::RestCallError& error) {
            self.Fail(MediaFailedKey,
                      "ARImagesManager: a presentation download failed (" + Reason(error) + ").");
        });
    for (const auto& asset : *product.productAssets) {
        // Copied into the callbacks, because the product passed in is a local of OnProduct and may
        // be gone when they run.
        const int id = asset.id;
        if (asset.type == AssetType::video)
            RestManager::GetVideo(
                id, asset.url, ForThisAttempt([id](ARImagesManager& self, std::string path) {
                    ARPresentationMedia::Debug("Downloaded video " + std::to_string(id));
                    // Stored before it is counted: the last arrival hands over at once, and the
                    // player must find its media in place.
                    SavedData::AssetVideos[id] = std::move(path);
                    self.DownloadedAsset();
                }),
                failed);
        else if (asset.type == AssetType::image)
            RestManager::GetImage(asset.url,
                                  ForThisAttempt([id](ARImagesManager& self,
                                                      std::shared_ptr<Engine::Texture2D> texture) {
                                      ARPresentationMedia::Debug("Downloaded texture " +
                                                                 std::to_string(id));
                                      SavedData::AssetImages[id] = std::move(texture);
                                      self.DownloadedAsset();
                                  }),
                                  failed);
        // Not an else branch, since sound comes on top of the asset's own file: a picture with
        // sound makes two requests, a model with sound makes one.
        if (asset.hasAudio) {
            // Sounds are stored by address, unlike pictures and videos, which are stored by asset
            // id.
            const std::string address = asset.audioPath;
            RestManager::GetAudio(
                address,
                ForThisAttempt(
                    [address](ARImagesManager& self, std::shared_ptr<Engine::AudioClip> clip) {
                        ARPresentationMedia::Debug("Downloaded audio " + address);
                        // Assets sharing one address share its clip; each
                        // arrival still counts.
                        SavedData::AssetAudios.emplace(address, std::move(clip));
                        self.DownloadedAsset();
                    }),
                failed);
        }
    }
}

// Must agree with the requests RequestMedia makes, or the count in DownloadedAsset will not meet
// it. A picture with sound, a silent video and a silent model give 2 + 1 + 0 = 3. A new asset type
// has to be considered in both places.
int ARImagesManager::ExpectedDownloads(const Product& product) {
    int expected = 0;
    if (product.productAssets)
        for (const auto& asset : *product.productAssets)
            expected += (asset.type != AssetType::model ? 1 : 0) + (asset.hasAudio ? 1 : 0);
    return expected;
}

// Tests for equality, so the hand-over happens on the last arrival and not again: with 3 expected,
// the first two calls return and the third goes on. A failed download is not counted, which leaves
// the total short and keeps the player off.
void ARImagesManager::DownloadedAsset() {
    DownloadedAssets += 1;
    if (!SavedData::Product || DownloadedAssets != ExpectedDownloads(*SavedData::Product))
        return;
    HandOver();
}

// Needs SavedData::Product to be set, as it is dereferenced unchecked. OnProduct has just stored
// it and DownloadedAsset tests it first.
void ARImagesManager::HandOver() {
    Vantor::Utils::LoadingScreenManager::HideLoading();
    if (ARPresentationManagerNew* player = PlayerOf(SavedData::Product->presentationTemplate))
        player->GetGameObject().SetActive(true);
}

ARPresentationManagerNew* ARImagesManager::PlayerOf(int presentationTemplate) const {
    // Each number has to agree with m_PresentationTemplate on the player returned, because that
    // player's Setup does nothing while the two differ.
    switch (presentationTemplate) {
    case 1:
        return m_ArPresentationManagerCircles.Get();
    case 2:
        return m_ArPresentationManagerStars.Get();
    case 3:
        return m_ArPresentationManagerHeart.Get();
    case 4:
        return m_ArPresentationManagerForkSpoon.Get();
    case 5:
        return m_ArPresentationManagerSnowflake.Get();
    default:
        return nullptr;
    }
}

// The texture goes into its member first, because the sprite is made from a raw pointer to it. A
// null texture leaves the sprite unset, and the panel is still filled without a picture.
void ARImagesManager::OnCreatorImage(std::shared_ptr<Engine::Texture2D> texture) {
    m_CreatorTexture = std::move(texture);
    if (m_CreatorTexture)
        m_CreatorImage = Engine::UI::Sprite::FromTexture(m_CreatorTexture.get());
    SetupInfoPanel();
}

// Reached when the product names no creator picture, when the picture has arrived and when
// fetching it failed, so the texts are set regardless and the picture only if it is there.
void ARImagesManager::SetupInfoPanel() {
    if (SavedData::Product) {
        if (Engine::UI::Text* name = m_InfoName.Get())
            name->SetText(SavedData::Product->creatorName);
        if (Engine::UI::Text* description = m_InfoDescription.Get())
            description->SetText(SavedData::Product->creatorDescription + "\n" +
                                 SavedData::Product->cretorContactInfo);
    }
    // Without a creator picture the frame's badge shows instead of an empty
    // white picture.
    if (Engine::UI::Image* picture = m_InfoImage.Get())
        picture->GetGameObject().SetActive(m_CreatorImage && m_CreatorTexture);
    if (m_CreatorImage && m_CreatorTexture) {
        if (Engine::UI::Image* picture = m_InfoImage.Get())
            picture->SetSprite(m_CreatorImage);
        // The division is done in double because whole numbers would cut it off: 800 by 600 gives
        // about 1.33, not 1.
        if (Engine::UI::AspectRatioFitter* fitter = m_InfoImageAspectRatio.Get())
            fitter->aspectRatio = static_cast<float>(
                static_cast<double>(m_CreatorTexture->Width()) / m_CreatorTexture->Height());
    }
    SetInteractable(m_InfoButton, true);
}

// Only posts the wish to change scene. It serves both the return button and the close of the
// no-camera message.
void ARImagesManager::ReturnToMenu() {
    auto* bus = GetRuntime().Services().Get<Platform::MessageBus>();
    if (!bus) {
        GetRuntime().GetLog().Error("ARImagesManager: no message bus; the menu cannot be asked "
                                    "for.");
        return;
    }
    bus->Post(Vantor::Framework::MessageType::ChangeScene, MenuScene);
}

// Later failures return before the log line too, so only the first reason is recorded. m_Failed
// holds until the message's close calls ResumeScanning.
void ARImagesManager::Fail(const std::string& key, const std::string& logLine) {
    // One message for an attempt, however many of its downloads fail.
    if (m_Failed)
        return;
    m_Failed = true;
    GetRuntime().GetLog().Warning(logLine);
    Vantor::Utils::LoadingScreenManager::HideLoading();
    PutUpMessage(key, &ARImagesManager::ResumeScanning);
}

void ARImagesManager::PutUpMessage(const std::string& key, void (ARImagesManager::*onClose)()) {
    // The message may still be open when the scanner is gone, so it keeps a Ref and tests it on
    // closing.
    Engine::Ref<ARImagesManager> self(this);
    Vantor::PopUpUI::PopUpMessageManager::AddMessage(
        std::make_shared<Vantor::PopUpUI::PopUpMessage>(
            Vantor::Localisation::LocalisationManager::T(key), [self, onClose] {
                if (ARImagesManager* scanner = self.Get())
                    (scanner->*onClose)();
            }));
}

void ARImagesManager::ResumeScanning() {
    // Raised so that callbacks of the old attempt fail their check; otherwise a late download
    // would refill the cleared maps and count towards the next product.
    ++m_Attempt;
    m_Failed = false;
    GotProduct = false;
    GettingProduct = false;
    // DownloadedAsset compares for equality, so a remainder from the failed attempt would make the
    // next one hand over too early.
    DownloadedAssets = 0;
    SavedData::Product.reset();
    SavedData::AssetImages.clear();
    SavedData::AssetVideos.clear();
    SavedData::AssetAudios.clear();
    // The sprite goes before the texture it was made from.
    m_CreatorImage.reset();
    m_CreatorTexture.reset();
    Vantor::Utils::LoadingScreenManager::HideLoading();
    HideInfoPanel();
    SetInteractable(m_InfoButton, false);
    Show(m_ScanUI, true);
}

void ARImagesManager::ShowInfoPanel() {
    Show(m_InfoPanel, true);
}

void ARImagesManager::HideInfoPanel() {
    Show(m_InfoPanel, false);
}

} // namespace Brindle::Framework::AR
