#include <gtest/gtest.h>

#include "platform/driver/ScriptParser.h"

using Platform::CommandKind;
using Platform::ConditionKind;
using Platform::ScriptCommand;
using Platform::ScriptParser;

namespace {

ScriptCommand ParseOk(const char* line) {
    std::string error;
    auto command = ScriptParser::ParseLine(line, 7, &error);
    EXPECT_TRUE(error.empty()) << line << ": " << error;
    EXPECT_TRUE(command) << line;
    return command ? *command : ScriptCommand{};
}

TEST(ScriptParser, ReadsTimeCommands) {
    const auto frames = ParseOk("frames 30");
    EXPECT_EQ(frames.kind, CommandKind::Frames);
    EXPECT_EQ(frames.frames, 30);
    EXPECT_EQ(frames.line, 7);

    const auto seconds = ParseOk("seconds 2.5");
    EXPECT_EQ(seconds.kind, CommandKind::Seconds);
    EXPECT_DOUBLE_EQ(seconds.seconds, 2.5);
}

TEST(ScriptParser, ReadsInputCommands) {
    const auto tap = ParseOk("tap LoginPanel.m_LoginButton");
    EXPECT_EQ(tap.kind, CommandKind::Tap);
    ASSERT_TRUE(tap.target);
    EXPECT_EQ(tap.target->text, "LoginPanel.m_LoginButton");

    const auto type = ParseOk(R"(type "/Canvas/Login/User Name" "alice \"a\" smith")");
    EXPECT_EQ(type.kind, CommandKind::Type);
    ASSERT_TRUE(type.target);
    EXPECT_TRUE(type.target->isObjectPath);
    EXPECT_EQ(type.text, R"(alice "a" smith)");

    const auto key = ParseOk("key Escape");
    EXPECT_EQ(key.kind, CommandKind::Key);
    EXPECT_EQ(key.text, "Escape");
}

TEST(ScriptParser, ReadsPostPayloads) {
    const auto bare = ParseOk("post MenuMain");
    EXPECT_EQ(bare.text, "MenuMain");
    EXPECT_FALSE(bare.payload);

    const auto scene = ParseOk("post ChangeScene Main-New");
    ASSERT_TRUE(scene.payload);
    EXPECT_EQ(scene.payload->Json(), "Main-New");

    const auto flag = ParseOk("post MenuLogin true");
    ASSERT_TRUE(flag.payload);
    EXPECT_EQ(flag.payload->Json(), true);

    const auto quoted = ParseOk("post MenuLogin \"false\"");
    ASSERT_TRUE(quoted.payload);
    EXPECT_EQ(quoted.payload->Json(), "false");
}

TEST(ScriptParser, ReadsEveryConditionKind) {
    struct Case {
        const char* line;
        ConditionKind kind;
        const char* target;
        const char* text;
    };
    const Case cases[] = {
        {"expect active /Canvas/Panel", ConditionKind::Active, "/Canvas/Panel", ""},
        {"expect inactive A.b", ConditionKind::Inactive, "A.b", ""},
        {"expect interactable A.b", ConditionKind::Interactable, "A.b", ""},
        {"expect not-interactable A.b", ConditionKind::NotInteractable, "A.b", ""},
        {"expect text A.m_Label \"Hello you\"", ConditionKind::Text, "A.m_Label", "Hello you"},
        {"expect value A.speed 2", ConditionKind::Value, "A.speed", ""},
        {"expect count A.m_Products 3", ConditionKind::Count, "A.m_Products", ""},
        {"expect scene Main-New", ConditionKind::Scene, nullptr, "Main-New"},
        {"expect log \"Making call to\"", ConditionKind::Log, nullptr, "Making call to"},
        {"expect no-log error", ConditionKind::NoLog, nullptr, "error"},
        {"expect pref locale \"en-GB\"", ConditionKind::Pref, nullptr, "locale"},
        {"expect no-pref Username", ConditionKind::NoPref, nullptr, "Username"},
        {"expect credential Password \"s3cret\"", ConditionKind::Credential, nullptr, "Password"},
    };
    for (const auto& c : cases) {
        const auto command = ParseOk(c.line);
        ASSERT_TRUE(command.condition) << c.line;
        EXPECT_EQ(command.kind, CommandKind::Expect);
        EXPECT_EQ(command.condition->kind, c.kind) << c.line;
        EXPECT_EQ(command.condition->text, c.text) << c.line;
        if (c.target) {
            ASSERT_TRUE(command.condition->target) << c.line;
            EXPECT_EQ(command.condition->target->text, c.target) << c.line;
        }
    }
    EXPECT_EQ(ParseOk("expect count A.m 3").condition->count, 3);
    EXPECT_EQ(ParseOk("expect pref Autologin 1").condition->value->Json(), 1);
    EXPECT_EQ(ParseOk("expect value A.b none").condition->value->Json(), nullptr);
}

TEST(ScriptParser, WaitTakesAnOptionalTimeoutAfterTheCondition) {
    const auto fallback = ParseOk("wait scene Main-New");
    EXPECT_EQ(fallback.kind, CommandKind::Wait);
    EXPECT_DOUBLE_EQ(fallback.timeoutSeconds, 10.0);

    const auto given = ParseOk("wait text A.b \"x y\" 3.5");
    EXPECT_DOUBLE_EQ(given.timeoutSeconds, 3.5);
    EXPECT_EQ(given.condition->text, "x y");
    EXPECT_EQ(given.condition->source, "text A.b \"x y\"");
}

TEST(ScriptParser, ReadsDumpAndScreenshot) {
    EXPECT_FALSE(ParseOk("dump").target);
    EXPECT_EQ(ParseOk("dump /Engine").target->text, "/Engine");
    const auto shot = ParseOk("screenshot \"out dir/a.png\"");
    EXPECT_EQ(shot.kind, CommandKind::Screenshot);
    EXPECT_EQ(shot.text, "out dir/a.png");
}

TEST(ScriptParser, SkipsBlankAndCommentLines) {
    for (const char* line : {"", "   ", "# frames 3", "\t# note"}) {
        std::string error;
        EXPECT_FALSE(ScriptParser::ParseLine(line, 1, &error)) << line;
        EXPECT_TRUE(error.empty()) << line;
    }
}

TEST(ScriptParser, RefusesMalformedLines) {
    const char* lines[] = {
        "jump 3",
        "\"frames\" 3",
        "frames",
        "frames 3 4",
        "frames -1",
        "frames 2.5",
        "frames many",
        "seconds",
        "seconds -1",
        "seconds soon",
        "tap",
        "tap A.",
        "type A.b",
        "type A.b x y",
        "key",
        "post",
        "post A b c",
        "wait",
        "wait sunny",
        "wait active",
        "wait scene Main-New later",
        "wait scene Main-New 3 4",
        "expect scene Main-New 3",
        "expect text A.b",
        "expect count A.b three",
        "expect count A.b -2",
        "expect value A.b [1,",
        "expect pref locale",
        "expect credential Password",
        "dump A.b c",
        "screenshot",
        "log \"unterminated",
    };
    for (const char* line : lines) {
        std::string error;
        EXPECT_FALSE(ScriptParser::ParseLine(line, 1, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(ScriptParser, ScriptErrorsNameTheirLine) {
    const auto result =
        ScriptParser::Parse("# start\nframes 1\n\nwait scene Main-New\nfly away\nframes 2\n");
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->line, 5);
    EXPECT_NE(result.error->message.find("fly"), std::string::npos);
    EXPECT_TRUE(result.commands.empty());
}

TEST(ScriptParser, ScriptKeepsLineNumbersOfItsCommands) {
    const auto result = ScriptParser::Parse("frames 1\r\n# note\n\nseconds 2\nexpect scene X");
    ASSERT_FALSE(result.error) << result.error->message;
    ASSERT_EQ(result.commands.size(), 3u);
    EXPECT_EQ(result.commands[0].line, 1);
    EXPECT_EQ(result.commands[1].line, 4);
    EXPECT_EQ(result.commands[2].line, 5);
    EXPECT_EQ(result.commands[2].source, "expect scene X");
}

} // namespace
