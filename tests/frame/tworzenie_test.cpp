// Creating an object of a registered class through the registry, the
// library and its class object, as the command line and the service's own
// sibling creation do it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/inproc_server.h"
#include "service/interface/ksiegowanie_interfejs.h"
#include "service/interface/tozsamosc.h"
#include "service/rejestracja.h"
#include "tests/support/temp_folder.h"

using namespace dravolen;

namespace {

// A class identifier that nothing serves.
constexpr com::CLSID kObcaKlasa{0x0D7E5C11, 0x2B6A, 0x4F0E, {0x8C, 0x3B, 0x51, 0x9A, 0x60, 0x2E, 0x7D, 0x14}};

class Creation : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("DRAVOLEN_REGISTRY", dir.file("registry").c_str(), 1); }
    void TearDown() override { ::unsetenv("DRAVOLEN_REGISTRY"); }

    // The HRESULT and message of a failed creation.
    std::pair<com::HRESULT, std::string> failure(const com::CLSID& clsid) {
        try {
            com::createRegistered<service::IKsiegowanie>(reg, clsid);
        } catch (const com::ComError& e) {
            return {e.code(), e.what()};
        }
        return {com::S_OK, ""};
    }

    dravolen::testing::TempFolder dir;
    registry::Registry reg{dir.file("registry")};
};

TEST_F(Creation, RegisteredClassGivesItsInterfaceAndNamesItsLibrary) {
    service::ZarejestrujKlase(reg, DRAVOLEN_LIBRARY_FILE);
    com::CLSID clsid{};
    ASSERT_TRUE(com::clsidFromProgId(reg, "Dravolen.Ksiegowanie", clsid));
    EXPECT_EQ(clsid, service::CLSID_Ksiegowanie);
    EXPECT_EQ(com::inprocServerPath(reg, clsid), DRAVOLEN_LIBRARY_FILE);

    com::InprocServer server;
    auto object = com::createRegistered<service::IKsiegowanie>(reg, clsid, &server);
    ASSERT_TRUE(object);
    EXPECT_EQ(server.path(), DRAVOLEN_LIBRARY_FILE);
    // The object answers for its other interfaces too.
    com::ComPtr<com::IDispatch> dispatch;
    EXPECT_EQ(object->QueryInterface(com::IDispatch::iid, dispatch.out()), com::S_OK);
    EXPECT_TRUE(dispatch);
}

TEST_F(Creation, FailuresCarryTheirCodeAndTheSystemsText) {
    // Nothing registered.
    EXPECT_EQ(failure(service::CLSID_Ksiegowanie),
              std::make_pair(com::REGDB_E_CLASSNOTREG, std::string("Class not registered")));
    com::CLSID clsid{};
    EXPECT_FALSE(com::clsidFromProgId(reg, "Dravolen.Ksiegowanie", clsid));
    EXPECT_EQ(com::inprocServerPath(reg, service::CLSID_Ksiegowanie), "");

    // A registered file that is missing.
    reg.writeString("CLSID\\" + com::formatGuid(kObcaKlasa) + "\\InprocServer32", "", dir.file("brak.so"));
    auto [kod, tekst] = failure(kObcaKlasa);
    EXPECT_EQ(kod, com::CO_E_DLLNOTFOUND);
    EXPECT_EQ(tekst.rfind("The specified module could not be found: ", 0), 0u) << tekst;

    // A file that is no library.
    dir.write("zwykly.so", "not a library");
    reg.writeString("CLSID\\" + com::formatGuid(kObcaKlasa) + "\\InprocServer32", "", dir.file("zwykly.so"));
    EXPECT_EQ(failure(kObcaKlasa).first, com::CO_E_DLLNOTFOUND);

    // A library that does not serve the class.
    reg.writeString("CLSID\\" + com::formatGuid(kObcaKlasa) + "\\InprocServer32", "", DRAVOLEN_LIBRARY_FILE);
    EXPECT_EQ(failure(kObcaKlasa), std::make_pair(com::CLASS_E_CLASSNOTAVAILABLE,
                                                  std::string("ClassFactory cannot supply requested class")));
}

TEST_F(Creation, ClassWithoutTheInterfaceIsRefusedAndNothingIsHandedOut) {
    service::ZarejestrujKlase(reg, DRAVOLEN_LIBRARY_FILE);
    try {
        com::createRegistered<com::IClassFactory>(reg, service::CLSID_Ksiegowanie);
        FAIL() << "created";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.code(), com::E_NOINTERFACE);
        EXPECT_STREQ(e.what(), "No such interface supported");
    }
    com::InprocServer server = com::InprocServer::forClass(reg, service::CLSID_Ksiegowanie);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(server.createInstance(service::CLSID_Ksiegowanie, com::IClassFactory::iid, &object), com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The refused instance is gone again: the library may be unloaded.
    auto canUnload = reinterpret_cast<com::HRESULT (*)()>(server.symbol("DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), com::S_OK);
}

TEST(ResultMessage, UnknownCodesShowTheirNumber) {
    EXPECT_EQ(com::resultMessage(com::hresultOf(0x8004D00A)), "OLE error 8004D00A");
    EXPECT_EQ(com::resultMessage(com::E_FAIL), "Unspecified error");
}

}  // namespace
