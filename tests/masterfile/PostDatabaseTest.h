#pragma once

#include "sql/EmbeddedServer.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace pensora::test {

// A test on its own embedded server holding the database post with one working table, made by
// the statement given.
class PostDatabaseTest : public ::testing::Test {
protected:
    explicit PostDatabaseTest(std::string createTable) : createTable_(std::move(createTable)) {}

    void SetUp() override
    {
        server = sql::EmbeddedServer::open(dir.file("server.db"));
        server->execute("CREATE DATABASE post");
        server->execute(createTable_);
    }

    TempDir dir;
    std::unique_ptr<sql::EmbeddedServer> server;
    RecordingOperator person;

private:
    std::string createTable_;
};

}  // namespace pensora::test
