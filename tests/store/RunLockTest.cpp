#include "store/RunLock.h"

#include "support/RecordingOperator.h"
#include "support/TempDir.h"
#include "sql/AppLockStatements.h"
#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace pensora;
using store::RunLock;

namespace {

std::string thisHost()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

struct RunLockTest : ::testing::Test {
    std::unique_ptr<sql::EmbeddedServer> connect() { return sql::EmbeddedServer::open(folder.file("server.db")); }

    std::string refusal(sql::Connection& server, std::string_view run)
    {
        try {
            RunLock lock(server, run);
        } catch (const RunLock::Busy& busy) {
            return busy.what();
        }
        return "";
    }

    test::TempDir folder;
};

}  // namespace

TEST_F(RunLockTest, ASecondRunIsToldAtOnceWhoHoldsTheLockAndMayStartAfterIt)
{
    auto first = connect();
    auto second = connect();
    {
        RunLock held(*first, "the office-code import");
        EXPECT_EQ(refusal(*second, "Save"), "Another workstation is running the office-code import (workstation " +
                                                thisHost() + "); try again when it has finished.");
        test::RecordingOperator person;
        EXPECT_FALSE(RunLock::take(*second, "Save", person));
        ASSERT_EQ(person.messages.size(), 1u);
        EXPECT_EQ(person.messages[0].title, "Info Done");
    }
    EXPECT_EQ(refusal(*second, "Save"), "");
    // The lock was released at the end of the refusal's scope, so the first may take it again.
    EXPECT_EQ(refusal(*first, "the office-code import"), "");
}

TEST_F(RunLockTest, TheLockGoesWithTheConnectionAndWithACrashedProcess)
{
    auto other = connect();
    {
        auto holder = connect();
        holder->query(sql::AppLockStatements::acquire(RunLock::Resource));
        EXPECT_NE(refusal(*other, "Save"), "");
    }
    EXPECT_EQ(refusal(*other, "Save"), "");

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto holder = connect();
        RunLock lock(*holder, "the generation run");
        (void)!write(ready[1], "x", 1);
        pause();  // killed below, never releasing the lock
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_NE(refusal(*other, "Save").find("the generation run"), std::string::npos);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(refusal(*other, "Save"), "");
    close(ready[0]);
    close(ready[1]);
}

TEST_F(RunLockTest, TheServerTakesSessionLocksAsSqlServerDoes)
{
    using namespace sql::AppLockStatements;
    auto server = connect();
    auto other = connect();
    auto status = [](sql::Connection& connection) {
        return connection.query(acquire("job"))->value(size_t{0}).toInteger();
    };
    EXPECT_EQ(status(*server), Granted);
    EXPECT_EQ(status(*server), Granted);  // a session may take its own lock again
    EXPECT_EQ(status(*other), TimedOut);
    server->execute(release("job"));
    EXPECT_EQ(status(*other), TimedOut);  // taken twice, held until released twice
    server->execute(release("job"));
    EXPECT_EQ(status(*other), Granted);
    EXPECT_TRUE(server->query(holders("other job"))->empty());

    const std::pair<std::string, std::string> refused[] = {
        {release("job"), "Cannot release the application lock (Database Principal: 'public', Resource: 'job') "
                         "because it is not currently held."},
        {"EXEC sp_getapplock @Resource = 'job', @LockMode = 'Exclusive', @LockTimeout = 0",
         "The embedded server keeps only application locks owned by the session (@LockOwner = 'Session')."},
        {"EXEC sp_getapplock @Resource = 'job', @LockMode = 'Exclusive', @LockOwner = 'Session'",
         "The embedded server waits for an application lock at most 600000 ms: give @LockTimeout."},
        {"EXEC sp_getapplock @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0",
         "Procedure or function 'sp_getapplock' expects parameter '@Resource', which was not supplied."},
        {"EXEC sp_releaseapplock @Resource = 'job', @LockOwner = 'Session', @Mode = 1",
         "@Mode is not a parameter for procedure sp_releaseapplock."},
        {"EXEC @r = sp_releaseapplock @Resource = 'job', @LockOwner = 'Session'",
         "Must declare the scalar variable \"@r\"."},
        {"DECLARE @r int; EXEC @r = sp_getapplock @Resource = 'job' @LockOwner = 'Session'; SELECT @r",
         "Incorrect syntax near '@LockOwner'."},
        {"SET CONTEXT_INFO 'x'", "Incorrect syntax near 'x'."},
    };
    for (const auto& [statement, message] : refused) {
        try {
            server->query(statement);
            ADD_FAILURE() << statement;
        } catch (const sql::SqlError& error) {
            EXPECT_EQ(error.message(), message) << statement;
            EXPECT_EQ(error.statement(), statement);
        }
    }
}
