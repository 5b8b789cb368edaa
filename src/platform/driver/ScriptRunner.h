#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/ConditionChecker.h"
#include "platform/driver/ScriptCommand.h"
#include "platform/engine/Input.h"
#include "platform/engine/render/ScreenRect.h"

namespace Engine {
class CaptureLogSink;
class RectTransform;
class Runtime;
} // namespace Engine

namespace Platform {

// Runs a driver script against a running app as a user would: frames pass in
// virtual time, taps and keys go into Engine::Input for the event system to
// route, messages go on the bus, and conditions are checked between frames.
// Every command is echoed; the first failure stops the script.
class ScriptRunner {
public:
    static constexpr int Passed = 0;
    static constexpr int Failed = 1; // an expectation failed or a wait timed out
    static constexpr int Broken = 2; // a line or target that cannot be read or resolved

    struct Options {
        std::string scriptName{"script"}; // names the script in messages
        std::ostream* out{nullptr};       // echo and dumps (stdout when null)
        std::ostream* err{nullptr};       // failures (stderr when null)
        // Failures also on `out`, for a caller whose two streams are read apart.
        bool failuresToOut{false};
        // Runs one frame; false when the app has stopped (its window closed).
        // By default one frame of the runtime's fixed delta.
        std::function<bool()> stepFrame{};
        // The capture of the engine log that `log`/`no-log` read; attach it
        // before the app starts so its first lines count.
        std::shared_ptr<Engine::CaptureLogSink> log{};
    };

    ScriptRunner(Engine::Runtime& runtime, Options options);

    // Reads a whole script into commands before anything runs; Broken (with
    // the line named on `err`) when a line cannot be read.
    static int Read(const std::string& path, const std::string& name, std::ostream& err,
                    std::vector<ScriptCommand>& commands);
    static int Parse(std::string_view script, const std::string& name, std::ostream& err,
                     std::vector<ScriptCommand>& commands);

    // Reads the whole script, then runs it; returns the exit status.
    int RunText(std::string_view script);
    int RunFile(const std::string& path);
    int Run(const std::vector<ScriptCommand>& commands);

private:
    int RunCommand(const ScriptCommand& command);
    bool Frame();
    int Frames(const ScriptCommand& command, std::int64_t count);
    int Seconds(const ScriptCommand& command);
    int Tap(const ScriptCommand& command);
    // Types `text` into the command's target as a user would.
    int Type(const ScriptCommand& command, const std::string& text);
    int TypeMailCode(const ScriptCommand& command);
    // The code of the newest mail in `folder` unless this script has typed
    // that mail's code before; none with `found` saying why.
    std::optional<std::string> UnusedMailCode(const std::string& folder, std::string* found);
    int Key(const ScriptCommand& command);
    int Post(const ScriptCommand& command);
    int Wait(const ScriptCommand& command);
    int Expect(const ScriptCommand& command);
    int Dump(const ScriptCommand& command);
    int Screenshot(const ScriptCommand& command);
    // Turns the mouse wheel over the target, spread evenly over the frames.
    int Wheel(const ScriptCommand& command);

    // The screen rectangle of the object the command's target names, or null
    // with `error` saying why (starting with `verb`).
    const Engine::RectTransform* TargetRect(const ScriptCommand& command, const std::string& verb,
                                            std::string& error);
    // Presses and releases the primary button at the centre of `rect` over
    // two frames.
    int Click(const ScriptCommand& command, const Engine::ScreenRect& rect);
    int PressKey(const ScriptCommand& command, Engine::Key key);

    void Report(int line, const std::string& message);
    int Fail(const ScriptCommand& command, const std::string& message);
    int Error(int line, const std::string& message);
    int Stopped(const ScriptCommand& command);
    std::ostream& Out() const;
    std::ostream& Err() const;

    Engine::Runtime& m_Runtime;
    Options m_Options;
    TargetResolver m_Resolver;
    ConditionChecker m_Checker;
    // Mails whose code was typed: a second `type-mail-code` waits for a newer one.
    std::set<std::string> m_UsedMails;
};

} // namespace Platform
