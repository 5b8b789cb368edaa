/*
 * Fills the store from a JSON catalogue and prepares the media files that go with it. Seed reads
 * shops and products into memory, lets AddCopies enlarge the product list, stores the result and
 * then adds accounts that do not exist yet. Its Summary carries the media names and marker copies
 * that Missing and MakeMarkerCopies take as input. GenerateMedia runs a script that is given the
 * media directory and the catalogue; MakeMarkerCopies needs the source markers on disk, so files
 * the script produces must exist before it runs.
 */
#include "core/DemoSeeder.h"

#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

// POSIX leaves the declaration of environ to the program. GenerateMedia passes it on so that the
// script inherits the server's environment.
extern char** environ;

namespace Brindle::Server {

namespace {

using Json = nlohmann::json;

// A missing key and a value of another type both read as empty, so optional fields need no check
// by the caller.
std::string Text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// Accepts JSON integers only: 3.0 or "3" gives the fallback.
std::int64_t Number(const Json& object, const char* key, std::int64_t fallback = 0) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

// A localised value: {"en-GB": "...", "el-GR": "..."} or one plain text for all.
std::map<std::string, std::string> Texts(const Json& object, const char* key) {
    std::map<std::string, std::string> out;
    const auto it = object.find(key);
    if (it == object.end()) {
        return out;
    }
    if (it->is_string()) {
        // Plain text is filed under Culture's default, which Pick falls back to when neither the
        // culture nor its language matches.
        out["en-GB"] = it->get<std::string>();
    } else if (it->is_object()) {
        for (const auto& [culture, value] : it->items()) {
            if (value.is_string()) {
                out[culture] = value.get<std::string>();
            }
        }
    }
    return out;
}

// Collects the union over the keys. With a name in en-GB and el-GR but a description in en-GB
// alone, both cultures result, and In leaves the Greek description empty.
std::set<std::string> Cultures(const Json& object, std::initializer_list<const char*> keys) {
    std::set<std::string> cultures;
    for (const char* key : keys) {
        for (const auto& [culture, text] : Texts(object, key)) {
            cultures.insert(culture);
        }
    }
    return cultures;
}

std::string In(const std::map<std::string, std::string>& texts, const std::string& culture) {
    const auto it = texts.find(culture);
    return it == texts.end() ? std::string{} : it->second;
}

// No type means image, and an integer is taken as it stands. An unknown name throws a
// runtime_error, which is not a Json::exception and so leaves Seed with its own message.
int AssetType(const Json& asset) {
    const auto it = asset.find("type");
    if (it == asset.end()) {
        return 0;
    }
    if (it->is_number_integer()) {
        return it->get<int>();
    }
    const std::string name = it->is_string() ? it->get<std::string>() : "";
    if (name == "image") {
        return 0;
    }
    if (name == "video") {
        return 1;
    }
    if (name == "model") {
        return 2;
    }
    throw std::runtime_error("unknown asset type " + name);
}

Store::Shop ReadShop(const Json& s, std::vector<std::string>& media) {
    Store::Shop shop;
    shop.id = Number(s, "shopId");
    shop.picture = Text(s, "url");
    shop.latitude = Text(s, "latitude");
    shop.longitude = Text(s, "longtitude");
    shop.beaconId = Text(s, "beaconId");
    shop.mapUrl = Text(s, "googleMapUrl");
    shop.phone = Text(s, "phone");
    const auto keys = {"name", "description", "address", "workingHours", "category"};
    for (const std::string& c : Cultures(s, keys)) {
        // The texts are filled by position, so this order must follow the field order of the
        // shop's text struct.
        shop.texts[c] = {In(Texts(s, "name"), c), In(Texts(s, "description"), c),
                         In(Texts(s, "address"), c), In(Texts(s, "workingHours"), c),
                         In(Texts(s, "category"), c)};
    }
    media.push_back(shop.picture);
    return shop;
}

Store::Asset ReadAsset(const Json& a, std::vector<std::string>& media) {
    Store::Asset asset;
    asset.id = Number(a, "id");
    asset.type = AssetType(a);
    asset.url = Text(a, "url");
    asset.duration = static_cast<int>(Number(a, "duration"));
    const auto hasAudio = a.find("hasAudio");
    // Without hasAudio the audioPath counts; with hasAudio false the path is dropped even if
    // present, and the asset is later served as having no audio.
    if (hasAudio == a.end() || (hasAudio->is_boolean() && hasAudio->get<bool>())) {
        asset.audio = Text(a, "audioPath");
    }
    for (const std::string& c : Cultures(a, {"title", "description"})) {
        asset.texts[c] = {In(Texts(a, "title"), c), In(Texts(a, "description"), c)};
    }
    // The url of a model, type 2, is left out of the media list, so Missing will not report it.
    if (asset.type != 2) {
        media.push_back(asset.url);
    }
    media.push_back(asset.audio);
    return asset;
}

Store::Product ReadProduct(const Json& p, std::vector<std::string>& media) {
    Store::Product product;
    // The inner Number is the fallback of the outer one, so productId wins over id, and an entry
    // with neither gets 0. The marker width and the template below work the same way, the template
    // ending at 1.
    product.id = Number(p, "productId", Number(p, "id"));
    product.discount = static_cast<int>(Number(p, "discount"));
    product.markerWidth = static_cast<int>(Number(p, "markerWidth", Number(p, "MarkerWidth")));
    product.presentationTemplate =
        static_cast<int>(Number(p, "presentationTemplate", Number(p, "template", 1)));
    product.marker = Text(p, "image");
    product.cover = Text(p, "cover");
    product.creatorImage = Text(p, "creatorImage");
    product.creatorVideo = Text(p, "creatorVideo");
    if (const auto ids = p.find("storeIds"); ids != p.end() && ids->is_array()) {
        for (const auto& id : *ids) {
            // Unlike Number, get throws on an element that is not a number, and Seed then refuses
            // the whole catalogue as malformed.
            product.shopIds.push_back(id.get<std::int64_t>());
        }
    }
    const auto keys = {"name",
                       "info",
                       "title",
                       "description",
                       "creatorName",
                       "creatorDescription",
                       "cretorContactInfo"};
    for (const std::string& c : Cultures(p, keys)) {
        // Filled by position as for shops: the order must follow the product's text struct, not
        // the order of keys above.
        product.texts[c] = {In(Texts(p, "name"), c),
                            In(Texts(p, "info"), c),
                            In(Texts(p, "title"), c),
                            In(Texts(p, "description"), c),
                            In(Texts(p, "creatorName"), c),
                            In(Texts(p, "creatorDescription"), c),
                            In(Texts(p, "cretorContactInfo"), c)};
    }
    if (const auto assets = p.find("productAssets"); assets != p.end() && assets->is_array()) {
        for (const auto& a : *assets) {
            product.assets.push_back(ReadAsset(a, media));
        }
    }
    // Names may be empty or absolute URLs here; Seed removes those once everything is read.
    media.insert(media.end(),
                 {product.marker, product.cover, product.creatorImage, product.creatorVideo});
    return product;
}

// Tells names below the media directory from absolute URLs. The prefixes are compared with case,
// so they must be in lower case to be recognised.
bool IsMediaName(const std::string& name) {
    return !name.empty() && name.rfind("http://", 0) != 0 && name.rfind("https://", 0) != 0;
}

// Copies' markers live apart from the catalogue's, so that the media script
// and its manifest never meet them.
std::string CopyMarkerName(const std::string& sourceMarker, std::int64_t id) {
    // Pads to four digits and leaves longer numbers whole: id 42 with the source marker a.jpg
    // gives markers/copies/product-0042.jpg, and id 12345 gives product-12345.jpg.
    std::string number = std::to_string(id);
    if (number.size() < 4) {
        number.insert(0, 4 - number.size(), '0');
    }
    return "markers/copies/product-" + number +
           std::filesystem::path(sourceMarker).extension().string();
}

// A numbered copy of a catalogue product: its own id, asset ids (id times 100
// plus the screen) and marker name, the source's texts with the number after
// the name in every culture, and the source's other media.
Store::Product CopyOf(const Store::Product& source, std::int64_t id) {
    Store::Product copy = source;
    copy.id = id;
    for (auto& [culture, texts] : copy.texts) {
        texts.name += " #" + std::to_string(id);
    }
    for (std::size_t i = 0; i < copy.assets.size(); ++i) {
        // Copy 12 numbers its assets 1201, 1202 and so on. Up to 100 assets stay clear of copy 13,
        // whose first is 1301; more would overlap.
        copy.assets[i].id = id * 100 + static_cast<std::int64_t>(i) + 1;
    }
    // A marker elsewhere (an absolute URL) cannot be copied; the copy shares it.
    if (IsMediaName(source.marker)) {
        copy.marker = CopyMarkerName(source.marker, id);
    }
    return copy;
}

// Grows `products` to `count` with copies of its own entries, in turn.
std::vector<DemoSeeder::MarkerCopy> AddCopies(std::vector<Store::Product>& products, int count) {
    std::vector<DemoSeeder::MarkerCopy> markers;
    const std::size_t catalogueSize = products.size();
    // A count of 0 means the catalogue as it is, and an empty catalogue has nothing to copy.
    if (count == 0 || catalogueSize == 0) {
        return markers;
    }
    if (static_cast<std::size_t>(count) < catalogueSize) {
        throw std::runtime_error("a demo of " + std::to_string(count) +
                                 " products is smaller than the catalogue's " +
                                 std::to_string(catalogueSize));
    }
    // Copies are numbered after the highest id in the catalogue, so gaps between its ids are not
    // filled and no catalogue product is overwritten.
    std::int64_t lastId = 0;
    for (const auto& product : products) {
        lastId = std::max(lastId, product.id);
    }
    products.reserve(static_cast<std::size_t>(count));
    // The size is taken before the loop, so copies are made from catalogue entries and not from
    // other copies. Three products with ids 1 to 3 and a count of 8 give copies 4 to 8, made from
    // 1, 2, 3, 1 and 2.
    for (std::size_t k = 0; products.size() < static_cast<std::size_t>(count); ++k) {
        const Store::Product& source = products[k % catalogueSize];
        Store::Product copy = CopyOf(source, lastId + 1 + static_cast<std::int64_t>(k));
        // A copy that shares its source's marker needs no file of its own.
        if (copy.marker != source.marker) {
            markers.push_back({copy.marker, source.marker});
        }
        products.push_back(std::move(copy));
    }
    return markers;
}

} // namespace

// Shops and products are read completely, and copies added, before the first is stored, so a
// malformed entry among them or too small a count throws with the store untouched.
DemoSeeder::Summary DemoSeeder::Seed(const std::filesystem::path& catalogue, std::int64_t now,
                                     int productCount) {
    std::ifstream in(catalogue, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the demo catalogue " + catalogue.string());
    }
    Json data;
    std::vector<Store::Shop> shops;
    std::vector<Store::Product> products;
    Summary summary;
    try {
        data = Json::parse(in);
        // Both shops and products must be present, since at throws on a missing key; accounts,
        // read further down, may be absent.
        for (const auto& s : data.at("shops")) {
            shops.push_back(ReadShop(s, summary.media));
        }
        for (const auto& p : data.at("products")) {
            products.push_back(ReadProduct(p, summary.media));
        }
    } catch (const Json::exception& e) {
        throw std::runtime_error("malformed demo catalogue: " + std::string(e.what()));
    }
    summary.markerCopies = AddCopies(products, productCount);
    for (const auto& shop : shops) {
        m_Store.UpsertShop(shop);
    }
    for (const auto& product : products) {
        m_Store.UpsertProduct(product);
    }
    summary.shops = static_cast<int>(shops.size());
    summary.products = static_cast<int>(products.size());
    for (const auto& a : data.value("accounts", Json::array())) {
        Store::Account account;
        account.username = Text(a, "username");
        account.email = Text(a, "email");
        account.name = Text(a, "name");
        // An existing account is passed over, so seeding again does not reset its password or
        // points. The check also comes before the hashing, sparing that work.
        if (account.username.empty() || m_Store.FindAccountByUsername(account.username)) {
            continue;
        }
        account.passwordHash = m_Hasher.Hash(Text(a, "password"));
        account.confirmed = a.value("confirmed", true);
        account.achievementPoints = Number(a, "achievementPoints");
        account.createdAt = now;
        std::int64_t id = 0;
        if (m_Store.CreateAccount(account, id) == Store::CreateResult::Created) {
            ++summary.accounts;
        }
    }
    // What remains are names relative to the media directory, as Missing expects. Names used by
    // several entries stay in the list more than once.
    std::erase_if(summary.media, [](const std::string& name) { return !IsMediaName(name); });
    m_Log.Info("demo catalogue: " + std::to_string(summary.products) + " products, " +
               std::to_string(summary.shops) + " shops, " + std::to_string(summary.accounts) +
               " new accounts");
    return summary;
}

// Gives each copied product a marker file of its own name, as a hard link where possible. One
// failure does not stop the others; the result is true only if none failed.
bool DemoSeeder::MakeMarkerCopies(const std::vector<MarkerCopy>& copies,
                                  const std::filesystem::path& mediaDir) {
    int failed = 0;
    for (const MarkerCopy& marker : copies) {
        const auto source = mediaDir / marker.source;
        const auto copy = mediaDir / marker.copy;
        std::error_code ec;
        // Already the same file: nothing to do, so that a restart touches nothing.
        if (std::filesystem::equivalent(source, copy, ec)) {
            continue;
        }
        std::filesystem::create_directories(copy.parent_path(), ec);
        // A hard link cannot replace an existing file, so an outdated copy goes first. Errors of
        // these preparations are not counted; the link or the copy decides.
        std::filesystem::remove(copy, ec);
        ec.clear();
        std::filesystem::create_hard_link(source, copy, ec);
        if (ec) {
            ec.clear();
            // Linking fails, for instance, when the two paths are on different file systems; a
            // real copy then does the job.
            std::filesystem::copy_file(source, copy,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        failed += ec ? 1 : 0;
    }
    if (failed > 0) {
        m_Log.Warning(std::to_string(failed) + " of " + std::to_string(copies.size()) +
                      " copied products have no marker file; their URLs will answer 404");
    }
    return failed == 0;
}

std::vector<std::string> DemoSeeder::Missing(const std::vector<std::string>& media,
                                             const std::filesystem::path& mediaDir) {
    std::vector<std::string> missing;
    for (const std::string& name : media) {
        std::error_code ec;
        // A name whose file cannot be examined counts as missing, because the error is dropped and
        // the answer is then false.
        if (!std::filesystem::is_regular_file(mediaDir / name, ec)) {
            missing.push_back(name);
        }
    }
    return missing;
}

bool DemoSeeder::GenerateMedia(const std::filesystem::path& script,
                               const std::filesystem::path& mediaDir,
                               const std::filesystem::path& catalogue) {
    // Arguments go straight to the program, never through a shell command line.
    std::vector<std::string> args{"bash", script.string(), mediaDir.string(), catalogue.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // These pointers refer into args, whose strings must stay unchanged until the program has
        // been started.
        argv.push_back(arg.data());
    }
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "bash", nullptr, nullptr, argv.data(), environ) != 0) {
        m_Log.Error("cannot start the media script");
        return false;
    }
    int status = 0;
    // Blocks until the script ends, so the media it makes are there on return. Being ended by a
    // signal counts as failure, like a non-zero exit code.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        m_Log.Error("the media script failed");
        return false;
    }
    return true;
}

} // namespace Brindle::Server
