// The method frame and the object's life, in process.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/text/codepage.h"
#include "server/obiekt_ksiegowania.h"
#include "service/ksiegowanie.h"
#include "tests/support/temp_folder.h"

using namespace dravolen;
using namespace dravolen::service;

namespace {

class Frame : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("DRAVOLEN_REGISTRY", dir.file("registry").c_str(), 1); }
    void TearDown() override { ::unsetenv("DRAVOLEN_REGISTRY"); }

    // The description of HurtZaloguj (0x16A), borrowed so that the tests can run bodies of their
    // own in the frame.
    const com::MethodDescription& zaloguj() { return com::methodOf(IKsiegowanie::description(), 0x16A); }

    dravolen::testing::TempFolder dir;
    com::ApartmentBound apartament;
};

TEST_F(Frame, EscapingExceptionFailsTheCallWithTheErrorObject) {
    KsiegowanieObiekt* obiekt = new KsiegowanieObiekt();
    com::LONG wynik = 5;
    com::BSTR stale = com::allocBstr(u"stale");  // the caller's value is not the callee's to free
    com::BSTR pblad = stale;
    // The frame gets the addresses of the [out] texts, here one, and sets each to null before it
    // can hand anything back.
    com::BSTR* teksty[] = {&pblad};
    // The bytes B3 and EA are ł and ę in code page 1250; the description below has to hold them as
    // UTF-16.
    HRESULT hr = WykonajWRamce(apartament, com::FrameCall{zaloguj(), {teksty, 1}, &wynik}, obiekt->modul(),
                               [](TKsiegowanie&) { throw std::runtime_error("Zepsu\xB3o si\xEA"); });
    EXPECT_EQ(hr, com::E_UNEXPECTED);
    EXPECT_EQ(pblad, nullptr);
    // Reading and then freeing the old text is valid only because the frame dropped the pointer
    // without freeing it.
    EXPECT_EQ(com::bstrView(stale), u"stale");
    com::SysFreeString(stale);
    com::ErrorDetails err;
    ASSERT_TRUE(com::takeErrorInfo(err));
    EXPECT_EQ(err.description, u"Zepsuło się");
    EXPECT_EQ(err.source, u"Dravolen.Ksiegowanie");
    EXPECT_TRUE(err.iid == IID_IKsiegowanie);
    EXPECT_EQ(err.helpContext, 0u);
    obiekt->Release();
}

TEST_F(Frame, ResultCodesOfTheFrame) {
    KsiegowanieObiekt* obiekt = new KsiegowanieObiekt();
    // A failure told in wynik is an ordinary answer, so the HRESULT stays S_OK. The positive code
    // 1 would read as success to a caller testing the sign, hence E_UNEXPECTED in its place. The
    // literal with EA is split in two because the hex escape would otherwise take the following c
    // as one more digit.
    struct Case {
        const char* what;
        std::function<void(TKsiegowanie&, com::LONG*)> body;
        HRESULT expected;
    } cases[] = {
        {"failure in wynik still succeeds", [](TKsiegowanie&, com::LONG* w) { *w = -1; }, com::S_OK},
        {"negative OLE code is kept",
         [](TKsiegowanie&, com::LONG*) { throw BladOle(com::E_OUTOFMEMORY, "brak pami\xEA" "ci"); }, com::E_OUTOFMEMORY},
        {"positive OLE code becomes E_UNEXPECTED",
         [](TKsiegowanie&, com::LONG*) { throw BladOle(1, "x"); }, com::E_UNEXPECTED},
        {"non-standard exception", [](TKsiegowanie&, com::LONG*) { throw 42; }, com::E_UNEXPECTED},
    };
    for (const auto& c : cases) {
        com::LONG wynik = 0;
        HRESULT hr = WykonajWRamce(apartament, com::FrameCall{zaloguj(), {}, &wynik}, obiekt->modul(),
                                   [&](TKsiegowanie& m) { c.body(m, &wynik); });
        EXPECT_EQ(hr, c.expected) << c.what;
        // Takes the error object a case may have left on the thread, so that the next case starts
        // without it.
        com::ErrorDetails ignored;
        com::takeErrorInfo(ignored);
    }
    obiekt->Release();
}

TEST_F(Frame, ObjectAnswersOnlyOnItsOwnThread) {
    KsiegowanieObiekt* obiekt = new KsiegowanieObiekt();
    // One text serves as all three [in] arguments: the callee does not take ownership, and it is
    // freed once at the end.
    com::BSTR s = com::allocBstr(u"s");
    com::BSTR pblad = nullptr;
    com::LONG wynik = -7;
    HRESULT hr = com::S_OK;
    // join() comes before the checks, so hr and wynik are read after the other thread has finished
    // with them.
    std::thread([&] { hr = obiekt->HurtZaloguj(s, s, s, &pblad, &wynik); }).join();
    EXPECT_EQ(hr, com::RPC_E_WRONG_THREAD);
    // The refusal comes before any output is written: wynik keeps its -7.
    EXPECT_EQ(wynik, -7);
    // The same arguments succeed on the creating thread, so the thread alone caused the refusal.
    EXPECT_EQ(obiekt->HurtZaloguj(s, s, s, &pblad, &wynik), com::S_OK);
    EXPECT_EQ(wynik, 0);
    com::SysFreeString(s);
    obiekt->Release();
}

TEST_F(Frame, HurtZalogujStoresTheValuesAndOpensNoConnection) {
    KsiegowanieObiekt* obiekt = new KsiegowanieObiekt();
    TKsiegowanie& m = obiekt->modul();
    EXPECT_FALSE(m.ParametryUstawione);
    com::BSTR serwer = com::allocBstr(u"serwer;1"), baza = com::allocBstr(u"Baza"),
              uzytkownik = com::allocBstr(u"Łukasz 日");
    com::BSTR pblad = nullptr;
    com::LONG wynik = -1;
    // A NULL text is the empty text.
    EXPECT_EQ(obiekt->HurtZaloguj(serwer, baza, nullptr, &pblad, &wynik), com::S_OK);
    EXPECT_EQ(m.Uzytkownik, "");
    // A second login replaces the stored values: the user goes from empty to the given name.
    EXPECT_EQ(obiekt->HurtZaloguj(serwer, baza, uzytkownik, &pblad, &wynik), com::S_OK);
    EXPECT_EQ(wynik, 0);
    EXPECT_EQ(pblad, nullptr);
    EXPECT_TRUE(m.ParametryUstawione);
    EXPECT_EQ(m.Serwer, "serwer;1");
    // Ł has a place in code page 1250 and 日 has none, so the latter is stored as a question mark.
    EXPECT_EQ(m.Uzytkownik, text::utf16ToCp1250(u"Łukasz ?"));
    EXPECT_FALSE(m.conn.connected());
    for (auto b : {serwer, baza, uzytkownik}) com::SysFreeString(b);
    obiekt->Release();
}

}  // namespace

namespace {

// The description follows the table, and the interface declares its methods
// in the same order: slot N of the vtable is the N-th method, the seven
// operations of IAppServer first (slots 7 to 13, DISPIDs 20000000 on).
TEST(InterfaceDescription, SlotsFollowTheTableFrom7To83) {
    // The first 7 slots belong to IUnknown (3) and IDispatch (4), so 77 methods fill slots 7 to
    // 83. HurtZaloguj at index 68 is therefore slot 75, the number a raw client calls; a method
    // inserted before it would break such clients.
    const auto& methods = dravolen::service::IKsiegowanie::description().methods();
    ASSERT_EQ(methods.size(), 77u);
    for (std::size_t i = 0; i < methods.size(); ++i) EXPECT_EQ(methods[i].slot, static_cast<int>(7 + i)) << methods[i].name;
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(methods[i].dispid, static_cast<int>(20000000 + i)) << methods[i].name;
    EXPECT_STREQ(methods[0].name, "AS_ApplyUpdates");
    EXPECT_STREQ(methods[6].name, "AS_Execute");
    EXPECT_STREQ(methods[68].name, "HurtZaloguj");
    EXPECT_EQ(methods[68].dispid, 0x16A);
}

}  // namespace
