// The text log of the objects of one thread: it lives while any object
// created on that thread lives, whichever thread releases the others.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/sprzedaz/sprzedaz_fixture.h"

using dravolen::service::KsiegowanieObiekt;
using dravolen::testing::Rejestr;

namespace {

class LogObiektow : public dravolen::testing::SprzedazTest {
  protected:
    // A call that ends at its first check with a logged text naming `znak`.
    void zapiszLinie(KsiegowanieObiekt* obiekt, const std::string& znak) {
        Rejestr r;
        r.aktualizuj = "x" + znak;
        dravolen::testing::wyslij(obiekt, r);
    }
    // The number of lines of the calls above.
    int linie() const {
        const std::string t = log(), znak = "(HurtRejestrSprzedazyDodaj_9_6_0) - ";
        int n = 0;
        for (auto at = t.find(znak); at != std::string::npos; at = t.find(znak, at + 1)) ++n;
        return n;
    }
};

// The final release of one object on another thread leaves the creating
// thread's log to the object still alive there; the releasing thread's own
// log, with its own object, is not touched either.
TEST_F(LogObiektow, ReleaseOnAnotherThreadCountsOnTheCreatingThread) {
    KsiegowanieObiekt* drugi = new KsiegowanieObiekt();
    int linieWatku = -1;
    std::thread([&] {
        KsiegowanieObiekt* wlasny = new KsiegowanieObiekt();
        drugi->Release();
        const int przed = linie();
        zapiszLinie(wlasny, "w");
        linieWatku = linie() - przed;
        wlasny->Release();
    }).join();
    EXPECT_EQ(linieWatku, 1) << "the releasing thread's object still logs";
    const int przed = linie();
    zapiszLinie(object, "o");
    EXPECT_EQ(linie() - przed, 1) << "the creating thread's object still logs";
}

// When the last object of a thread is released elsewhere, the thread's log
// goes; a later object on the thread builds a new one and logs.
TEST_F(LogObiektow, LastReleaseElsewhereEndsTheLogAndANewObjectStartsAnother) {
    std::thread([&] { object->Release(); }).join();
    object = new KsiegowanieObiekt();
    const int przed = linie();
    zapiszLinie(object, "n");
    EXPECT_EQ(linie() - przed, 1);
}

}  // namespace
