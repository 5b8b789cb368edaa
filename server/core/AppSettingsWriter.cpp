#include "core/AppSettingsWriter.h"

#include "core/PrivateFile.h"
#include "core/Secrets.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

namespace Brindle::Server {

namespace {

using Json = nlohmann::ordered_json;

Json ReadTemplate(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Json::object();
    }
    Json data = Json::parse(in, nullptr, false);
    return data.is_object() ? data : Json::object();
}

} // namespace

bool AppSettingsWriter::Write(const std::filesystem::path& file,
                              const std::filesystem::path& templateFile, const Values& values,
                              std::string& error) {
    Json settings = ReadTemplate(std::filesystem::exists(file) ? file : templateFile);
    if (!settings.contains("LocalisationDictionaryResourcesPath")) {
        settings["LocalisationDictionaryResourcesPath"] = "localisation/";
    }
    if (!settings.contains("DefaultLocalisationLanguageCulture")) {
        settings["DefaultLocalisationLanguageCulture"] = "en-GB";
    }
    settings["RestHost"] = values.restHost;
    settings["ApiKey"] = values.clientId;
    settings["SecretAppID"] = values.clientSecret;
    const std::string text = settings.dump(2) + "\n";

    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    const std::filesystem::path temporary = file.string() + ".tmp-" + Secrets::RandomHex(4);
    if (auto created = PrivateFile::Create(temporary, text); !created) {
        error = created.ErrorText();
        return false;
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace Brindle::Server
