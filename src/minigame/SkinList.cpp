/*
 * Teaches the asset system to build a SkinList from a JSON file. The loader reads the text, parses
 * it and lets the field reader fill the list through VisitFields, loading each named picture on
 * the way. A failing step sets the error text and returns an empty pointer, so no half-filled list
 * gets out.
 */
#include "minigame/SkinList.h"

#include "platform/engine/Assets.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneFieldReader.h"

void SkinList::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "skins", skins);
}

void SkinList::RegisterLoader(Engine::Assets& assets) {
    assets.RegisterLoader<SkinList>(
        [&assets](const std::filesystem::path& file, std::string& error) {
            auto text = Engine::ReadWholeFile(file);
            if (!text) {
                error = file.string() + ": cannot be read";
                // The lambda's return type is deduced, so each return must have this exact type; a
                // plain nullptr would not compile.
                return std::unique_ptr<Engine::Asset>();
            }
            Engine::Json json;
            std::string why;
            if (!Engine::ParseJson(*text, json, why)) {
                error = file.string() + ": not valid JSON: " + why;
                return std::unique_ptr<Engine::Asset>();
            }
            // The pictures are assets of their own, named by path as in scene files.
            Engine::SceneFieldReader reader([&assets](const Engine::Json& value,
                                                      Engine::TypedReferenceAccess& ref,
                                                      std::string& refError) {
                if (!ref.IsAsset() || !value.is_string()) {
                    refError = "expected an asset path";
                    return false;
                }
                // The field's own type decides what is loaded, and a failure's reason goes
                // straight into the reader's error text.
                Engine::Asset* asset =
                    assets.Load(ref.TargetTypeInfo(), value.get<std::string>(), &refError);
                return asset && ref.Set(asset);
            });
            auto list = std::make_unique<SkinList>();
            if (!reader.Read(json, [&list](Engine::FieldVisitor& v) { list->VisitFields(v); })) {
                // Gives the file, then the place inside it, then the reason.
                error = file.string() + ": " + reader.ErrorPath() + ": " + reader.Error();
                return std::unique_ptr<Engine::Asset>();
            }
            return std::unique_ptr<Engine::Asset>(std::move(list));
        });
}
