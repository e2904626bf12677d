#include "store/ConnectionString.h"
#include "sql/SqlError.h"

#include <gtest/gtest.h>

using pensora::store::connectionString;

TEST(ConnectionString, PasswordBeforeServerAndTheClosingDsnToTheCharacter)
{
    EXPECT_EQ(connectionString("  CORVANE01 ", " Secret1 "),
              "uid=sa;pwd=Secret1;server=CORVANE01;driver={SQL Server};database=master;dsn=\xE2\x80\x99\xE2\x80\x99;");
}

TEST(ConnectionString, ValuesThatCouldEndTheirFieldAreBraceQuoted)
{
    EXPECT_EQ(connectionString("HOST;database=x", "pa{ss;uid=other"),
              "uid=sa;pwd={pa{ss;uid=other};server={HOST;database=x};driver={SQL Server};"
              "database=master;dsn=\xE2\x80\x99\xE2\x80\x99;");
    // The driver ends a braced value at its first '}': such a value is refused, never sent.
    EXPECT_THROW(connectionString("HOST", "pa}ss;uid=other"), pensora::sql::SqlError);
    EXPECT_THROW(connectionString("HO}ST", "pass"), pensora::sql::SqlError);
    EXPECT_EQ(connectionString("S", "{x"), "uid=sa;pwd={{x};server=S;driver={SQL Server};database=master;dsn=\xE2\x80\x99\xE2\x80\x99;");
}
