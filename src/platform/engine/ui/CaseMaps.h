#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct UCaseMap;

namespace Engine {
class Runtime;
}

namespace Engine::UI {

// The ICU case maps of a runtime, one per culture, opened on first use and
// kept for the run: opening one costs more than the mapping of a short key.
// A runtime service, so the maps go with the runtime and nothing is shared
// between runtimes or threads.
class CaseMaps {
public:
    CaseMaps();
    ~CaseMaps();
    CaseMaps(const CaseMaps&) = delete;
    CaseMaps& operator=(const CaseMaps&) = delete;

    // The map for a culture ("el-GR"; empty for the root rules), or null when
    // ICU cannot open one.
    const UCaseMap* For(std::string_view culture);

    // A map opened for one use, closed by its deleter.
    struct Closer {
        void operator()(UCaseMap* map) const;
    };
    using Owned = std::unique_ptr<UCaseMap, Closer>;
    static Owned Open(std::string_view culture);

    // The runtime's maps, installing the service on first use.
    static CaseMaps& Of(Runtime& runtime);

private:
    struct Entry {
        std::string culture;
        Owned map;
    };
    std::vector<Entry> m_Entries;
};

} // namespace Engine::UI
