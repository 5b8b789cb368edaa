/*
 * Starts a keyring daemon on a private bus under a scratch folder, then looks into it with raw
 * D-Bus calls. Construction runs in order: folders, bus, connection, daemon; the first step that
 * fails leaves its reason in m_Problem, and an empty m_Problem means the last start worked.
 * StartDaemon launches the process and polls until it owns the service name, so it also serves for
 * a restart over the same connection. The query methods use m_Connection without checking it, so
 * they need a rig whose constructor got as far as connecting.
 */
#include "platform/credentials/KeyringRig.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace TestSupport {

namespace {

constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
// Limits one call, not a whole wait: a readiness check begun just before its deadline can still
// spend this long on each call it makes.
constexpr int kCallTimeoutMs = 5000;

// unique_ptr does not run its deleter on a null pointer, so an empty Variant, the sign of a failed
// call, never reaches g_variant_unref.
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Handing the argument back lets the member initializer list create the folder before m_Bus, which
// is built from it.
const std::filesystem::path& Made(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return folder;
}

// The bus daemon's socket file appears (bind) a moment before it takes
// connections (listen), so a refused connection is tried again for a while.
GDBusConnection* Connect(const std::string& address, std::string& problem) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        GError* error = nullptr;
        // This opens a connection of the rig's own, not the shared one of g_bus_get, so Bus may
        // close it. The message-bus flag makes GDBus send the Hello call that a bus daemon expects
        // first.
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection)
            return connection;
        // Judged after an attempt, so at least one is made, and the text reported is that of the
        // last one. It is kept in a variable because the error must be copied and then freed
        // before returning.
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (late)
            problem = std::string("cannot connect to the private bus: ") + error->message;
        g_error_free(error);
        if (late)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Copies an "ay" array by length, so zero bytes inside a secret survive. GLib gives a null pointer
// for an empty array, which becomes an empty string here.
std::string Bytes(GVariant* array) {
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(array, &length, 1));
    return std::string(data ? data : "", length);
}

} // namespace

// Owns the connection, which the constructor sets right after making the object; the methods
// expect it to be non-null.
struct KeyringRig::Bus {
    GDBusConnection* connection{nullptr};

    ~Bus() {
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
    }

    // The reply, or none (with the error in `problem` when given).
    Variant Call(const char* path, const char* interface, const char* method, GVariant* arguments,
                 std::string* problem = nullptr) const {
        GError* error = nullptr;
        // NO_AUTO_START makes a call to a stopped daemon fail instead of having the bus activate a
        // new one. Floating arguments are consumed by the call, so callers don't release them.
        GVariant* reply = g_dbus_connection_call_sync(
            connection, kService, path, interface, method, arguments, nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
        if (error) {
            if (problem)
                *problem = error->message;
            g_error_free(error);
        }
        // GDBus returns either a reply or an error, so after an error this is the empty Variant.
        return Variant(reply);
    }

    // Get wraps its answer in a variant, "(v)". Unpacking takes a new reference to the inner
    // value, which therefore outlives the reply.
    Variant Property(const std::string& path, const char* interface, const char* name) const {
        Variant reply = Call(path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", interface, name));
        if (!reply)
            return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        return Variant(value);
    }

    // Asks the bus daemon itself, so there is an answer even when no keyring runs; Call can't be
    // used because it always addresses the keyring's name. A failed call counts as no owner.
    bool HasOwner() const {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
        if (!reply)
            return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned != FALSE;
    }
};

// With both absent the text starts "dbus-daemon, gnome-keyring-daemon not installed"; the
// separator is added only when a name is already there.
std::string KeyringRig::MissingPrograms() {
    std::string missing;
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
        if (ChildProcess::Find(program).empty())
            missing += std::string(missing.empty() ? "" : ", ") + program;
    return missing.empty() ? missing
                           : missing + " not installed (scripts/install-deps.sh installs them)";
}

// Each early return leaves m_Connection and m_Daemon null, and StartDaemon then refuses to run.
KeyringRig::KeyringRig(const std::filesystem::path& folder,
                       std::optional<std::string> loginPassword)
    : m_Folder(Made(folder)), m_LoginPassword(std::move(loginPassword)), m_Bus(m_Folder) {
    m_Problem = MissingPrograms();
    if (!m_Problem.empty())
        return;
    if (!m_Bus.Running()) {
        m_Problem = m_Bus.Problem();
        return;
    }
    GDBusConnection* connection = Connect(m_Bus.Address(), m_Problem);
    if (!connection)
        return;
    m_Connection = std::make_unique<Bus>();
    m_Connection->connection = connection;
    for (const char* sub : {"home", "data", "config", "cache", "run"})
        std::filesystem::create_directories(m_Folder / sub);
    ::chmod((m_Folder / "run").c_str(), 0700);
    StartDaemon();
}

// Defaulted here because destroying the unique_ptr needs the full Bus type. Members go in reverse
// order: the daemon, then the connection, then the bus they both use.
KeyringRig::~KeyringRig() = default;

// Without a connection it keeps the constructor's m_Problem. Call StopDaemon before a restart: the
// new process is created before the assignment drops the old one.
bool KeyringRig::StartDaemon() {
    if (!m_Connection)
        return false;
    // The paths are the same on each start, which is how a restarted daemon finds the collections
    // of the previous one.
    const std::map<std::string, std::string> environment{
        {"DBUS_SESSION_BUS_ADDRESS", m_Bus.Address()},
        {"HOME", (m_Folder / "home").string()},
        {"XDG_DATA_HOME", (m_Folder / "data").string()},
        {"XDG_CONFIG_HOME", (m_Folder / "config").string()},
        {"XDG_CACHE_HOME", (m_Folder / "cache").string()},
        {"XDG_RUNTIME_DIR", (m_Folder / "run").string()},
    };
    std::vector<std::string> arguments{"gnome-keyring-daemon", "--foreground",
                                       "--components=secrets"};
    if (m_LoginPassword)
        arguments.emplace_back("--unlock"); // reads the password from standard input
    m_Daemon = std::make_unique<ChildProcess>(arguments, m_Folder / "keyring.log", environment,
                                              m_LoginPassword);
    if (!WaitUntilReady()) {
        m_Problem = "gnome-keyring-daemon did not come up on the private bus: " + m_Daemon->Log();
        return false;
    }
    // Clears what an earlier failed start left behind, as Running() looks only at this text.
    m_Problem.clear();
    return true;
}

// The connection and m_Problem stay as they are, so Running() tells about the last start, not
// whether the process is alive.
void KeyringRig::StopDaemon() {
    if (m_Daemon)
        m_Daemon->Stop();
}

// The name is taken once the daemon serves; with a password, the login
// collection is made (or opened) just after.
bool KeyringRig::WaitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // A daemon that exits ends the wait early. The owner check comes first, so ReadAlias is sent
    // only once somebody holds the name.
    while (std::chrono::steady_clock::now() < deadline && m_Daemon->Running()) {
        if (m_Connection->HasOwner() && (!m_LoginPassword || DefaultCollection() != "/"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// ReadAlias answers "/" for an alias that is not set, and a failed call gives the same, so callers
// can't tell the two apart.
std::string KeyringRig::DefaultCollection() const {
    Variant reply = m_Connection->Call(kServicePath, kServiceInterface, "ReadAlias",
                                       g_variant_new("(s)", "default"));
    if (!reply)
        return "/";
    const gchar* path = nullptr;
    // "&o" borrows the string from the reply; returning a std::string copies it before the reply
    // is released.
    g_variant_get(reply.get(), "(&o)", &path);
    return path;
}

bool KeyringRig::LockDefaultCollection() const {
    const std::string collection = DefaultCollection();
    GVariantBuilder paths;
    g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
    g_variant_builder_add(&paths, "o", collection.c_str());
    return m_Connection->Call(kServicePath, kServiceInterface, "Lock",
                              g_variant_new("(ao)", &paths)) != nullptr;
}

// Searches by both attributes, then reads each match through its own calls. A failed search or
// session gives an empty list, just like no match.
std::vector<KeyringRig::Item> KeyringRig::Items(const std::string& schema,
                                                const std::string& keyText) const {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema.c_str());
    g_variant_builder_add(&attributes, "{ss}", "key", keyText.c_str());
    Variant found = m_Connection->Call(kServicePath, kServiceInterface, "SearchItems",
                                       g_variant_new("(a{ss})", &attributes));
    // GetSecret needs a session to hand the secret over in; "plain" agrees on no encryption, so
    // the value arrives as its raw bytes.
    Variant session = m_Connection->Call(kServicePath, kServiceInterface, "OpenSession",
                                         g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (!found || !session)
        return {};
    GVariant* output = nullptr;
    const gchar* sessionPath = nullptr;
    // The output is a new reference and is released at once; sessionPath points into `session`,
    // which must live until the Close call.
    g_variant_get(session.get(), "(v&o)", &output, &sessionPath);
    g_variant_unref(output);

    std::vector<Item> items;
    GVariantIter* unlocked = nullptr;
    // The reply lists unlocked paths, then locked ones. Only the first list is taken, so items of
    // a locked collection don't show up.
    g_variant_get(found.get(), "(aoao)", &unlocked, nullptr);
    const gchar* path = nullptr;
    while (g_variant_iter_next(unlocked, "&o", &path)) {
        Item item;
        item.path = path;
        // A property that can't be read leaves its field empty, and the item still counts in the
        // result.
        if (Variant label = m_Connection->Property(path, kItemInterface, "Label"))
            item.label = g_variant_get_string(label.get(), nullptr);
        if (Variant attributeMap = m_Connection->Property(path, kItemInterface, "Attributes")) {
            GVariantIter iter;
            g_variant_iter_init(&iter, attributeMap.get());
            const gchar* name = nullptr;
            const gchar* value = nullptr;
            while (g_variant_iter_next(&iter, "{&s&s}", &name, &value))
                item.attributes[name] = value;
        }
        Variant secret = m_Connection->Call(path, kItemInterface, "GetSecret",
                                            g_variant_new("(o)", sessionPath));
        if (secret) {
            // (oayays): session, parameters, value, content type
            Variant fields(g_variant_get_child_value(secret.get(), 0));
            Variant value(g_variant_get_child_value(fields.get(), 2));
            item.value = Bytes(value.get());
        }
        items.push_back(std::move(item));
    }
    g_variant_iter_free(unlocked);
    m_Connection->Call(sessionPath, "org.freedesktop.Secret.Session", "Close", nullptr);
    return items;
}

} // namespace TestSupport
