/*
 * Puts a file-backed tree of keys and named string values through its rules: names match without
 * regard to case, writing creates parent keys, deleting a key takes its subkeys, and special
 * characters survive storage. The fixture gives each test that uses it its own temporary folder
 * and a registry on a path inside it. One test has two processes write the same file, and the last
 * one checks how the default path follows from the environment, which it changes and then puts
 * back.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

using namespace dravolen::registry;
using dravolen::testing::TempFolder;

namespace {

const char kClassKey[] = "CLSID\\{131B425F-D9AF-442F-A00E-FC672E3399BA}";
// Starts with a backslash, unlike kClassKey, so the tests also show that both spellings lead into
// the same tree.
const char kServerKey[] = "\\CLSID\\{131B425F-D9AF-442F-A00E-FC672E3399BA}\\InprocServer32";

class RegistryTest : public ::testing::Test {
protected:
    TempFolder tmp;
    // tmp must stay declared above reg: members are initialised in order of declaration, and this
    // path is taken from tmp.
    Registry reg{tmp.file("sub/registry")};
};

TEST_F(RegistryTest, WrittenValuesReadBackWithoutRegardToCase) {
    reg.writeString(kServerKey, "", "/opt/lib/libdravolen.so");
    reg.writeString(kServerKey, "ThreadingModel", "Apartment");
    EXPECT_TRUE(reg.keyExists(kClassKey)) << "parents are created";
    EXPECT_TRUE(reg.keyExists("clsid\\{131b425f-d9af-442f-a00e-fc672e3399ba}\\INPROCSERVER32\\"));
    EXPECT_EQ(reg.readString(kServerKey, ""), "/opt/lib/libdravolen.so");
    EXPECT_EQ(reg.readString(std::string(kServerKey).substr(1), "threadingmodel"), "Apartment");

    reg.writeString(kServerKey, "THREADINGMODEL", "Both");
    EXPECT_EQ(reg.readString(kServerKey, "ThreadingModel"), "Both") << "one value, replaced";
}

TEST_F(RegistryTest, MissingKeysAndValuesAreReported) {
    EXPECT_FALSE(reg.keyExists(kClassKey));
    EXPECT_EQ(reg.readString(kServerKey, ""), std::nullopt);
    EXPECT_EQ(reg.deleteValue(kClassKey, "Sockets"), Status::NotFound);
    EXPECT_EQ(reg.deleteKey(kClassKey), Status::NotFound);

    reg.createKey(kClassKey);
    EXPECT_TRUE(reg.keyExists(kClassKey));
    EXPECT_EQ(reg.readString(kClassKey, ""), std::nullopt) << "a new key has no default value";
    EXPECT_EQ(reg.readString(kClassKey, "Web"), std::nullopt);
}

TEST_F(RegistryTest, DeleteValueAndKeyWithSubkeysOnly) {
    reg.writeString(kClassKey, "Sockets", "1");
    reg.writeString(kClassKey, "Web", "1");
    reg.writeString(kServerKey, "", "/x.so");
    // Both neighbours begin with the full text of the deleted key but are not below it. A blank
    // and a hyphen also sort before a backslash, so in byte order they stand between the key and
    // its subkeys, where a delete by plain prefix or by range would take them too.
    reg.writeString("CLSID\\{131B425F-D9AF-442F-A00E-FC672E3399BA} other", "", "neighbour");
    reg.writeString("CLSID\\{131B425F-D9AF-442F-A00E-FC672E3399BA}-2\\Sub", "", "neighbour");

    EXPECT_EQ(reg.deleteValue(kClassKey, "SOCKETS"), Status::Ok);
    EXPECT_EQ(reg.readString(kClassKey, "Sockets"), std::nullopt);
    EXPECT_EQ(reg.readString(kClassKey, "Web"), "1");

    EXPECT_EQ(reg.deleteKey(kClassKey), Status::Ok);
    EXPECT_FALSE(reg.keyExists(kClassKey));
    EXPECT_FALSE(reg.keyExists(kServerKey));
    EXPECT_TRUE(reg.keyExists("CLSID"));
    EXPECT_EQ(reg.readString("CLSID\\{131B425F-D9AF-442F-A00E-FC672E3399BA} other", ""), "neighbour");
    EXPECT_EQ(reg.readString("CLSID\\{131B425F-D9AF-442F-A00E-FC672E3399BA}-2\\Sub", ""), "neighbour");
}

TEST_F(RegistryTest, SpecialCharactersSurviveTheFile) {
    const std::string value = "a \"quoted\" \\path\\ [x]=y\nsecond line\t\xB3";
    reg.writeString("Key \"q\"", "name \"with\" = sign", value);
    // Reads through a second Registry on the same file, so the value has to come back from the
    // stored text and not from the state of reg.
    EXPECT_EQ(Registry(reg.file()).readString("key \"Q\"", "NAME \"with\" = sign"), value);
}

TEST_F(RegistryTest, MalformedFileIsAnErrorNotSilentlyReplaced) {
    const std::string file = tmp.write("broken", "[HKEY_CLASSES_ROOT\\A]\n@=unquoted\n");
    Registry broken(file);
    EXPECT_THROW(broken.readString("A", ""), RegistryError);
    // A write has to fail as well, because saving over a file that could not be parsed would lose
    // its content; the next check compares the bytes.
    EXPECT_THROW(broken.writeString("A", "x", "y"), RegistryError);
    EXPECT_EQ(dravolen::testing::readFile(file), "[HKEY_CLASSES_ROOT\\A]\n@=unquoted\n");
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepEachOthersEntries) {
    constexpr int kWrites = 40;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // The child ends with _exit, which skips destructors and exit handlers, so its copy of the
        // fixture does not clean up the folder the parent still needs.
        if (children[c] == 0) {
            Registry own(reg.file());
            for (int i = 0; i < kWrites; ++i)
                own.writeString("P" + std::to_string(c) + "\\K" + std::to_string(i), "", std::to_string(i));
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 2 x 40 = 80 entries must be there. If one process saved a state read before the other's
    // write, some of them would be missing.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(reg.readString("P" + std::to_string(c) + "\\K" + std::to_string(i), ""), std::to_string(i));
}

TEST(RegistryDefaultPath, FromEnvironmentOrConfigFolder) {
    const char* savedRegistry = std::getenv("DRAVOLEN_REGISTRY");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, since later setenv and unsetenv calls may invalidate what getenv returned.
    // After this the pointers serve only to tell set from unset.
    const std::string keepRegistry = savedRegistry ? savedRegistry : "";
    const std::string keepXdg = savedXdg ? savedXdg : "";
    const std::string keepHome = savedHome ? savedHome : "";

    ::setenv("DRAVOLEN_REGISTRY", "/tmp/r", 1);
    EXPECT_EQ(Registry::defaultPath(), "/tmp/r");
    ::unsetenv("DRAVOLEN_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(Registry::defaultPath(), "/cfg/dravolen/registry");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Registry::defaultPath(), "/home/someone/.config/dravolen/registry");

    // The first two variables are already unset here, so they need restoring only if they existed.
    // HOME still holds the test's value and must be removed if it was unset before.
    if (savedRegistry) ::setenv("DRAVOLEN_REGISTRY", keepRegistry.c_str(), 1);
    if (savedXdg) ::setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    if (savedHome) ::setenv("HOME", keepHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
