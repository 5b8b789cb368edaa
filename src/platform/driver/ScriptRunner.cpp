/*
 * Plays a parsed script against the running app, one command after the other, until one returns
 * something other than `Passed`. `Failed` means that the app stopped, a condition did not hold or
 * a wait ran out; `Broken` means that the script could not be read or a line could not be carried
 * out. Commands that act as a user set the engine's input state and then run frames through
 * `Frame`, so that the app can react. Objects may go away in those frames, so what is read from a
 * target is read before them or through a handle. Deadlines use the engine's clock; the
 * milliseconds in the output are real time.
 */
#include "platform/driver/ScriptRunner.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "platform/bus/MessageBus.h"
#include "platform/driver/MailFolder.h"
#include "platform/driver/SceneDumper.h"
#include "platform/driver/ScriptParser.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/ui/WorldCanvas.h"

namespace Platform {

namespace {

// The name of the statics table that lists the message identifiers.
constexpr const char* kMessageTable = "MessageType";

// Counts the bytes of UTF-8 text that do not continue a character, which are those not of the form
// `10xxxxxx`. `é` is the two bytes C3 A9 and counts once. `Type` presses Backspace this many
// times, so a count of bytes would be too high for such text.
std::size_t CodePointCount(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string FormatSeconds(double seconds) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << seconds << " s";
    return text.str();
}

std::string FormatMilliseconds(std::chrono::steady_clock::duration duration) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1)
         << std::chrono::duration<double, std::milli>(duration).count() << " ms";
    return text.str();
}

// The real time of the frames a command ran: a frame that stalls the main
// thread shows in the worst one, the cost of a stretch (a list being built, a
// scroll) in the sum.
struct FrameTimes {
    long frames{0};
    std::chrono::steady_clock::duration total{};
    std::chrono::steady_clock::duration worst{};

    void Add(std::chrono::steady_clock::duration frame) {
        ++frames;
        total += frame;
        worst = std::max(worst, frame);
    }
    // Zero before the first frame, which keeps the division away from 0.
    std::chrono::steady_clock::duration Mean() const {
        return frames > 0 ? total / frames : std::chrono::steady_clock::duration{};
    }
};

} // namespace

// `m_Checker` is given the log from `m_Options`, because `options` has been moved from by then.
// Members are initialized in the order of their declaration, so `m_Options` has to be declared
// ahead of `m_Checker`.
ScriptRunner::ScriptRunner(Engine::Runtime& runtime, Options options)
    : m_Runtime(runtime), m_Options(std::move(options)), m_Resolver(runtime),
      m_Checker(runtime, m_Options.log) {}

// Standard output unless the options name another stream.
std::ostream& ScriptRunner::Out() const {
    return m_Options.out ? *m_Options.out : std::cout;
}

std::ostream& ScriptRunner::Err() const {
    return m_Options.err ? *m_Options.err : std::cerr;
}

// `path` is what is opened, `name` only what messages call the script. On failure the message has
// been written to `err` and `commands` is left as it was.
int ScriptRunner::Read(const std::string& path, const std::string& name, std::ostream& err,
                       std::vector<ScriptCommand>& commands) {
    auto text = Engine::ReadWholeFile(path);
    if (!text) {
        err << name << ": cannot read the script" << std::endl;
        return Broken;
    }
    return Parse(*text, name, err, commands);
}

// No variable lookup is passed on, so `${NAME}` takes its value from the process environment.
// `commands` is replaced only when the whole script parses.
int ScriptRunner::Parse(std::string_view script, const std::string& name, std::ostream& err,
                        std::vector<ScriptCommand>& commands) {
    ScriptParser::Result parsed = ScriptParser::Parse(script);
    if (parsed.error) {
        err << name << ":" << parsed.error->line << ": " << parsed.error->message << std::endl;
        return Broken;
    }
    commands = std::move(parsed.commands);
    return Passed;
}

// The script is read and parsed in full before the first command runs; a mistake in it returns
// `Broken` without a frame having passed.
int ScriptRunner::RunFile(const std::string& path) {
    std::vector<ScriptCommand> commands;
    if (int status = Read(path, m_Options.scriptName, Err(), commands); status != Passed)
        return status;
    return Run(commands);
}

int ScriptRunner::RunText(std::string_view script) {
    std::vector<ScriptCommand> commands;
    if (int status = Parse(script, m_Options.scriptName, Err(), commands); status != Passed)
        return status;
    return Run(commands);
}

// Each line is echoed and flushed before it runs, so the last echo names the command during which
// a run ended. The closing message appears only when every command passed; an empty list passes
// too.
int ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
    for (const auto& command : commands) {
        Out() << "driver: " << command.line << ": " << command.source << std::endl;
        if (int status = RunCommand(command); status != Passed)
            return status;
    }
    Out() << "driver: " << m_Options.scriptName << ": every line ran and held" << std::endl;
    return Passed;
}

int ScriptRunner::RunCommand(const ScriptCommand& command) {
    switch (command.kind) {
    case CommandKind::Frames:
        return Frames(command, command.frames);
    case CommandKind::Seconds:
        return Seconds(command);
    case CommandKind::Tap:
        return Tap(command);
    case CommandKind::Type:
        return Type(command, command.text);
    case CommandKind::TypeMailCode:
        return TypeMailCode(command);
    case CommandKind::Key:
        return Key(command);
    case CommandKind::Post:
        return Post(command);
    case CommandKind::Wait:
        return Wait(command);
    case CommandKind::Expect:
        return Expect(command);
    case CommandKind::Dump:
        return Dump(command);
    case CommandKind::Screenshot:
        return Screenshot(command);
    case CommandKind::Wheel:
        return Wheel(command);
    }
    // Reached only by a value outside the enumeration, since each listed kind returns from its
    // case.
    return Error(command.line, "unknown command");
}

// All frames of the driver pass through here. A `stepFrame` from the options takes the place of
// `Step` altogether, and its false result means that the app has stopped; callers must then return
// and run no more frames. Without it, a frame reports no stop.
bool ScriptRunner::Frame() {
    if (m_Options.stepFrame)
        return m_Options.stepFrame();
    m_Runtime.Step();
    return true;
}

// With `failuresToOut` the message also goes to the output, where it stands in order with the
// echoed lines.
void ScriptRunner::Report(int line, const std::string& message) {
    const std::string text = m_Options.scriptName + ":" + std::to_string(line) + ": " + message;
    Err() << text << std::endl;
    if (m_Options.failuresToOut)
        Out() << text << std::endl;
}

// For a line that could be carried out but whose outcome was not the expected one.
int ScriptRunner::Fail(const ScriptCommand& command, const std::string& message) {
    Report(command.line, message);
    return Failed;
}

// For a line that cannot be carried out as written, such as one with an unknown key or a target
// that does not resolve.
int ScriptRunner::Error(int line, const std::string& message) {
    Report(line, message);
    return Broken;
}

// An app that ends in the middle of a command is a failure of the run, not a mistake in the
// script, hence `Failed`.
int ScriptRunner::Stopped(const ScriptCommand& command) {
    return Fail(command, command.source + ": the app stopped");
}

// The count is passed separately because other commands also run frames with a number of their
// own. A count of 0 passes at once.
int ScriptRunner::Frames(const ScriptCommand& command, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
        if (!Frame())
            return Stopped(command);
    return Passed;
}

int ScriptRunner::Seconds(const ScriptCommand& command) {
    // Scaled time, as the app's own waits count it; while the time scale is 0
    // the frame's real length counts, so a paused app cannot hang the script.
    double elapsed = 0.0;
    // The margin absorbs rounding in the sum. Ten frames of 0.1 s added as doubles give
    // 0.9999999999999999, and without it `seconds 1` would run an eleventh frame.
    while (elapsed < command.seconds - 1e-6) {
        if (!Frame())
            return Stopped(command);
        const Engine::Time& time = m_Runtime.GetTime();
        elapsed += time.TimeScale() > 0.0f ? time.DeltaTime() : time.UnscaledDeltaTime();
    }
    return Passed;
}

// Presses in one frame and releases in the next, at the centre of `rect`: with x 100 and width 50
// the tap lands at x 125. Both states need a frame of their own, since a press and release set
// within the same frame would leave only the release to be seen.
int ScriptRunner::Click(const ScriptCommand& command, const Engine::ScreenRect& rect) {
    // A control never laid out (hidden from the start) has no place a user
    // could touch: the frames pass, and nothing else on screen is touched.
    if (rect.Empty()) {
        Out() << "driver: " << command.line
              << ": warning: the target has no area on screen; nothing is tapped" << std::endl;
        // As many frames as a real tap takes, so the lines that follow start at the same frame
        // either way.
        return Frames(command, 2);
    }
    const float x = rect.x + rect.width * 0.5f;
    const float y = rect.y + rect.height * 0.5f;
    // As the window reports a click: the primary button and, while it is held,
    // touch 0, so code that reads touches (a game's tap) sees it too.
    Engine::Input& input = m_Runtime.GetInput();
    input.SetPointerPosition({x, y});
    input.PressButton(0);
    input.SetTouches({{0, {x, y}, Engine::TouchPhase::Began}});
    if (!Frame())
        return Stopped(command);
    // Set again so that the release lands on the same point even if the pointer was moved during
    // the frame.
    input.SetPointerPosition({x, y});
    input.ReleaseButton(0);
    input.SetTouches({{0, {x, y}, Engine::TouchPhase::Ended}});
    if (!Frame())
        return Stopped(command);
    return Passed;
}

// Finds the rectangle for commands that point at something. It returns null with `error` set,
// opened by `verb`, when the target is missing, wrong, not an object or has no rectangle.
// `command.target` must be set, which the parser sees to for `tap` and `wheel`. The pointer
// belongs to the object, so it is to be used before the next frame runs.
const Engine::RectTransform* ScriptRunner::TargetRect(const ScriptCommand& command,
                                                      const std::string& verb, std::string& error) {
    ResolvedTarget target = m_Resolver.Resolve(*command.target);
    if (target.status != ResolvedTarget::Status::Found) {
        error = verb + ": " + target.message;
        return nullptr;
    }
    if (!target.object) {
        error = verb + ": '" + command.target->text + "' does not name an object";
        return nullptr;
    }
    const auto* rect = dynamic_cast<const Engine::RectTransform*>(&target.object->GetTransform());
    if (!rect)
        error = verb + ": " + target.object->Path() + " has no screen rectangle";
    return rect;
}

// The target must be there already; nothing is waited for, so an object that appears later needs a
// `wait` line before this one. The screen area is worked out once, before the press.
int ScriptRunner::Tap(const ScriptCommand& command) {
    std::string error;
    const Engine::RectTransform* rect = TargetRect(command, "tap", error);
    if (!rect)
        return Error(command.line, error);
    return Click(command, Engine::UI::WorldCanvas::OnScreen(*rect));
}

// One frame with the key down and one after its release, so pressing the same key again counts as
// a new press.
int ScriptRunner::PressKey(const ScriptCommand& command, Engine::Key key) {
    Engine::Input& input = m_Runtime.GetInput();
    input.PressKey(key);
    if (!Frame())
        return Stopped(command);
    input.ReleaseKey(key);
    if (!Frame())
        return Stopped(command);
    return Passed;
}

// Key names are checked here and not by the parser, so a misspelt one ends the script only when
// its line is reached.
int ScriptRunner::Key(const ScriptCommand& command) {
    const Engine::Key key = Engine::KeyFromName(command.text);
    if (key == Engine::Key::Unknown)
        return Error(command.line, "key: unknown key '" + command.text + "'");
    return PressKey(command, key);
}

// `text` is a parameter of its own because `TypeMailCode` passes a code that is not part of the
// command. The old content is replaced, never added to, and an empty `text` just clears the field.
int ScriptRunner::Type(const ScriptCommand& command, const std::string& text) {
    ResolvedTarget target = m_Resolver.Resolve(*command.target);
    if (target.status != ResolvedTarget::Status::Found)
        return Error(command.line, "type: " + target.message);
    if (!target.object)
        return Error(command.line,
                     "type: '" + command.target->text + "' does not name an input field");
    // A component named `InputField` is preferred. Otherwise the first component that has both a
    // `text` and an `interactable` field serves, so other kinds of input field work as well.
    Engine::Component* field = m_Resolver.ComponentOn(*target.object, "InputField");
    if (!field)
        for (const auto& c : target.object->Components())
            if (TargetResolver::ReadField(*c, "text") &&
                TargetResolver::ReadField(*c, "interactable")) {
                field = c.get();
                break;
            }
    if (!field)
        return Error(command.line, "type: no input field on " + target.object->Path());

    // As a user would: tap to focus, go to the end, erase what is there, type.
    const auto* rect = dynamic_cast<Engine::RectTransform*>(&target.object->GetTransform());
    if (!rect)
        return Error(command.line, "type: " + target.object->Path() + " has no screen rectangle");
    // Frames run from here on: the field may go with them.
    const Engine::Ref<Engine::Component> handle(field);
    if (int status = Click(command, Engine::UI::WorldCanvas::OnScreen(*rect)); status != Passed)
        return status;
    // The field went away during the tap. There is nothing left to type into, and the line still
    // passes.
    if (!handle)
        return Passed;
    // Read after the tap, so that a change made by taking the focus is counted. A missing or
    // non-string value counts as empty and nothing is erased.
    auto current = TargetResolver::ReadField(*handle, "text");
    const std::size_t erase =
        current && current->is_string() ? CodePointCount(current->get<std::string>()) : 0;
    // Backspace removes what stands before the caret, so the caret has to be at the end first.
    // Each key takes two frames: erasing five characters costs 2 for End and 10 for Backspace.
    if (erase > 0)
        if (int status = PressKey(command, Engine::Key::End); status != Passed)
            return status;
    for (std::size_t i = 0; i < erase; ++i)
        if (int status = PressKey(command, Engine::Key::Backspace); status != Passed)
            return status;
    // The text is handed over in one piece and not key by key, so its length does not add frames.
    if (!text.empty()) {
        m_Runtime.GetInput().AddText(text);
        if (int status = Frames(command, 2); status != Passed)
            return status;
    }
    if (!handle)
        return Passed;
    // A difference only gives a warning, since a field may limit or refuse input by design. The
    // typed text is left out of the message because it can be a mail code.
    auto now = TargetResolver::ReadField(*handle, "text");
    if (!now || !now->is_string() || now->get<std::string>() != text)
        Out() << "driver: " << command.line
              << ": warning: the field does not hold the typed text (covered, hidden, "
                 "not interactable or limited?)"
              << std::endl;
    return Passed;
}

// Looks once at the newest mail and returns its code, or nothing with the reason in `found`. Older
// mails are not tried, so a used code cannot be followed by one from an earlier mail.
std::optional<std::string> ScriptRunner::UnusedMailCode(const std::string& folder,
                                                        std::string* found) {
    const MailFolder mail(folder);
    const auto newest = mail.Newest();
    if (!newest) {
        *found = "no mail in \"" + folder + "\"";
        return std::nullopt;
    }
    const std::string name = newest->filename().string();
    // The normalised path is the key, so `box/./a` and `box/a` are the same mail.
    if (m_UsedMails.count(newest->lexically_normal().string())) {
        *found = "no mail in \"" + folder + "\" newer than " + name + ", whose code was typed";
        return std::nullopt;
    }
    const auto message = Engine::ReadWholeFile(*newest);
    auto code = message ? MailFolder::CodeIn(*message) : std::nullopt;
    if (!code) {
        *found = "the newest mail, " + name + ", has no code on a line of its own";
        return std::nullopt;
    }
    // Marked only once a code was found. A mail that could not be read or had no code yet is tried
    // again on the next look.
    m_UsedMails.insert(newest->lexically_normal().string());
    return code;
}

// Waits for a mail with an unused code and passes that code to `Type`. A target that is merely
// missing is let through at the start, since it may appear during the wait; `Type` resolves it
// again and reports it if it is still not there.
int ScriptRunner::TypeMailCode(const ScriptCommand& command) {
    // A misspelt target is a script error at once, not after the wait.
    if (ResolvedTarget target = m_Resolver.Resolve(*command.target);
        target.status == ResolvedTarget::Status::Error)
        return Error(command.line, "type-mail-code: " + target.message);
    // Mail arrives while the app talks to its back end, so it is waited for,
    // in unscaled time like `wait`; the code itself is never printed.
    const double start = m_Runtime.GetTime().UnscaledNow();
    long frames = 0;
    std::string found;
    while (true) {
        // Looked for before any frame runs, so a mail that is already there is used at once, and a
        // timeout of 0 still gives one look.
        if (auto code = UnusedMailCode(command.text, &found)) {
            Out() << "driver: " << command.line << ": a code read after " << frames << " frames"
                  << std::endl;
            return Type(command, *code);
        }
        const double waited = m_Runtime.GetTime().UnscaledNow() - start;
        if (waited >= command.timeoutSeconds - 1e-6)
            return Fail(command,
                        "type-mail-code: timed out after " + FormatSeconds(waited) + ": " + found);
        if (!Frame())
            return Stopped(command);
        ++frames;
    }
}

// A message is written by name and looked up as a field of the `MessageType` table: `post Foo`
// resolves `MessageType.Foo` and posts the integer found there. No frame runs here, so a script
// that needs the effect has to let frames pass or wait for it.
int ScriptRunner::Post(const ScriptCommand& command) {
    std::string error;
    auto path = TargetPath::Parse(std::string(kMessageTable) + "." + command.text, &error);
    if (!path)
        return Error(command.line, "post: " + error);
    ResolvedTarget id = m_Resolver.Resolve(*path);
    if (id.status != ResolvedTarget::Status::Found || !id.value || !id.value->is_number_integer())
        return Error(command.line, "post: no MessageType named '" + command.text + "'");
    auto* bus = m_Runtime.Services().Get<MessageBus>();
    if (!bus)
        return Error(command.line, "post: the app has no message bus");
    const int message = id.value->get<int>();
    // The parser makes only bool and text payloads, so whatever is not a bool can be read as a
    // string.
    if (!command.payload)
        bus->Post(message);
    else if (command.payload->Json().is_boolean())
        bus->Post(message, command.payload->Json().get<bool>());
    else
        bus->Post(message, command.payload->Json().get<std::string>());
    return Passed;
}

// Runs frames until the condition holds. A condition that cannot be checked ends the script at
// once as `Broken`, while running out of time is `Failed`.
int ScriptRunner::Wait(const ScriptCommand& command) {
    const ScriptCondition& condition = *command.condition;
    // Unscaled virtual time, so a paused app still times out.
    const double start = m_Runtime.GetTime().UnscaledNow();
    // In real time, for measuring what a wait covers (a sign-in chain, a
    // list filling in): the longest frame and all of them together.
    FrameTimes times;
    while (true) {
        // Checked before the time is compared, so a condition that comes true in the very last
        // frame still holds, and a timeout of 0 means a single check.
        ConditionChecker::Outcome outcome = m_Checker.Check(condition);
        const double waited = m_Runtime.GetTime().UnscaledNow() - start;
        if (outcome.status == ConditionChecker::Outcome::Status::Error)
            return Error(command.line, outcome.found);
        if (outcome.status == ConditionChecker::Outcome::Status::Held) {
            Out() << "driver: " << command.line << ": wait " << condition.source << ": held after "
                  << times.frames << " frames, " << FormatSeconds(waited);
            if (times.frames > 0)
                Out() << " (worst frame " << FormatMilliseconds(times.worst) << ", "
                      << FormatMilliseconds(times.total) << " in all)";
            Out() << std::endl;
            return Passed;
        }
        if (waited >= command.timeoutSeconds - 1e-6)
            return Fail(command, "wait " + condition.source + ": timed out after " +
                                     FormatSeconds(waited) + ": found " + outcome.found);
        // Only the frame is timed; the cost of checking the condition stays out of the figures.
        const auto frameStart = std::chrono::steady_clock::now();
        if (!Frame())
            return Stopped(command);
        times.Add(std::chrono::steady_clock::now() - frameStart);
    }
}

// Looks once at the present state and runs no frame. An effect of the line before that takes
// longer needs `wait` instead.
int ScriptRunner::Expect(const ScriptCommand& command) {
    const ScriptCondition& condition = *command.condition;
    ConditionChecker::Outcome outcome = m_Checker.Check(condition);
    switch (outcome.status) {
    case ConditionChecker::Outcome::Status::Held:
        return Passed;
    case ConditionChecker::Outcome::Status::NotHeld:
        return Fail(command, "expect " + condition.source + ": found " + outcome.found);
    case ConditionChecker::Outcome::Status::Error:
        break;
    }
    return Error(command.line, outcome.found);
}

// Prints all scenes, one object with what is below it, or a single value, depending on what the
// target names.
int ScriptRunner::Dump(const ScriptCommand& command) {
    SceneDumper dumper(m_Runtime);
    if (!command.target) {
        dumper.Dump(Out());
        Out().flush();
        return Passed;
    }
    ResolvedTarget target = m_Resolver.Resolve(*command.target);
    if (target.status == ResolvedTarget::Status::Error)
        return Error(command.line, "dump: " + target.message);
    // A missing target is worth printing but is no error here: the line passes, so a dump can show
    // that something is absent.
    if (target.status == ResolvedTarget::Status::Missing) {
        Out() << command.target->text << ": " << target.message << std::endl;
    } else if (target.object) {
        dumper.Dump(Out(), target.object);
    } else {
        // Without an object the target is a value, printed as JSON on one line. `replace`
        // substitutes bytes that are not valid UTF-8, where the default handler would throw.
        Out() << command.target->text << " = "
              << (target.secret
                      ? std::string("<hidden>")
                      : target.value->dump(-1, ' ', false, Engine::Json::error_handler_t::replace))
              << std::endl;
    }
    Out().flush();
    return Passed;
}

int ScriptRunner::Wheel(const ScriptCommand& command) {
    std::string error;
    const Engine::RectTransform* rect = TargetRect(command, "wheel", error);
    if (!rect)
        return Error(command.line, error);
    const Engine::ScreenRect area = Engine::UI::WorldCanvas::OnScreen(*rect);
    if (area.Empty()) {
        Out() << "driver: " << command.line
              << ": warning: the target has no area on screen; the wheel turns over nothing"
              << std::endl;
        // The frames of the turn still pass, so later lines keep their timing.
        return Frames(command, command.frames);
    }
    // The engine counts a notch away from the user as positive (what lies
    // above comes into view); a script's positive notches go down the view.
    const glm::vec2 at{area.x + area.width * 0.5f, area.y + area.height * 0.5f};
    // The turn is split evenly and its sign reversed: 3 notches over 6 frames give -0.5 in each
    // frame, -3 in all. The parser makes sure that `frames` is at least 1.
    const float perFrame = -static_cast<float>(command.wheelSteps / command.frames);
    const double start = m_Runtime.GetTime().UnscaledNow();
    Engine::Input& input = m_Runtime.GetInput();
    FrameTimes times;
    for (std::int64_t i = 0; i < command.frames; ++i) {
        // The pointer is put back in every frame so that each part of the turn lands on the same
        // spot. That spot was worked out before the first frame and does not follow a target that
        // moves.
        input.SetPointerPosition(at);
        input.AddScroll({0.0f, perFrame});
        const auto frameStart = std::chrono::steady_clock::now();
        if (!Frame())
            return Stopped(command);
        times.Add(std::chrono::steady_clock::now() - frameStart);
    }
    Out() << "driver: " << command.line << ": wheel turned for " << times.frames << " frames, "
          << FormatSeconds(m_Runtime.GetTime().UnscaledNow() - start) << " (mean frame "
          << FormatMilliseconds(times.Mean()) << ", worst frame " << FormatMilliseconds(times.worst)
          << ")" << std::endl;
    return Passed;
}

// A picture that cannot be made does not end the script: without a renderer, or when writing
// fails, the reason goes to the log and the output and the line passes. The same script can
// therefore run with or without rendering.
int ScriptRunner::Screenshot(const ScriptCommand& command) {
    auto* renderer = m_Runtime.Services().Get<Engine::Renderer>();
    if (!renderer) {
        const std::string warning =
            "screenshot: no renderer in this run; " + command.text + " is not written";
        m_Runtime.GetLog().Warning(warning);
        Out() << "driver: " << command.line << ": warning: " << warning << std::endl;
        return Passed;
    }
    std::string error;
    if (!renderer->WritePng(command.text, &error)) {
        m_Runtime.GetLog().Warning("screenshot: " + command.text + ": " + error);
        Out() << "driver: " << command.line << ": warning: " << error << std::endl;
    }
    return Passed;
}

} // namespace Platform
