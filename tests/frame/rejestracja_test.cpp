/*
 * Checks the registration of the class against a registry kept in a temporary file.
 * ZarejestrujKlase writes the class, ProgID and type library entries, ZwrocSciezkeSerweraCOM reads
 * the server path back, and WyrejestrujKlase removes the keys. Each test gets a fixture with its
 * own file, so none sees another's entries. In the fixture dir has to stand before reg, whose
 * initializer asks it for the path.
 */
#include <gtest/gtest.h>

#include "service/interface/tozsamosc.h"
#include "service/rejestracja.h"
#include "tests/support/temp_folder.h"

using namespace dravolen;
using namespace dravolen::service;

namespace {

class Registration : public ::testing::Test {
protected:
    dravolen::testing::TempFolder dir;
    registry::Registry reg{dir.file("registry")};
    const std::string klasa = "CLSID\\" + com::formatGuid(CLSID_Ksiegowanie);
};

TEST_F(Registration, WritesTheClassProgIdAndServerValues) {
    ZarejestrujKlase(reg, "/opt/x/libdravolen.so");
    EXPECT_EQ(reg.readString(klasa, ""), "Ksiegowanie Object");
    EXPECT_EQ(reg.readString(klasa + "\\InprocServer32", ""), "/opt/x/libdravolen.so");
    EXPECT_EQ(reg.readString(klasa + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(reg.readString("Dravolen.Ksiegowanie\\CLSID", ""), "{131B425F-D9AF-442F-A00E-FC672E3399BA}");
    EXPECT_EQ(reg.readString(klasa + "\\ProgID", ""), "Dravolen.Ksiegowanie");
    EXPECT_EQ(reg.readString(klasa, "Sockets"), "1");
    EXPECT_EQ(reg.readString(klasa, "Web"), "1");
    EXPECT_EQ(reg.readString("TypeLib\\{421DC453-0587-4006-ABCD-3DA809DA8CDD}\\1.0", ""), "Dravolen Library");
    EXPECT_EQ(ZwrocSciezkeSerweraCOM(reg, CLSID_Ksiegowanie), "/opt/x/libdravolen.so");
}

TEST_F(Registration, RegisteringTwiceLeavesTheSameEntries) {
    ZarejestrujKlase(reg, "/opt/x/libdravolen.so");
    auto first = dravolen::testing::readFile(reg.file());
    ZarejestrujKlase(reg, "/opt/x/libdravolen.so");
    // The whole file is compared, so a duplicated or reordered entry would show as well.
    EXPECT_EQ(dravolen::testing::readFile(reg.file()), first);
}

TEST_F(Registration, UnregisteringRemovesEverythingAndToleratesMissingValues) {
    ZarejestrujKlase(reg, "/opt/x/libdravolen.so");
    // Two values are taken away beforehand, so that unregistering meets entries that are already
    // gone.
    reg.deleteValue(klasa, "Sockets");
    reg.deleteValue(klasa, "Web");
    EXPECT_NO_THROW(WyrejestrujKlase(reg));
    EXPECT_FALSE(reg.keyExists(klasa));
    EXPECT_FALSE(reg.keyExists("Dravolen.Ksiegowanie"));
    EXPECT_FALSE(reg.keyExists("TypeLib\\{421DC453-0587-4006-ABCD-3DA809DA8CDD}"));
    EXPECT_NO_THROW(WyrejestrujKlase(reg));  // nothing left to remove
}

TEST_F(Registration, MissingClassGivesAnEmptyPath) {
    EXPECT_EQ(ZwrocSciezkeSerweraCOM(reg, CLSID_Ksiegowanie), "");
    // Filled beforehand to show that a failed read empties the output and does not leave the old
    // text.
    std::string value = "kept?";
    EXPECT_FALSE(CzytajRejestr(reg, "CLSID\\{00000000-0000-0000-0000-000000000001}", "", value));
    EXPECT_EQ(value, "");
}

}  // namespace
