#pragma once

#include <string>

namespace Brindle::Server {

// The schema's history, one step per version, for every database the store
// runs on. A step's text is shared where the dialects agree and given per
// dialect where they do not (key columns, case-insensitive uniqueness). Each
// step is applied in its own transaction and recorded with its version; a
// released step is never edited, only followed by new ones.
class StoreSchema {
public:
    enum class Dialect { Sqlite, Postgres };

    static int LatestVersion();
    // The statements that move the schema from `version - 1` to `version`
    // (1 ... LatestVersion()): constant text, never built from input.
    static const char* Step(int version, Dialect dialect);

    // Counts one rate-limited event in one statement that both dialects run:
    // ?1 limiter, ?2 key, ?3 now, ?4 limit, ?5 window, ?6 lock-out seconds.
    // The window restarts once it has passed; the event that reaches the
    // limit locks the key out and starts its next window when the lock-out ends.
    static std::string RecordRateEvent(Dialect dialect);
};

} // namespace Brindle::Server
