#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "accountingdb/password.h"

namespace dravolen::accountingdb {
namespace {

TEST(PasswordHashTest, MatchesPublishedVectors) {
    Digest abc = sha256("abc");
    EXPECT_EQ(toHex(abc.data(), abc.size()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Digest longer = sha256(std::string(1000, 'a'));
    EXPECT_EQ(toHex(longer.data(), longer.size()), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    // PBKDF2-HMAC-SHA256's published vectors, two blocks of output each.
    auto one = pbkdf2Sha256("passwd", "salt", 1, 64);
    EXPECT_EQ(toHex(one.data(), one.size()),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    auto many = pbkdf2Sha256("Password", "NaCl", 80000, 64);
    EXPECT_EQ(toHex(many.data(), many.size()),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

// HMAC-SHA-256's published vectors (a key shorter than a block and one
// longer, hashed first) and OpenSSL's HMAC for keys around a block's length.
TEST(PasswordHashTest, HmacMatchesPublishedVectorsAndOpenSsl) {
    Digest hiThere = hmacSha256(std::string(20, '\x0b'), "Hi There");
    EXPECT_EQ(toHex(hiThere.data(), hiThere.size()), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    Digest jefe = hmacSha256("Jefe", "what do ya want for nothing?");
    EXPECT_EQ(toHex(jefe.data(), jefe.size()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    Digest large = hmacSha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First");
    EXPECT_EQ(toHex(large.data(), large.size()), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    for (size_t keyLength : {0, 1, 63, 64, 65, 200}) {
        SCOPED_TRACE("key of " + std::to_string(keyLength) + " bytes");
        const std::string key(keyLength, 'k'), message(100, 'm');
        Digest expected;
        unsigned int length = 0;
        ASSERT_NE(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), expected.data(), &length),
                  nullptr);
        EXPECT_EQ(hmacSha256(key, message), expected);
    }
}

// The derivation keeps HMAC's keyed states between iterations; its output
// is OpenSSL's PKCS5_PBKDF2_HMAC's for keys shorter than, as long as and
// longer than a block (hashed first), salts across a block's end, output
// lengths that end inside a block, and iteration counts up to the stored one.
TEST(PasswordHashTest, DerivationEqualsOpenSslsPbkdf2) {
    struct Case {
        std::string password, salt;
        int iterations;
        size_t length;
    };
    const std::string block(64, 'k'), salt16("\x5f\x0e\x3a\x9c\x1b\x7d\x24\xe8\xa6\xc3\xf1\x9b\x0d\x4e\x7a\x21", 16);
    const std::vector<Case> cases = {
        {"", "", 1, 32},
        {"", salt16, 3, 32},
        {"sekret", "", 2, 32},
        {"Has\xc5\x82o-techniczne z ogonkami", salt16, kPasswordIterations, 32},
        {block.substr(0, 63), salt16, 1000, 32},
        {block, salt16, 1000, 32},
        {block + "x", salt16, 1000, 32},
        {std::string(200, '\xff'), std::string(119, 's'), 17, 32},
        {"passwd", std::string(55, 's'), 2, 20},
        {"passwd", std::string(56, 's'), 2, 33},
        {"passwd", std::string("s\0lt", 4), 5, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("password of " + std::to_string(c.password.size()) + " bytes, salt of " +
                     std::to_string(c.salt.size()) + ", " + std::to_string(c.iterations) + " iterations, " +
                     std::to_string(c.length) + " bytes out");
        std::vector<std::uint8_t> expected(c.length);
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), static_cast<int>(c.password.size()),
                                    reinterpret_cast<const unsigned char*>(c.salt.data()),
                                    static_cast<int>(c.salt.size()), c.iterations, EVP_sha256(),
                                    static_cast<int>(c.length), expected.data()),
                  1);
        EXPECT_EQ(pbkdf2Sha256(c.password, c.salt, c.iterations, c.length), expected);
    }
    EXPECT_THROW(pbkdf2Sha256("sekret", "salt", 0, 32), std::runtime_error);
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
