/*
 * Checks how one script line becomes a typed command, and how a whole script becomes either a list
 * of commands or one error that names its line. A single line has three outcomes that are kept
 * apart: a command, nothing and no message for a blank or comment line, or nothing with a message
 * for a bad one. References to variables are resolved during parsing, through a lookup the caller
 * can pass in, so an unset name is refused before any command could run.
 */
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "platform/driver/ScriptParser.h"

using Platform::CommandKind;
using Platform::ConditionKind;
using Platform::ScriptCommand;
using Platform::ScriptParser;

namespace {

// Parses a line that has to succeed. A failure is recorded but does not stop the test, so a
// default command is returned in place of dereferencing an empty optional. The line number 7 is
// arbitrary; one test looks for it again in the command.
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

    // The quotes keep the blank of User Name inside one argument, and the target is still read as
    // an object path.
    const auto type = ParseOk(R"(type "/Canvas/Login/User Name" "alice \"a\" smith")");
    EXPECT_EQ(type.kind, CommandKind::Type);
    ASSERT_TRUE(type.target);
    EXPECT_TRUE(type.target->isObjectPath);
    EXPECT_EQ(type.text, R"(alice "a" smith)");

    const auto key = ParseOk("key Escape");
    EXPECT_EQ(key.kind, CommandKind::Key);
    EXPECT_EQ(key.text, "Escape");
}

// A payload is held as a JSON value. A bare true becomes a boolean, the quoted "false" stays text,
// and a bare word that is no JSON, such as Main-New, is taken as text too. Without an argument
// there is no payload at all.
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
    // The target is null for conditions that name no object or field. The text holds what is
    // looked for, or the key for preferences and credentials; it is empty where the expected
    // operand is a value or a count.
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
        {"expect contains A.m_Label \"<b>Oil</b>\"", ConditionKind::Contains, "A.m_Label",
         "<b>Oil</b>"},
        {"expect value A.speed 2", ConditionKind::Value, "A.speed", ""},
        {"expect count A.m_Products 3", ConditionKind::Count, "A.m_Products", ""},
        {"expect scene Main-New", ConditionKind::Scene, nullptr, "Main-New"},
        {"expect log \"Making call to\"", ConditionKind::Log, nullptr, "Making call to"},
        {"expect no-log error", ConditionKind::NoLog, nullptr, "error"},
        {"expect pref locale \"en-GB\"", ConditionKind::Pref, nullptr, "locale"},
        {"expect no-pref Username", ConditionKind::NoPref, nullptr, "Username"},
        {"expect credential Password \"s3cret\"", ConditionKind::Credential, nullptr, "Password"},
        {"expect no-credential Password", ConditionKind::NoCredential, nullptr, "Password"},
        {"expect mail outbox \"Your code\"", ConditionKind::Mail, nullptr, "Your code"},
    };
    for (const auto& c : cases) {
        const auto command = ParseOk(c.line);
        // A fatal check, as the lines below dereference the condition.
        ASSERT_TRUE(command.condition) << c.line;
        EXPECT_EQ(command.kind, CommandKind::Expect);
        EXPECT_EQ(command.condition->kind, c.kind) << c.line;
        EXPECT_EQ(command.condition->text, c.text) << c.line;
        if (c.target) {
            ASSERT_TRUE(command.condition->target) << c.line;
            EXPECT_EQ(command.condition->target->text, c.target) << c.line;
        }
    }
    // The loop above compares only kind, text and target, so operands kept in other fields are
    // checked here.
    EXPECT_EQ(ParseOk("expect count A.m 3").condition->count, 3);
    EXPECT_EQ(ParseOk("expect pref Autologin 1").condition->value->Json(), 1);
    // The word none is read as JSON null.
    EXPECT_EQ(ParseOk("expect value A.b none").condition->value->Json(), nullptr);
    // The folder comes first, then the wanted line, and the 5 left over is the timeout.
    EXPECT_EQ(ParseOk("wait mail \"out box\" demo 5").condition->folder, "out box");
}

TEST(ScriptParser, ReadsTypeMailCodeWithAnOptionalTimeout) {
    const auto fallback = ParseOk("type-mail-code RegisterPanel.m_ConfirmTokenField outbox");
    EXPECT_EQ(fallback.kind, CommandKind::TypeMailCode);
    ASSERT_TRUE(fallback.target);
    EXPECT_EQ(fallback.target->text, "RegisterPanel.m_ConfirmTokenField");
    EXPECT_EQ(fallback.text, "outbox");
    // Ten seconds apply when the line gives no timeout.
    EXPECT_DOUBLE_EQ(fallback.timeoutSeconds, 10.0);
    EXPECT_DOUBLE_EQ(ParseOk("type-mail-code A.b \"/tmp/out box\" 2.5").timeoutSeconds, 2.5);
}

TEST(ScriptParser, WaitTakesAnOptionalTimeoutAfterTheCondition) {
    const auto fallback = ParseOk("wait scene Main-New");
    EXPECT_EQ(fallback.kind, CommandKind::Wait);
    EXPECT_DOUBLE_EQ(fallback.timeoutSeconds, 10.0);

    // The condition takes its own two arguments first, so 3.5 can only be the timeout.
    const auto given = ParseOk("wait text A.b \"x y\" 3.5");
    EXPECT_DOUBLE_EQ(given.timeoutSeconds, 3.5);
    EXPECT_EQ(given.condition->text, "x y");
    // The condition's source leaves out both the word wait and the timeout, but keeps the quotes
    // as written.
    EXPECT_EQ(given.condition->source, "text A.b \"x y\"");
}

TEST(ScriptParser, ReadsDumpAndScreenshot) {
    // A bare dump is valid and simply has no target.
    EXPECT_FALSE(ParseOk("dump").target);
    EXPECT_EQ(ParseOk("dump /Engine").target->text, "/Engine");
    const auto shot = ParseOk("screenshot \"out dir/a.png\"");
    EXPECT_EQ(shot.kind, CommandKind::Screenshot);
    EXPECT_EQ(shot.text, "out dir/a.png");
}

TEST(ScriptParser, ReadsWheelTurnsWithAnOptionalFrameCount) {
    const auto once = ParseOk("wheel ProductsPanel.m_ProductsScroll 3");
    EXPECT_EQ(once.kind, CommandKind::Wheel);
    ASSERT_TRUE(once.target);
    EXPECT_EQ(once.target->text, "ProductsPanel.m_ProductsScroll");
    EXPECT_DOUBLE_EQ(once.wheelSteps, 3.0);
    // All notches fall in a single frame unless a count is given.
    EXPECT_EQ(once.frames, 1);

    // Notches may be negative and fractional, while the frame count has to be a whole number of at
    // least one.
    const auto spread = ParseOk("wheel /Canvas/List -2.5 120");
    EXPECT_DOUBLE_EQ(spread.wheelSteps, -2.5);
    EXPECT_EQ(spread.frames, 120);
}

// The empty message is what tells a skipped line from a refused one.
TEST(ScriptParser, SkipsBlankAndCommentLines) {
    for (const char* line : {"", "   ", "# frames 3", "\t# note"}) {
        std::string error;
        EXPECT_FALSE(ScriptParser::ParseLine(line, 1, &error)) << line;
        EXPECT_TRUE(error.empty()) << line;
    }
}

TEST(ScriptParser, RefusesMalformedLines) {
    // Quoting matters here: "frames" in quotes is no command word, and "3" in quotes is no number
    // of notches. A timeout is allowed after wait but not after expect, so "expect scene Main-New
    // 3" has one argument too many. Empty quotes do not count as a folder or as text to search
    // for, and a wheel of 0 notches or over 0 frames is refused.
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
        "type-mail-code A.b",
        "type-mail-code A.b outbox soon",
        "type-mail-code A.b outbox 1 2",
        "type-mail-code A. outbox",
        "type-mail-code A.b \"\"",
        "expect mail outbox",
        "expect no-credential",
        "expect contains A.b",
        "expect contains A.b \"\"",
        "wheel",
        "wheel A.b",
        "wheel A.b 0",
        "wheel A.b lots",
        "wheel A.b \"3\"",
        "wheel A.b 3 0",
        "wheel A.b 3 2.5",
        "wheel A.b 3 4 5",
    };
    for (const char* line : lines) {
        // A fresh string for each line, so a message left by the previous one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ScriptParser::ParseLine(line, 1, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(ScriptParser, ScriptErrorsNameTheirLine) {
    const auto result =
        ScriptParser::Parse("# start\nframes 1\n\nwait scene Main-New\nfly away\nframes 2\n");
    ASSERT_TRUE(result.error);
    // Comment and blank lines count: the comment is 1, frames 1 is 2, the blank is 3, the wait is
    // 4, and fly away is 5.
    EXPECT_EQ(result.error->line, 5);
    EXPECT_NE(result.error->message.find("fly"), std::string::npos);
    // The valid commands around the bad line are dropped as well, so a caller cannot run half a
    // script.
    EXPECT_TRUE(result.commands.empty());
}

// A fixed environment, so that the cases do not depend on the machine's.
std::optional<std::string> Variable(const std::string& name) {
    // EMPTY is set but empty, which differs from a name that is not set. LITERAL holds text that
    // looks like a reference, to show that expansion runs once. _id2 shows that a name may begin
    // with an underscore and contain digits.
    static const std::map<std::string, std::string> values{
        {"PASSWORD", "Demo 2024"}, {"OUTBOX", "/tmp/run/outbox"},
        {"FLAG", "true"},          {"EMPTY", ""},
        {"LITERAL", "${OUTBOX}"},  {"_id2", "7"}};
    const auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

struct ExpandCase {
    const char* line;
    const char* text; // command.text, or the condition's text for wait/expect
};

class ScriptParserVariables : public testing::TestWithParam<ExpandCase> {};

TEST_P(ScriptParserVariables, ExpandsReferencesInArguments) {
    std::string error;
    auto command = ScriptParser::ParseLine(GetParam().line, 1, &error, Variable);
    ASSERT_TRUE(command) << GetParam().line << ": " << error;
    // Wait and expect keep their text in the condition, the other commands in the command itself.
    const std::string text = command->condition ? command->condition->text : command->text;
    EXPECT_EQ(text, GetParam().text) << GetParam().line;
}

// The bare ${PASSWORD} gives Demo 2024 as one argument, so a blank in a value does not split it. A
// doubled dollar stands for a plain one: $${PASSWORD} gives ${PASSWORD} unexpanded. A dollar
// without a brace after it, as in $5, is ordinary text, and [${_id2}${_id2}] gives [77].
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptParserVariables,
    testing::Values(ExpandCase{"type A.b \"${PASSWORD}\"", "Demo 2024"},
                    ExpandCase{"type A.b ${PASSWORD}", "Demo 2024"},
                    ExpandCase{"screenshot ${OUTBOX}/../shot.png", "/tmp/run/outbox/../shot.png"},
                    ExpandCase{"type A.b \"[${_id2}${_id2}]\"", "[77]"},
                    ExpandCase{"type A.b \"${EMPTY}\"", ""},
                    ExpandCase{"type A.b $${PASSWORD}", "${PASSWORD}"},
                    ExpandCase{"type A.b \"cost: $5 {x}\"", "cost: $5 {x}"},
                    // A value is not expanded again.
                    ExpandCase{"type A.b ${LITERAL}", "${OUTBOX}"},
                    ExpandCase{"expect log \"user ${_id2}\"", "user 7"},
                    ExpandCase{"type-mail-code A.b ${OUTBOX}", "/tmp/run/outbox"}));

TEST(ScriptParser, VariablesKeepTheirQuotingAndTheLineAsWrittenIsEchoed) {
    std::string error;
    // The quotes of the script line decide the type, not the value: the same true becomes a
    // boolean when bare and text when quoted.
    auto bare = ScriptParser::ParseLine("post MenuLogin ${FLAG}", 1, &error, Variable);
    ASSERT_TRUE(bare && bare->payload) << error;
    EXPECT_EQ(bare->payload->Json(), true);
    auto quoted = ScriptParser::ParseLine("post MenuLogin \"${FLAG}\"", 1, &error, Variable);
    ASSERT_TRUE(quoted && quoted->payload) << error;
    EXPECT_EQ(quoted->payload->Json(), "true");

    auto typed = ScriptParser::ParseLine("type A.b \"${PASSWORD}\"", 1, &error, Variable);
    ASSERT_TRUE(typed) << error;
    // The source is what gets echoed, so it must hold the reference and not the password.
    EXPECT_EQ(typed->source, "type A.b \"${PASSWORD}\"");
    auto waited = ScriptParser::ParseLine("wait text A.b \"${PASSWORD}\" 3", 1, &error, Variable);
    ASSERT_TRUE(waited) << error;
    // The condition has a source of its own, which must not hold the value either.
    EXPECT_EQ(waited->condition->source, "text A.b \"${PASSWORD}\"");
    EXPECT_EQ(waited->condition->text, "Demo 2024");
}

TEST(ScriptParser, RefusesUnsetVariablesAndBrokenReferences) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The first two references are well formed but name nothing in the table, as case counts:
    // password is not PASSWORD. The other four break the form itself, with an empty name, no
    // closing brace, a leading digit and a blank.
    const Case cases[] = {
        {"type A.b ${NOT_SET}", "the environment variable NOT_SET is not set"},
        {"type A.b \"${password}\"", "the environment variable password is not set"},
        {"type A.b ${}", "starts no variable"},
        {"type A.b ${PASSWORD", "starts no variable"},
        {"type A.b ${1X}", "starts no variable"},
        {"type A.b \"${PASS WORD}\"", "starts no variable"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ScriptParser::ParseLine(c.line, 1, &error, Variable)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << ": " << error;
    }
    // The whole script is refused before anything runs, naming the line.
    const auto result = ScriptParser::Parse("frames 1\n\ntype A.b ${NOT_SET}\n", Variable);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->line, 3);
    EXPECT_TRUE(result.commands.empty());
}

TEST(ScriptParser, ReadsTheProcessEnvironmentByDefault) {
    ::setenv("BRINDLE_DRIVER_TEST_VALUE", "from the environment", 1);
    std::string error;
    // No lookup is passed, so the process environment is read. That happens during the call, which
    // is why the variable can be removed straight after it.
    auto command = ScriptParser::ParseLine("type A.b ${BRINDLE_DRIVER_TEST_VALUE}", 1, &error);
    ::unsetenv("BRINDLE_DRIVER_TEST_VALUE");
    // Checked only after the variable is gone, since a failure here leaves the test at once.
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->text, "from the environment");
    // The same line is refused now, so the earlier value was not remembered.
    EXPECT_FALSE(ScriptParser::ParseLine("type A.b ${BRINDLE_DRIVER_TEST_VALUE}", 1, &error));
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
