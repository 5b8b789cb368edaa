/*
 * Runs the zenity file dialog as a child process and passes the path it prints to an inner file
 * picker, m_Files, whose events are forwarded as this picker's own. PickImage() spawns the child
 * with its stdout on a pipe; each Poll() drains the pipe and checks whether the child has ended,
 * and Finish() judges the exit status and the text. If the dialog cannot be started,
 * m_Files.PickImage() takes over. An m_Pid above zero means a child still to be reaped, and an
 * m_Output of zero or more an open read end; StopDialog() resets both to -1.
 */
#include "platform/picker/ZenityGalleryPicker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/files/ExternalProgram.h"

extern char** environ;

namespace Platform {

namespace {

// A path is a few kilobytes at most; more output than this is not one.
constexpr std::size_t kMaxOutputBytes = 64 * 1024;

// The exit statuses zenity documents for a dialog's end.
constexpr int kChosen = 0;
constexpr int kDismissed = 1;

// With the globs *.a and *.b the result is "--file-filter=NAME | *.a *.b". It is one argument, and
// no shell is involved, so the spaces and stars need no quoting.
std::string FilterArgument() {
    std::string filter = "--file-filter=" + std::string(ChosenPicture::kFilterName) + " |";
    for (const std::string& glob : ChosenPicture::Globs())
        filter += " " + glob;
    return filter;
}

// posix_spawn with the child's stdin empty and its stdout on `output`; the
// signals the app may ignore or block (SIGPIPE for sockets) are reset so the
// dialog behaves as when started from a shell.
int Spawn(const std::vector<std::string>& arguments, int output, pid_t& pid) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn finds the end of the list by this null pointer. The other entries borrow the
    // strings in `arguments`, which must stay unchanged until the call returns.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pipe's ends are close-on-exec, but the copy dup2 makes is not, so stdout is what the
    // child keeps of the pipe.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and the default set above would be ignored and the child would
    // inherit the app's.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The program path is used as it stands, with no PATH search, which is why Arguments()
    // resolves it first. Errors come back as the return value, not through errno.
    const int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

FileGalleryPicker::Options ListOptions(const ZenityGalleryPicker::Options& options) {
    FileGalleryPicker::Options files;
    files.picturesFolder = options.picturesFolder;
    files.maxListed = options.maxListed;
    files.maxPreviewSide = options.maxPreviewSide;
    files.maxFileBytes = options.maxFileBytes;
    return files;
}

} // namespace

// `options` is moved from first, so m_Files is set up from m_Options; this needs m_Options to be
// declared before m_Files in the class.
ZenityGalleryPicker::ZenityGalleryPicker(Options options, Engine::Log* log)
    : m_Options(std::move(options)), m_Log(log), m_Files(ListOptions(m_Options), log) {
    // The file picker reads and decodes the dialog's answer and serves the
    // fallback list; what it raises is this picker's news.
    m_Files.ImagePicked += m_ForwardPicked;
    m_Files.PickFailed += m_ForwardFailed;
    m_Files.ChoiceNeeded += m_ForwardChoice;
}

ZenityGalleryPicker::~ZenityGalleryPicker() {
    StopDialog();
}

bool ZenityGalleryPicker::HasUserAuthorizedPermission(std::string_view permission) const {
    return m_Files.HasUserAuthorizedPermission(permission);
}

void ZenityGalleryPicker::RequestUserPermission(std::string_view permission) {
    m_Files.RequestUserPermission(permission);
}

void ZenityGalleryPicker::PickImage() {
    if (m_Pid > 0) {
        if (m_Log)
            m_Log->Info("Gallery picker: the file dialog is already open");
        return;
    }
    // Each request tries the dialog afresh, so one failed start does not rule it out for the next.
    if (!Start())
        m_Files.PickImage();
}

void ZenityGalleryPicker::Choose(const std::string& path) {
    m_Files.Choose(path);
}

void ZenityGalleryPicker::CancelChoice() {
    m_Files.CancelChoice();
}

std::vector<std::string> ZenityGalleryPicker::Arguments() const {
    std::filesystem::path program = FindProgram(m_Options.program);
    // Keeps the configured name when nothing was found, so that the lookup in Start() fails on it
    // and logs the reason.
    if (program.empty())
        program = m_Options.program;
    std::vector<std::string> arguments{program.string(), "--file-selection",
                                       "--title=" + m_Options.title, FilterArgument()};
    // A trailing slash opens the folder rather than proposing a file name.
    if (!m_Options.picturesFolder.empty())
        arguments.push_back("--filename=" + (m_Options.picturesFolder / "").string());
    return arguments;
}

std::filesystem::path ZenityGalleryPicker::FindProgram(const std::filesystem::path& program) {
    const char* path = std::getenv("PATH");
    return ExternalProgram::Find(program, path ? path : "/usr/bin:/bin");
}

bool ZenityGalleryPicker::Start() {
    const std::vector<std::string> arguments = Arguments();
    if (FindProgram(arguments.front()).empty()) {
        if (m_Log)
            m_Log->Warning("Gallery picker: the file dialog " + m_Options.program.string() +
                           " is not installed; the app lists the photos itself");
        return false;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        if (m_Log)
            m_Log->Warning(std::string("Gallery picker: cannot start the file dialog: ") +
                           std::strerror(errno) + "; the app lists the photos itself");
        return false;
    }
    pid_t pid = -1;
    // The parent's write end is closed right after this, whether or not the spawn worked; while it
    // stayed open, the read end could never report end-of-file.
    const int error = Spawn(arguments, pipe[1], pid);
    ::close(pipe[1]);
    if (error != 0) {
        ::close(pipe[0]);
        if (m_Log)
            m_Log->Warning("Gallery picker: cannot start the file dialog " + arguments.front() +
                           ": " + std::strerror(error) + "; the app lists the photos itself");
        return false;
    }
    ::fcntl(pipe[0], F_SETFL, ::fcntl(pipe[0], F_GETFL) | O_NONBLOCK);
    // Set only after everything has succeeded, because m_Pid is what tells Poll(), Busy() and
    // StopDialog() that there is a child. Text left from an earlier dialog is dropped here too.
    m_Pid = pid;
    m_Output = pipe[0];
    m_Text.clear();
    return true;
}

void ZenityGalleryPicker::Poll() {
    if (m_Pid > 0) {
        // Drained before the child is checked, since one blocked on a full pipe could not exit.
        ReadOutput();
        int status = 0;
        // WNOHANG gives 0 while the dialog is still open; neither branch below runs then.
        const pid_t waited = ::waitpid(m_Pid, &status, WNOHANG);
        if (waited == m_Pid) {
            // What it wrote before it ended is all in the pipe by now.
            ReadOutput();
            // Cleared before Finish(), whose StopDialog() would otherwise signal a pid that is
            // already reaped and may have been reused.
            m_Pid = -1;
            Finish(status);
        } else if (waited < 0 && errno != EINTR) {
            if (m_Log)
                m_Log->Warning(std::string("Gallery picker: lost the file dialog: ") +
                               std::strerror(errno));
            // This pid cannot be waited for any more, so it is forgotten first and StopDialog()
            // merely closes the pipe.
            m_Pid = -1;
            StopDialog();
        }
    }
    // Runs with or without a dialog, as the inner picker also serves the fallback list, and last,
    // so that it comes after any path Finish() has handed over.
    m_Files.Poll();
}

// Relies on the read end being non-blocking: with the dialog open and silent, read() fails and the
// loop returns instead of stalling Poll().
void ZenityGalleryPicker::ReadOutput() {
    char buffer[4096];
    while (m_Output >= 0) {
        const ssize_t count = ::read(m_Output, buffer, sizeof buffer);
        if (count > 0) {
            // Kept to the limit, but still drained, so the dialog never
            // blocks on a full pipe.
            const std::size_t room =
                kMaxOutputBytes + 1 - std::min(m_Text.size(), kMaxOutputBytes + 1);
            // One byte beyond the limit is kept so that Finish() can see the output was too long.
            // With 65530 bytes held and 4096 read, room is 65537 - 65530 = 7, and the other 4089
            // are dropped.
            m_Text.append(buffer, std::min(room, static_cast<std::size_t>(count)));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return; // at the end, or nothing more for now
    }
}

void ZenityGalleryPicker::Finish(int status) {
    // The child is already reaped here, so this just closes the pipe.
    StopDialog();
    std::string text = std::exchange(m_Text, {});
    if (WIFEXITED(status) && WEXITSTATUS(status) == kDismissed) {
        if (m_Log)
            m_Log->Info("Gallery picker: the file dialog was closed without a choice");
        return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kChosen) {
        if (m_Log)
            m_Log->Warning("Gallery picker: the file dialog failed (" +
                           ExternalProgram::DescribeStatus(status) + ")");
        return;
    }
    if (text.ends_with('\n'))
        text.pop_back();
    // A newline still inside the text means more than one line was printed. The length 2 keeps the
    // NUL in the set of characters searched for; without it the literal would end at the newline.
    if (text.empty() || text.size() > kMaxOutputBytes ||
        text.find_first_of(std::string("\n\0", 2)) != std::string::npos ||
        !std::filesystem::path(text).is_absolute()) {
        if (m_Log)
            m_Log->Warning("Gallery picker: the file dialog's answer is not one file's path");
        return;
    }
    m_Files.Choose(text);
}

// Can be called in any state, as each half checks its own member. The wait is repeated when a
// signal interrupts it.
void ZenityGalleryPicker::StopDialog() {
    if (m_Pid > 0) {
        // The dialog has nothing to save: it is ended at once, and reaped so
        // no zombie is left behind.
        ::kill(m_Pid, SIGKILL);
        while (::waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_Pid = -1;
    }
    if (m_Output >= 0) {
        ::close(m_Output);
        m_Output = -1;
    }
}

bool ZenityGalleryPicker::Busy() const {
    return m_Pid > 0;
}

// Asks the inner picker without waiting, then sleeps on the dialog's pipe, which wakes both for
// output and for the closing of its write end. Milliseconds are rounded up, so 0.0004 s waits 1 ms
// rather than not at all, and the clamp to an hour keeps the value at 3600000 or less, well within
// an int.
bool ZenityGalleryPicker::WaitForActivity(double maxSeconds) {
    if (m_Files.WaitForActivity(0.0))
        return true;
    if (m_Output < 0)
        return false;
    const int wanted = static_cast<int>(std::ceil(std::clamp(maxSeconds, 0.0, 3600.0) * 1000.0));
    pollfd fd{m_Output, POLLIN, 0};
    return ::poll(&fd, 1, wanted) > 0;
}

} // namespace Platform
