/*
 * Checks that a log passes each line to the sinks attached at that moment, and that the file sink
 * appends lines marked with their level. Capture sinks keep entries in memory for comparison,
 * while the file test reads back what two sinks wrote one after the other.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"

namespace EngineTests {
namespace {

TEST(Log, FansLinesOutToEverySinkWithTheirLevel) {
    Engine::Log log;
    auto first = std::make_shared<Engine::CaptureLogSink>();
    auto second = std::make_shared<Engine::CaptureLogSink>();
    log.AddSink(first);
    log.AddSink(second);
    log.Info("starting");
    log.Warning("low battery");
    log.Error("Cannot load scene 'X'");
    log.RemoveSink(second);
    log.Error("after removal");

    auto lines = first->Entries();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].level, Engine::LogLevel::Warning);
    EXPECT_EQ(lines[1].message, "low battery");
    // The two errors are the scene line and the one after the removal; the second sink missed the
    // latter and so holds three lines.
    EXPECT_EQ(first->Count(Engine::LogLevel::Error), 2u);
    EXPECT_EQ(first->Count("scene"), 1u);
    EXPECT_EQ(second->Entries().size(), 3u);
    first->Clear();
    EXPECT_FALSE(first->Contains("starting"));
}

TEST(Log, AFileSinkAppendsLevelledLines) {
    auto file = std::filesystem::temp_directory_path() /
                ("brindle-log-" + std::to_string(::getpid()) + ".log");
    // The sink appends, so a file left by an earlier run with the same process id would spoil the
    // comparison.
    std::filesystem::remove(file);
    {
        // The block ends the log and its sink before another sink opens the same file.
        Engine::Log log;
        auto sink = std::make_shared<Engine::FileLogSink>(file.string());
        ASSERT_TRUE(sink->IsOpen());
        log.AddSink(sink);
        log.Info("one");
        log.Error("two");
    }
    {
        Engine::FileLogSink again(file.string());
        again.Write(Engine::LogLevel::Warning, "three");
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[info] one\n[error] two\n[warning] three\n");
    std::filesystem::remove(file);

    Engine::FileLogSink nowhere("/nonexistent-folder/x.log");
    EXPECT_FALSE(nowhere.IsOpen());
    nowhere.Write(Engine::LogLevel::Error, "dropped, not a crash");
}

} // namespace
} // namespace EngineTests
