/*
 * Checks a link, looks for the opener program in the PATH the child will get, and starts it with
 * posix_spawn. Open runs Poll, Refusal, ProgramPath and Spawn in that order and adds to m_Running
 * only after a successful start. Entries leave that list in Poll, which the destructor repeats
 * until the list is empty or its deadline passes. Nothing here locks m_Running, so calls on one
 * object must not overlap.
 */
#include "platform/device/DesktopUrlOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/files/ExternalProgram.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace Platform {

namespace {

// What the app's features open: the shop's dial link and the map and store
// pages. Anything else (file:, javascript:, a custom handler) is refused.
constexpr std::array<std::string_view, 3> kSchemes{"tel", "http", "https"};
// Also bounds the scheme text a refusal can quote in the log. A colon at index 32 is still
// accepted, one at 33 is not.
constexpr std::size_t kMaxSchemeLength = 32;

// Plain ranges rather than std::isalpha: the answer does not depend on the locale, and a negative
// char is harmless.
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeCharacter(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// C0 controls, DEL, and the C1 controls as UTF-8 encodes them (C2 80..C2 9F).
bool HoldsControlCharacters(std::string_view link) {
    for (std::size_t i = 0; i < link.size(); ++i) {
        const auto byte = static_cast<unsigned char>(link[i]);
        if (byte < 0x20 || byte == 0x7f)
            return true;
        if (byte == 0xc2 && i + 1 < link.size()) {
            const auto next = static_cast<unsigned char>(link[i + 1]);
            if (next >= 0x80 && next <= 0x9f)
                return true;
        }
    }
    return false;
}

// The scheme in lower case; empty when the link does not start with one.
std::string SchemeOf(std::string_view link) {
    const std::size_t colon = link.find(':');
    // An empty link has no colon, so link[0] is read only when there is a first character.
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxSchemeLength ||
        !IsAsciiLetter(link[0]))
        return {};
    std::string scheme;
    for (char c : link.substr(0, colon)) {
        // "example.com/a:b" has its first colon at 13, but the '/' before it ends the search with
        // no scheme. "localhost:80" does yield "localhost", which Refusal then turns down by its
        // list.
        if (!IsSchemeCharacter(c))
            return {};
        scheme += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return scheme;
}

std::vector<std::string> OwnEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged meanwhile. The closing null is how posix_spawn finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Owns the spawn attributes for one start.
class SpawnSetup {
public:
    SpawnSetup() {
        // Both objects must be initialised before anything is added to them. The child carries out
        // the file actions in the order they are added here.
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The opener reads nothing and has nothing to say on standard output;
        // its complaints still reach the app's standard error.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // The app's sockets and files are not the browser's business.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // Blocked and ignored signals are inherited across exec, so without this the opener would
        // start with whatever the app blocks or ignores.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // The two signal sets above take effect only with their flags given here.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    // A copy would destroy the same attributes a second time.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

DesktopUrlOpener::DesktopUrlOpener(Engine::Log* log) : DesktopUrlOpener(log, Options{}) {}

DesktopUrlOpener::DesktopUrlOpener(Engine::Log* log, Options options)
    : m_Options(std::move(options)), m_Log(log) {}

DesktopUrlOpener::~DesktopUrlOpener() {
    using Clock = std::chrono::steady_clock;
    // With finishSeconds at zero or below, the openers are polled once and not waited for.
    const auto deadline = Clock::now() + std::chrono::duration<double>(m_Options.finishSeconds);
    Poll();
    while (!m_Running.empty() && Clock::now() < deadline) {
        // Openers end in real time; this only bounds the wait for them.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Poll();
    }
    // Nothing is killed: the openers run on, and only their entries go with this object.
    if (!m_Running.empty() && m_Log)
        m_Log->Info("Links: " + std::to_string(m_Running.size()) +
                    " opener(s) still running are left to the system");
}

std::string DesktopUrlOpener::Refusal(std::string_view link) {
    if (link.empty())
        return "an empty link";
    // An opener could take such an argument for an option. SchemeOf would turn it down as well,
    // but with a less exact reason.
    if (link.front() == '-')
        return "a link starting with '-'";
    if (link.size() > kMaxLinkLength)
        return "a link longer than " + std::to_string(kMaxLinkLength) + " bytes";
    // SchemeOf lets through just letters, digits, '+', '-' and '.', so the messages below can
    // quote the scheme without bringing control characters into the log.
    const std::string scheme = SchemeOf(link);
    if (scheme.empty())
        return "a link without a scheme";
    if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end())
        return "a link with the scheme '" + scheme + "'";
    if (HoldsControlCharacters(link))
        return "a '" + scheme + "' link holding control characters";
    // "tel:" has 4 bytes, the 3 of its scheme and the colon, so nothing follows to dial.
    if (link.size() == scheme.size() + 1)
        return "an empty '" + scheme + "' link";
    return {};
}

bool DesktopUrlOpener::Open(std::string_view link) {
    Poll();
    if (const std::string refusal = Refusal(link); !refusal.empty()) {
        if (m_Log)
            m_Log->Warning("Links: refused " + refusal);
        return false;
    }
    // One copy serves both the PATH search and the start, so the program is looked up in the same
    // environment it runs with.
    std::vector<std::string> environment =
        m_Options.environment ? *m_Options.environment : OwnEnvironment();
    const std::string program = ProgramPath(environment);
    if (program.empty()) {
        if (m_Log)
            m_Log->Warning("Links: no program '" + m_Options.program +
                           "' to hand links to; nothing opens them");
        return false;
    }
    const auto pid = Spawn(program, link, environment);
    if (!pid)
        return false;
    // Only the scheme is kept for Poll's failure message, not the link itself.
    m_Running.push_back({*pid, SchemeOf(link)});
    return true;
}

void DesktopUrlOpener::Poll() {
    // The predicate has a side effect: waitpid hands out a child's status once, so a child
    // reported as ended must be dropped in the same pass.
    std::erase_if(m_Running, [this](const Child& child) {
        int status = 0;
        // WNOHANG gives 0 while the opener still runs. That child and an interrupted call stay
        // listed for the next Poll.
        const pid_t waited = ::waitpid(child.pid, &status, WNOHANG);
        if (waited == 0 || (waited < 0 && errno == EINTR))
            return false;
        // Below zero: no such child any more (someone reaped it); forget it.
        const bool failed = waited > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (failed && m_Log)
            m_Log->Warning("Links: the desktop's opener failed on a '" + child.scheme + "' link (" +
                           ExternalProgram::DescribeStatus(status) + ")");
        return true;
    });
}

std::string DesktopUrlOpener::ProgramPath(const std::vector<std::string>& environment) const {
    std::string_view path = "/usr/local/bin:/usr/bin:/bin";
    // The first PATH entry wins, and the 5 cut off below is the length of "PATH=". Without an
    // entry the fixed folders above are searched.
    const auto entry = std::find_if(environment.begin(), environment.end(),
                                    [](const auto& e) { return e.starts_with("PATH="); });
    if (entry != environment.end())
        path = std::string_view(*entry).substr(5);
    return ExternalProgram::Find(m_Options.program, path).string();
}

std::optional<pid_t> DesktopUrlOpener::Spawn(const std::string& program, std::string_view link,
                                             std::vector<std::string>& environment) {
    // The link is copied because a string_view need not end in a zero byte, which argv needs.
    // Refusal has already turned down links with a zero byte inside, which would cut the argument
    // short.
    std::vector<std::string> arguments{program, std::string(link)};
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    SpawnSetup setup;
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), envp.data());
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0) {
        if (m_Log)
            m_Log->Warning("Links: cannot start " + program + ": " + std::strerror(error));
        return std::nullopt;
    }
    return pid;
}

} // namespace Platform
