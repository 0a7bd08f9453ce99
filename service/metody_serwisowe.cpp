/*
 * Stores the caller's connection values, reports the version of the registered library and the
 * settings in force, and compares protocol numbers. Methods that need the database log in first
 * and hold a ZamknijNaKoncu, so the connection is closed on every return. Apart from HurtZaloguj,
 * they set wynik to WynikBlad at the start and change it only once the answer is complete;
 * failures they catch go through BladMetody into the [out] text and the log.
 */
#include "service/metody_serwisowe.h"

#include "platform/com/bstr.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "service/interface/tozsamosc.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/metoda_serwisowa.h"
#include "service/protokol.h"
#include "service/rejestracja.h"
#include "service/sprawdzenia.h"
#include "service/wersja_pliku.h"
#include "service/wyniki.h"

namespace dravolen::service::metody {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }
com::BSTR tekstCOM(const std::string& cp1250) { return com::allocBstr(text::cp1250ToUtf16(cp1250)); }

// The login of the protocol methods; false, with the failure in the error
// text, when it fails.
bool zaloguj(TKsiegowanie& m, const std::string& login, BladMetody& blad) {
    try {
        m.ZalogujUzytkownika(login);
        return true;
    } catch (const std::exception& e) {
        // The calling methods hold a ZamknijNaKoncu as well, so after a failed login
        // ZamknijPolaczenie runs twice: here and when the method returns.
        m.ZamknijPolaczenie();
        blad.ustaw(cp("Wystąpił błąd podczas logowania -> ") + e.what());
        return false;
    }
}

}  // namespace

// Nothing connects here: WynikWykonano means that the values were stored, not that a login with
// them works. pblad is left untouched.
void HurtZaloguj(TKsiegowanie& m, BSTR pSerwer, BSTR pBaza, BSTR pUzytkownik, BSTR* /*pblad*/, LONG* wynik) {
    m.ParametryUstawione = true;
    m.Serwer = text::utf16ToCp1250(com::bstrView(pSerwer));
    m.Baza = text::utf16ToCp1250(com::bstrView(pBaza));
    m.Uzytkownik = text::utf16ToCp1250(com::bstrView(pUzytkownik));
    // The log belongs to the thread, so this also stops file writing for the other service objects
    // that share it.
    if (!flagaWlaczona(m.ZapisacBladDoPliku)) WylaczZapisLoguDoPliku();
    *wynik = WynikWykonano;
}

void HurtZwrocWersje(TKsiegowanie& /*m*/, BSTR* wersja, BSTR* blad, LONG* wynik) {
    BladMetody bladMetody(blad, "HurtZwrocWersje");
    *wynik = WynikBlad;
    try {
        std::string sciezka;
        {
            registry::Registry rejestr(registry::Registry::defaultPath());
            sciezka = ZwrocSciezkeSerweraCOM(rejestr, CLSID_Ksiegowanie);
        }
        std::string tekst;
        // The throw lands in the catch below, which adds its own prefix, so the text reads
        // "Wystąpił błąd podczas odczytywania wersji com-a -> Nie znaleziono pliku..." and ends
        // with the path.
        if (!ZwrocWersjePliku(sciezka, tekst))
            throw std::runtime_error(
                cp("Nie znaleziono pliku lub niemożliwe jest odczytanie informacji o wersji pliku ") + sciezka);
        *wersja = tekstCOM(tekst);
        *wynik = WynikWykonano;
    } catch (const std::exception& e) {
        bladMetody.ustaw(cp("Wystąpił błąd podczas odczytywania wersji com-a -> ") + e.what());
    }
}

void HurtZwrocParametry(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG* pWersjaProtokolu, BSTR* pSerwer,
                        BSTR* pBaza, BSTR* pSciezka, LONG* wynik) {
    BladMetody blad(pblad, "HurtZwrocParametry");
    *wynik = WynikBlad;
    ZamknijNaKoncu zamknij(m);
    const std::string login = text::utf16ToCp1250(com::bstrView(plogin));
    try {
        m.ZalogujUzytkownika(login);
    } catch (const std::exception&) {
        // Whatever the cause, the caller learns only that the login failed.
        m.ZamknijPolaczenie();
        blad.ustaw("Niepoprawny login");
        return;
    }
    std::u16string bladWersji;
    // The answer is not examined, so a version difference does not keep the settings from being
    // returned.
    SprawdzWersjeVAMFK(m, login, bladWersji);
    // wynik changes last, so an exception while a string is made leaves it at WynikBlad.
    try {
        *pBaza = tekstCOM(m.Baza);
        *pSerwer = tekstCOM(m.Serwer);
        *pSciezka = tekstCOM(m.SciezkaCOM);
        *pWersjaProtokolu = WersjaProtokoluCOM;
        *wynik = WynikWykonano;
    } catch (const std::exception& e) {
        blad.ustaw(cp("Wystąpił błąd podczas sprawdznia parametrów (login : ") + login + ") -> " + e.what());
    }
}

void HurtSprawdzProtokol(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pWersjaProtokolu, LONG* wynik) {
    BladMetody blad(pblad, "HurtSprawdzProtokol");
    *wynik = WynikBlad;
    // Declared before the login so that the early return after a failed one closes the connection
    // too.
    ZamknijNaKoncu zamknij(m);
    if (!zaloguj(m, text::utf16ToCp1250(com::bstrView(plogin)), blad)) return;
    try {
        const ProtokolBazy baza = OdczytajProtokolBazy(m);
        // A verdict other than Zgodny is an ordinary answer, not an exception, so its text goes
        // out without the reading-error prefix.
        const WerdyktProtokolu werdykt = OcenProtokol(baza, pWersjaProtokolu);
        if (werdykt == WerdyktProtokolu::Zgodny)
            *wynik = WynikWykonano;
        else
            blad.ustaw(KomunikatProtokolu(werdykt, baza, pWersjaProtokolu));
    } catch (const std::exception& e) {
        blad.ustaw(cp("Wystąpił błąd podczas odczytywania protokołu -> ") + e.what());
    }
}

void ZwrocProtokolBazyiFK(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG* pProtokol, LONG* wynik) {
    BladMetody blad(pblad, "ZwrocProtokolBazyiFK");
    *wynik = WynikBlad;
    ZamknijNaKoncu zamknij(m);
    if (!zaloguj(m, text::utf16ToCp1250(com::bstrView(plogin)), blad)) return;
    try {
        const ProtokolBazy baza = OdczytajProtokolBazy(m);
        // Both values must be present although only wersja is returned; when either is absent,
        // pProtokol is not written.
        if (baza.wersja && baza.minimum) {
            *pProtokol = *baza.wersja;
            *wynik = WynikWykonano;
        } else {
            // The 0 stands in the place of the caller's protocol, which this method does not
            // receive.
            blad.ustaw(KomunikatProtokolu(WerdyktProtokolu::BrakWpisow, baza, 0));
        }
    } catch (const std::exception& e) {
        blad.ustaw(cp("Wystąpił błąd podczas odczytywania protokołu -> ") + e.what());
    }
}

}  // namespace dravolen::service::metody
