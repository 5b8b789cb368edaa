#include "platform/credentials/SecretServiceCredentialStore.h"

#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/engine/Log.h"

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr const char* kAppName = "Brindle";

template <auto Free> struct Deleter {
    template <class T> void operator()(T* pointer) const { Free(pointer); }
};
template <class T> using Owned = std::unique_ptr<T, Deleter<g_object_unref>>;
using OwnedError = std::unique_ptr<GError, Deleter<g_error_free>>;
using OwnedVariant = std::unique_ptr<GVariant, Deleter<g_variant_unref>>;
using OwnedTable = std::unique_ptr<GHashTable, Deleter<g_hash_table_unref>>;
using OwnedValue = std::unique_ptr<SecretValue, Deleter<secret_value_unref>>;

void FreeItems(GList* items) {
    g_list_free_full(items, g_object_unref);
}
using OwnedItems = std::unique_ptr<GList, Deleter<FreeItems>>;

const SecretSchema& Schema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = SecretServiceCredentialStore::kSchemaName;
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {SecretServiceCredentialStore::kKeyAttribute,
                              SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

OwnedTable Attributes(const std::string& key) {
    OwnedTable attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup(SecretServiceCredentialStore::kKeyAttribute),
                        g_strdup(SecretServiceCredentialStore::AttributeText(key).c_str()));
    return attributes;
}

std::string NoService() {
    return std::string("no secret service (") + kServiceName + ") runs on the session bus";
}

std::string Milliseconds(std::chrono::milliseconds timeout) {
    return std::to_string(timeout.count()) + " ms";
}

// Whether the session bus can be reached without starting one: GIO reads
// the same variable, and would spawn a bus daemon for an "autolaunch:"
// address, which choosing a credential store must not do.
Engine::ErrorOr<void> SessionBusConfigured() {
    const char* variable = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (variable && *variable) {
        if (std::string_view(variable).find("autolaunch:") != std::string_view::npos)
            return Engine::Error("the session bus address asks for a bus to be started");
        return {};
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime && *runtime &&
        std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec))
        return {};
    return Engine::Error("there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set and "
                         "$XDG_RUNTIME_DIR/bus is not there)");
}

// Where one bounded call stands; its callback and its deadline both reach it
// through the main context, on the calling thread.
struct PendingCall {
    Owned<GAsyncResult> result;
    GCancellable* cancellable{nullptr};
    bool timedOut{false};
};

void OnCallReady(GObject*, GAsyncResult* result, gpointer data) {
    static_cast<PendingCall*>(data)->result.reset(G_ASYNC_RESULT(g_object_ref(result)));
}

gboolean OnCallDeadline(gpointer data) {
    auto* pending = static_cast<PendingCall*>(data);
    pending->timedOut = true;
    g_cancellable_cancel(pending->cancellable);
    return G_SOURCE_REMOVE;
}

} // namespace

// libsecret's calls, each run on a main context of the store's own until it
// answers or its deadline passes. libsecret's own blocking calls do the same
// without a deadline, and a prompt waits on the user for ever; here a call
// that is late is cancelled and fails.
class SecretServiceCredentialStore::Keyring {
public:
    using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
    template <class T> using Finish = std::function<T(GAsyncResult*, GError**)>;

    explicit Keyring(std::chrono::milliseconds timeout)
        : m_Timeout(timeout), m_Context(g_main_context_new()) {}

    ~Keyring() {
        g_main_context_push_thread_default(m_Context);
        m_Service.reset();
        m_Connection.reset();
        // What is still queued here lets go of the objects above.
        for (int pass = 0; pass < 100 && g_main_context_iteration(m_Context, FALSE); ++pass) {
        }
        g_main_context_pop_thread_default(m_Context);
        g_main_context_unref(m_Context);
    }
    Keyring(const Keyring&) = delete;
    Keyring& operator=(const Keyring&) = delete;

    Deadline NewDeadline() const { return Clock::now() + m_Timeout; }

    // The service proxy, connecting first when there is none (the first call,
    // or the one after a failure).
    Engine::ErrorOr<SecretService*> Service(Deadline deadline) {
        if (m_Service)
            return m_Service.get();
        if (!m_Connection || g_dbus_connection_is_closed(m_Connection.get()))
            if (auto connected = Connect(deadline); !connected)
                return Engine::Error(connected.ErrorText());
        auto owned = ServiceHasOwner(deadline);
        if (!owned)
            return Engine::Error(owned.ErrorText());
        if (!owned.Value())
            return Engine::Error(NoService());
        // A proxy of this store's own, not libsecret's shared one, so that
        // dropping it after a failure is seen by no one else.
        auto service = Call<SecretService*>(
            [&](GCancellable* cancellable, GAsyncReadyCallback ready, gpointer data) {
                secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancellable,
                                    ready, data);
            },
            [](GAsyncResult* result, GError** error) {
                return secret_service_open_finish(result, error);
            },
            deadline);
        if (!service)
            return Engine::Error(service.ErrorText());
        m_Service.reset(service.Value());
        return m_Service.get();
    }

    // What to report of a failed call. The proxy goes, so the next call
    // builds it again and finds a keyring started anew (with new sessions);
    // a keyring that went away is named so, not by the stale bus name the
    // proxy still called.
    std::string Failure(const std::string& error, Deadline deadline) {
        m_Service.reset();
        if (!m_Connection)
            return error;
        auto owned = ServiceHasOwner(deadline);
        return owned && !owned.Value() ? NoService() : error;
    }

    // The default collection, or an error saying it is missing or locked.
    Engine::ErrorOr<Owned<SecretCollection>> DefaultCollection(Deadline deadline) {
        auto service = Service(deadline);
        if (!service)
            return Engine::Error(service.ErrorText());
        auto collection = Call<SecretCollection*>(
            [&](GCancellable* cancellable, GAsyncReadyCallback ready, gpointer data) {
                secret_collection_for_alias(service.Value(), SECRET_COLLECTION_DEFAULT,
                                            SECRET_COLLECTION_NONE, cancellable, ready, data);
            },
            [](GAsyncResult* result, GError** error) {
                return secret_collection_for_alias_finish(result, error);
            },
            deadline);
        if (!collection)
            return Engine::Error(collection.ErrorText());
        Owned<SecretCollection> owned(collection.Value());
        if (!owned)
            return Engine::Error("the keyring has no default collection");
        if (secret_collection_get_locked(owned.get()))
            return Engine::Error("the keyring's default collection is locked");
        return owned;
    }

    // Every item of the schema under `key`, locked ones too; with
    // SECRET_SEARCH_LOAD_SECRETS the unlocked ones hold their values. Never
    // unlocks (which would prompt).
    Engine::ErrorOr<OwnedItems> Search(const std::string& key, bool loadSecrets,
                                       Deadline deadline) {
        auto service = Service(deadline);
        if (!service)
            return Engine::Error(service.ErrorText());
        const OwnedTable attributes = Attributes(key);
        const auto flags = static_cast<SecretSearchFlags>(
            SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
        auto items = Call<GList*>(
            [&](GCancellable* cancellable, GAsyncReadyCallback ready, gpointer data) {
                secret_service_search(service.Value(), &Schema(), attributes.get(), flags,
                                      cancellable, ready, data);
            },
            [&](GAsyncResult* result, GError** error) {
                return secret_service_search_finish(service.Value(), result, error);
            },
            deadline);
        if (!items)
            return Engine::Error(items.ErrorText());
        return OwnedItems(items.Value());
    }

    Engine::ErrorOr<void> Create(SecretCollection* collection, const std::string& key,
                                 const std::string& value, Deadline deadline) {
        const OwnedTable attributes = Attributes(key);
        // Valid UTF-8 (no NUL) is a password a keyring manager can show.
        const char* type = g_utf8_validate_len(value.data(), value.size(), nullptr)
                               ? "text/plain"
                               : "application/octet-stream";
        // libsecret copies the bytes into memory it wipes when freed.
        const OwnedValue secret(
            secret_value_new(value.data(), static_cast<gssize>(value.size()), type));
        const std::string label = Label(key);
        auto item = Call<SecretItem*>(
            [&](GCancellable* cancellable, GAsyncReadyCallback ready, gpointer data) {
                secret_item_create(collection, &Schema(), attributes.get(), label.c_str(),
                                   secret.get(), SECRET_ITEM_CREATE_REPLACE, cancellable, ready,
                                   data);
            },
            [](GAsyncResult* result, GError** error) {
                return secret_item_create_finish(result, error);
            },
            deadline);
        if (!item)
            return Engine::Error(item.ErrorText());
        Owned<SecretItem> made(item.Value());
        return {};
    }

    Engine::ErrorOr<void> Remove(SecretItem* item, Deadline deadline) {
        auto removed = Call<gboolean>(
            [&](GCancellable* cancellable, GAsyncReadyCallback ready, gpointer data) {
                secret_item_delete(item, cancellable, ready, data);
            },
            [&](GAsyncResult* result, GError** error) {
                return secret_item_delete_finish(item, result, error);
            },
            deadline);
        if (!removed)
            return Engine::Error(removed.ErrorText());
        return {};
    }

private:
    // libsecret talks over the process's session bus connection, always;
    // this is the same one.
    Engine::ErrorOr<void> Connect(Deadline deadline) {
        if (auto configured = SessionBusConfigured(); !configured)
            return configured;
        auto connection = Call<GDBusConnection*>(
            [&](GCancellable* cancellable, GAsyncReadyCallback ready, gpointer data) {
                g_bus_get(G_BUS_TYPE_SESSION, cancellable, ready, data);
            },
            [](GAsyncResult* result, GError** error) { return g_bus_get_finish(result, error); },
            deadline);
        if (!connection)
            return Engine::Error("cannot connect to the session bus: " + connection.ErrorText());
        m_Connection.reset(connection.Value());
        // GIO would end the process with SIGTERM when the session bus goes;
        // losing the keyring must only fail its calls.
        g_dbus_connection_set_exit_on_close(m_Connection.get(), FALSE);
        return {};
    }

    // Asks the bus, which starts nothing for this question.
    Engine::ErrorOr<bool> ServiceHasOwner(Deadline deadline) {
        auto reply = Call<GVariant*>(
            [&](GCancellable* cancellable, GAsyncReadyCallback ready, gpointer data) {
                g_dbus_connection_call(
                    m_Connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kServiceName),
                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
                    static_cast<gint>(m_Timeout.count()), cancellable, ready, data);
            },
            [&](GAsyncResult* result, GError** error) {
                return g_dbus_connection_call_finish(m_Connection.get(), result, error);
            },
            deadline);
        if (!reply)
            return Engine::Error("the session bus did not answer: " + reply.ErrorText());
        const OwnedVariant owned(reply.Value());
        gboolean hasOwner = FALSE;
        g_variant_get(owned.get(), "(b)", &hasOwner);
        return hasOwner != FALSE;
    }

    // Runs `start` until its callback came or the deadline passed, then
    // `finish` on what it gave. A late call is cancelled; GIO answers a
    // cancelled D-Bus call at once, and a call that ignored the cancellable
    // would still end at its D-Bus timeout, so the loop below is bounded.
    template <class T>
    Engine::ErrorOr<T> Call(const Start& start, const Finish<T>& finish, Deadline deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Engine::Error("the keyring did not answer within " + Milliseconds(m_Timeout));
        const Owned<GCancellable> cancellable(g_cancellable_new());
        PendingCall pending;
        pending.cancellable = cancellable.get();
        g_main_context_push_thread_default(m_Context);
        GSource* timer = g_timeout_source_new(static_cast<guint>(left.count()));
        g_source_set_callback(timer, OnCallDeadline, &pending, nullptr);
        g_source_attach(timer, m_Context);
        start(cancellable.get(), OnCallReady, &pending);
        while (!pending.result)
            g_main_context_iteration(m_Context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        g_main_context_pop_thread_default(m_Context);

        GError* error = nullptr;
        T value = finish(pending.result.get(), &error);
        const OwnedError owned(error);
        // An answer that came with the deadline still counts.
        if (owned && pending.timedOut)
            return Engine::Error("the keyring did not answer within " + Milliseconds(m_Timeout));
        if (owned)
            return Engine::Error(owned->message);
        return value;
    }

    std::chrono::milliseconds m_Timeout;
    GMainContext* m_Context;
    Owned<GDBusConnection> m_Connection;
    Owned<SecretService> m_Service;
};

Engine::ErrorOr<std::unique_ptr<SecretServiceCredentialStore>>
SecretServiceCredentialStore::Open(Engine::Log* log, const Options& options) {
    auto keyring = std::make_unique<Keyring>(options.timeout);
    if (auto collection = keyring->DefaultCollection(keyring->NewDeadline()); !collection)
        return Engine::Error(collection.ErrorText());
    return std::make_unique<SecretServiceCredentialStore>(std::move(keyring), log);
}

SecretServiceCredentialStore::SecretServiceCredentialStore(std::unique_ptr<Keyring> keyring,
                                                           Engine::Log* log)
    : m_Keyring(std::move(keyring)), m_Log(log) {}

SecretServiceCredentialStore::~SecretServiceCredentialStore() = default;

std::optional<std::string> SecretServiceCredentialStore::Get(const std::string& key) const {
    const std::lock_guard guard(m_Mutex);
    const Deadline deadline = m_Keyring->NewDeadline();
    auto items = m_Keyring->Search(key, true, deadline);
    if (!items) {
        Warn("Credential store: cannot read \"" + AttributeText(key) +
             "\" from the keyring: " + m_Keyring->Failure(items.ErrorText(), deadline));
        return std::nullopt;
    }
    // Set replaces the item in the default collection; a copy elsewhere (a
    // collection that was the default before) is older.
    SecretItem* newest = nullptr;
    OwnedValue newestSecret;
    bool locked = false;
    for (GList* entry = items.Value().get(); entry; entry = entry->next) {
        auto* item = SECRET_ITEM(entry->data);
        OwnedValue secret(secret_item_get_secret(item));
        locked = locked || secret_item_get_locked(item);
        if (secret &&
            (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest))) {
            newest = item;
            newestSecret = std::move(secret);
        }
    }
    if (!newestSecret) {
        if (locked)
            Warn("Credential store: \"" + AttributeText(key) +
                 "\" is in a locked keyring collection, which this store does not unlock");
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(newestSecret.get(), &length);
    return std::string(bytes, length);
}

bool SecretServiceCredentialStore::Set(const std::string& key, const std::string& value) {
    const std::lock_guard guard(m_Mutex);
    const Deadline deadline = m_Keyring->NewDeadline();
    auto collection = m_Keyring->DefaultCollection(deadline);
    auto created = collection ? m_Keyring->Create(collection.Value().get(), key, value, deadline)
                              : Engine::ErrorOr<void>(Engine::Error(collection.ErrorText()));
    if (!created) {
        Warn("Credential store: cannot store \"" + AttributeText(key) +
             "\" in the keyring: " + m_Keyring->Failure(created.ErrorText(), deadline));
        return false;
    }
    return true;
}

bool SecretServiceCredentialStore::Delete(const std::string& key) {
    const std::lock_guard guard(m_Mutex);
    const Deadline deadline = m_Keyring->NewDeadline();
    auto items = m_Keyring->Search(key, false, deadline);
    std::string problem = items ? std::string() : items.ErrorText();
    for (GList* entry = items ? items.Value().get() : nullptr; entry && problem.empty();
         entry = entry->next)
        if (auto removed = m_Keyring->Remove(SECRET_ITEM(entry->data), deadline); !removed)
            problem = removed.ErrorText();
    if (!problem.empty()) {
        Warn("Credential store: cannot remove \"" + AttributeText(key) +
             "\" from the keyring: " + m_Keyring->Failure(problem, deadline));
        return false;
    }
    return true;
}

std::string SecretServiceCredentialStore::AttributeText(const std::string& key) {
    std::string text;
    for (std::size_t at = 0; at < key.size();) {
        const auto byte = static_cast<unsigned char>(key[at]);
        if (byte >= 0x80) {
            const gunichar character =
                g_utf8_get_char_validated(key.data() + at, static_cast<gssize>(key.size() - at));
            if (character < 0x110000) {
                const auto length = static_cast<std::size_t>(g_unichar_to_utf8(character, nullptr));
                text.append(key, at, length);
                at += length;
                continue;
            }
        } else if (byte >= 0x20 && byte != 0x7f && byte != '%') {
            text += static_cast<char>(byte);
            ++at;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        text += escaped;
        ++at;
    }
    return text;
}

std::string SecretServiceCredentialStore::Label(const std::string& key) {
    return std::string(kAppName) + ": " + AttributeText(key);
}

void SecretServiceCredentialStore::Warn(const std::string& message) const {
    if (m_Log)
        m_Log->Warning(message);
}

} // namespace Platform
