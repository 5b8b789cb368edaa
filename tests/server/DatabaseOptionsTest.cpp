// Choosing the database on the command line, and what a URL changes.
#include "server/ServerProcess.h"

#include "core/CommandLine.h"
#include "core/Secrets.h"
#include "core/StoreFactory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ServerTests {
namespace {

using Brindle::Server::CommandLine;
using Brindle::Server::StoreFactory;

struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string codeKeyFile; // after parsing
    std::string uploadDir;
};

class DatabaseOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

// The key file and the upload folder default beside a SQLite file (left empty
// for the server to derive); a URL gives no folder, so they become plain names.
TEST_P(DatabaseOptionsTest, UrlDefaultsAreNotDerivedFromTheUrl) {
    const auto parsed = CommandLine::Parse(GetParam().arguments);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.config.codeKeyFile, GetParam().codeKeyFile);
    EXPECT_EQ(parsed.config.uploadDir, GetParam().uploadDir);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, DatabaseOptionsTest,
    ::testing::Values(OptionsCase{"SqliteFile", {"--db", "data/server.db"}, "", ""},
                      OptionsCase{"PostgresqlUrl",
                                  {"--db", "postgresql://brindle:pw@db.example/brindle"},
                                  "brindle-server.code-key",
                                  "uploads"},
                      OptionsCase{"PostgresUrl",
                                  {"--db", "postgres://db/brindle"},
                                  "brindle-server.code-key",
                                  "uploads"},
                      OptionsCase{"UrlWithFolders",
                                  {"--db", "postgresql://db/brindle", "--code-key", "/shared/key",
                                   "--upload-dir", "/shared/uploads"},
                                  "/shared/key",
                                  "/shared/uploads"}),
    [](const ::testing::TestParamInfo<OptionsCase>& c) { return std::string(c.param.name); });

TEST(DatabaseOptionsTest, ConnectionCountIsBounded) {
    EXPECT_EQ(CommandLine::Parse({"--db-connections", "16"}).config.databaseConnections, 16);
    for (const char* bad : {"0", "-1", "257", "many"}) {
        EXPECT_FALSE(CommandLine::Parse({"--db-connections", bad}).error.empty()) << bad;
    }
}

TEST(DatabaseOptionsTest, UrlsAreDescribedWithoutTheirPassword) {
    EXPECT_EQ(
        StoreFactory::Describe("postgresql://brindle:s3cr%40t@10.0.0.5:6543/shop?sslmode=require"),
        "postgresql://brindle@10.0.0.5:6543/shop");
    EXPECT_EQ(StoreFactory::Describe("postgres://db.example/shop"), "postgresql://db.example/shop");
    EXPECT_EQ(StoreFactory::Describe("data/server.db"), "data/server.db");
    EXPECT_FALSE(StoreFactory::IsPostgresUrl("postgresql.db"));
}

// An unreachable database ends the start with a line naming it, not its password.
TEST(DatabaseOptionsTest, UnreachableDatabaseEndsTheStartWithoutShowingItsPassword) {
    ASSERT_TRUE(Brindle::Server::Secrets::Initialise());
    const auto dir = std::filesystem::temp_directory_path() /
                     ("brindle-db-options-" + Brindle::Server::Secrets::RandomHex(6));
    std::filesystem::create_directories(dir);
    {
        // Port 1 on loopback refuses at once.
        ServerProcess server({"--db", "postgresql://brindle:Top-Secret-77@127.0.0.1:1/brindle",
                              "--listen", "127.0.0.1:0", "--code-key", (dir / "code-key").string(),
                              "--upload-dir", (dir / "uploads").string()},
                             dir / "server.log");
        ASSERT_TRUE(server.Started());
        EXPECT_FALSE(server.WaitForFile(dir / "never", 20)) << "the server ended";
        EXPECT_EQ(server.Stop(), 1);
        const std::string log = server.Log();
        EXPECT_EQ(log.find("Top-Secret-77"), std::string::npos) << log;
        EXPECT_NE(log.find("postgresql://brindle@127.0.0.1:1/brindle"), std::string::npos) << log;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace ServerTests
