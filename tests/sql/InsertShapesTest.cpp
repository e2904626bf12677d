// Rows inserted one statement each, as a sheet is loaded: every statement after the first of its
// shape skips the rewrite, and must still store its own values exactly as the first one would.

#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora::sql;

namespace {

std::string errorOf(Connection& server, const std::string& statement)
{
    try {
        server.execute(statement);
    } catch (const SqlError& error) {
        return error.message();
    }
    return "";
}

std::vector<std::string> rowsOf(Connection& server, const std::string& statement)
{
    std::vector<std::string> rows;
    for (auto result = server.query(statement); !result->atEnd(); result->next()) {
        std::string row;
        for (size_t i = 0; i < result->columns().size(); ++i)
            row += (i ? "|" : "") + (result->value(i).isNull() ? std::string("NULL") : result->value(i).toText());
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(InsertShapes, EachRowOfOneShapeIsConvertedIntoItsColumns)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    server->execute("CREATE DATABASE post");
    server->execute("CREATE TABLE post.[dbo].[t]( [c] [char](3) NULL, [n] [int] NULL, [d] [datetime] NULL, "
                    "[m] [decimal](5,2) NULL) ON [PRIMARY]");
    const std::string insert = "insert into post.dbo.t (c,n,d,m) values ";
    EXPECT_EQ(server->execute(insert + "('a', 1, '2024-03-01', 1.5)"), 1);
    EXPECT_EQ(server->execute(insert + "('b', -2, '03/02/2024', -7)"), 1);
    EXPECT_EQ(server->execute(insert + "(NULL, '', NULL, NULL)"), 1);
    EXPECT_EQ(errorOf(*server, insert + "('abcd', 4, NULL, NULL)"), "String or binary data would be truncated.");
    EXPECT_NE(errorOf(*server, insert + "('e', 'five', NULL, NULL)"), "") << "a text that is no number";
    EXPECT_NE(errorOf(*server, insert + "('f', 6, NULL, upper('x'))"), "") << "an expression takes the rewrite";
    EXPECT_EQ(rowsOf(*server, "select c, n, convert(varchar(10), d, 103), m from post.dbo.t"),
              (std::vector<std::string>{"a  |1|01/03/2024|1.5", "b  |-2|02/03/2024|-7", "NULL|0|NULL|NULL"}));

    // A changed column changes how the same statements store their values.
    server->execute("ALTER TABLE post.dbo.t ALTER COLUMN [c] [char](5) NULL");
    EXPECT_EQ(server->execute(insert + "('abcd', 4, NULL, NULL)"), 1);
    EXPECT_EQ(rowsOf(*server, "select c from post.dbo.t where n = 4"), (std::vector<std::string>{"abcd "}));
}
