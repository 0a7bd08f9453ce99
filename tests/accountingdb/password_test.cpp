#include <gtest/gtest.h>

#include "accountingdb/password.h"

namespace dravolen::accountingdb {
namespace {

TEST(PasswordHashTest, MatchesPublishedVectors) {
    Digest abc = sha256("abc");
    EXPECT_EQ(toHex(abc.data(), abc.size()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Digest longer = sha256(std::string(1000, 'a'));
    EXPECT_EQ(toHex(longer.data(), longer.size()), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    auto one = pbkdf2Sha256("passwd", "salt", 1, 32);
    EXPECT_EQ(toHex(one.data(), one.size()), "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    auto many = pbkdf2Sha256("Password", "NaCl", 80000, 32);
    EXPECT_EQ(toHex(many.data(), many.size()), "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
}

// A login row as databases made before the derivation moved to OpenSSL
// store it: the same salt, key and iteration count still log in.
TEST(PasswordHashTest, LoginStoredByEarlierBuildsStillVerifies) {
    StoredPassword earlier{"5f0e3a9c1b7d24e8a6c3f19b0d4e7a21",
                           "dd30bfd1878bec5b55e8bbbdd745a08f6509b390b1c293bf4853e22b12457e06", 60000};
    EXPECT_EQ(earlier.iterations, kPasswordIterations);
    EXPECT_TRUE(verifyPassword("Has\xc5\x82o-techniczne z ogonkami", earlier));
    EXPECT_FALSE(verifyPassword("Haslo-techniczne z ogonkami", earlier));
    StoredPassword fewer = earlier;
    fewer.iterations = 59999;
    EXPECT_FALSE(verifyPassword("Has\xc5\x82o-techniczne z ogonkami", fewer));
}

TEST(PasswordHashTest, StoredFormVerifiesOnlyTheSamePassword) {
    StoredPassword a = hashPassword("sekret");
    StoredPassword b = hashPassword("sekret");
    EXPECT_NE(a.saltHex, b.saltHex);
    EXPECT_NE(a.hashHex, b.hashHex);
    EXPECT_EQ(a.hashHex.find("sekret"), std::string::npos);
    EXPECT_TRUE(verifyPassword("sekret", a));
    EXPECT_TRUE(verifyPassword("sekret", a));  // again, from the process's memory of it
    EXPECT_FALSE(verifyPassword("Sekret", a));
    EXPECT_FALSE(verifyPassword("", a));
}

}  // namespace
}  // namespace dravolen::accountingdb
