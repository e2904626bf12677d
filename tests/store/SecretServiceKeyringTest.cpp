#include "store/SecretServiceKeyring.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Without a desktop session nothing answers: the keyring keeps nothing and finds nothing, at once.
TEST(SecretServiceKeyring, WithoutASessionBusNothingIsKeptOrFound)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    ::setenv("XDG_RUNTIME_DIR", "/nonexistent-pensora-runtime", 1);
    pensora::store::SecretServiceKeyring keyring;
    EXPECT_FALSE(keyring.keep("CORVANE01", "Secret1"));
    EXPECT_FALSE(keyring.password("CORVANE01"));
}
