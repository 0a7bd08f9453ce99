// HurtSprawdzKontrahentow: the caller's contractors checked, and the missing
// ones saved, by the contractor service ZNTU working on this module's own
// connection.
#include <optional>

#include "platform/com/inproc_server.h"
#include "platform/registry/registry.h"
#include "service/metoda_serwisowa.h"
#include "service/metody_serwisowe.h"
#include "service/pakiety.h"
#include "service/polaczenie_bazy.h"
#include "service/sprawdzenia.h"
#include "service/wyniki.h"

namespace dravolen::service::metody {
namespace {

constexpr const char* kKontekst = "HurtSprawdzKontrahentow";

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// One instance of the contractor service for the length of a call; a
// failing operation is raised with the service's own message.
class SerwisZNTU {
public:
    // Creates the class through the registry and asks for its interface.
    SerwisZNTU() {
        registry::Registry rejestr(registry::Registry::defaultPath());
        obiekt_ = com::createRegistered<zntu::IObslugaZNTU2>(rejestr, zntu::CLSID_COMObslugaZNTU, &biblioteka_);
    }

    zntu::IObslugaZNTU2* operator->() const { return obiekt_.get(); }
    void sprawdz(com::HRESULT hr) const {
        if (com::failed(hr)) throw com::ComError(hr, biblioteka_.failureMessage(hr));
    }
    std::string ZwrocBlad() const {
        com::Bstr tekst;
        sprawdz(obiekt_->ZwrocBlad(tekst.out()));
        return text::utf16ToCp1250(tekst.view());
    }

private:
    com::InprocServer biblioteka_;
    com::ComPtr<zntu::IObslugaZNTU2> obiekt_;
};

// The connection lent to the contractor service; detached and given up
// when the call ends.
class PozyczonePolaczenie {
public:
    explicit PozyczonePolaczenie(ado::Connection& polaczenie) : obiekt_(new PolaczenieBazy(polaczenie)) {}
    ~PozyczonePolaczenie() { obiekt_->Odlacz(); }
    PozyczonePolaczenie(const PozyczonePolaczenie&) = delete;
    PozyczonePolaczenie& operator=(const PozyczonePolaczenie&) = delete;
    zntu::IPolaczenieBazy* get() const { return obiekt_.get(); }

private:
    com::ComPtr<PolaczenieBazy> obiekt_;
};

// The values of a contractor row as the service's setters take them.
class ArgumentZNTU {
public:
    ArgumentZNTU(const datasets::TClientDataSet& cds, const char* pole) : wartosc_(cds.FieldByName(pole)) {}

    // A text field, read as 8-bit text.
    com::BSTR Tekst() {
        tekst_ = com::Bstr(text::cp1250ToUtf16(wartosc_.asString()));
        return tekst_.get();
    }
    // An integer field; Null is 0.
    com::LONG Liczba() const { return wartosc_.isNull() ? 0 : wartosc_.asInt32(); }
    // Any value turned into text; Null cannot be.
    com::BSTR Wartosc() {
        if (wartosc_.isNull()) throw ConversionError("Could not convert variant of type (Null) into type (OleStr)");
        tekst_ = com::Bstr(wartosc_.asWString());
        return tekst_.get();
    }

private:
    const Value& wartosc_;
    com::Bstr tekst_;
};

// Steps 6.1 to 6.4 for the current row; a failure is raised.
void SprawdzWiersz(TKsiegowanie& m, const SerwisZNTU& zntu, BladMetody& blad) {
    datasets::TClientDataSet& cds = m.cds;
    com::LONG istnieje = 0;
    com::VARIANT_BOOL ok = com::VARIANT_FALSE;
    zntu.sprawdz(zntu->SprawdzKontrahenta(ArgumentZNTU(cds, "ID_KONTRAHENTA").Tekst(), &istnieje, &ok));
    if (!ok) {
        const std::string tekst = cp("Wystąpił błąd podczas dodawania kontrahenta (1) -> ") + zntu.ZwrocBlad();
        blad.ustawBezLogu(tekst);
        ZapiszPoleWiersza(cds, "blad", Value(tekst));
        blad.loguj(tekst);
        return;
    }
    if (istnieje != 0) return;
    zntu.sprawdz(zntu->UstawStan(0));
    zntu.sprawdz(zntu->UstawTryb(1));
#define DRAVOLEN_ZNTU_USTAW(pole, rodzaj) zntu.sprawdz(zntu->Ustaw_##pole(ArgumentZNTU(cds, #pole).rodzaj()));
    DRAVOLEN_ZNTU_POLA(DRAVOLEN_ZNTU_USTAW)
#undef DRAVOLEN_ZNTU_USTAW
    zntu.sprawdz(zntu->ZapiszKontrahenta(&ok));
    if (!ok)
        ZapiszPoleWiersza(cds, "blad",
                          Value(cp("Wystąpił błąd podczas dodawania kontrahenta (2) -> ") + zntu.ZwrocBlad()));
}

}  // namespace

void HurtSprawdzKontrahentow(TKsiegowanie& m, BSTR plogin, BSTR* blad, LONG /*pWersjaProtokolu*/, BSTR* Dane,
                             LONG* wynik) {
    BladMetody bladMetody(blad, kKontekst);
    *wynik = WynikBlad;
    // Declared first, so that it closes the connection after the contractor
    // service and the lent connection are given up.
    ZamknijNaKoncu zamknij(m);
    const std::string login = text::utf16ToCp1250(com::bstrView(plogin));
    try {
        m.ZalogujUzytkownika(login);
    } catch (const std::exception& e) {
        m.ZamknijPolaczenie();
        bladMetody.ustaw(cp("Wystąpił błąd podczas logowania -> ") + e.what());
        return;
    }
    std::u16string bladWersji;
    SprawdzWersjeVAMFK(m, login, bladWersji);

    const std::string bladMetodyZNTU = cp("Wystąpił błąd podczas wykonywania metody ZNTU: ");
    try {
        WczytajPakiet(m.cds, com::bstrView(Dane ? *Dane : nullptr));
        if (PakietPusty(m.cds)) {
            bladMetody.ustawBezLogu(cp("Strumień jest pusty"));
            return;
        }
    } catch (const std::exception& e) {
        bladMetody.ustaw(bladMetodyZNTU + e.what());
        return;
    }

    PozyczonePolaczenie polaczenie(m.conn);
    std::optional<SerwisZNTU> zntu;
    try {
        zntu.emplace();
        zntu->sprawdz((*zntu)->UstawStan(0));
        zntu->sprawdz((*zntu)->UstawAplikacje(m.Aplikacja));
        zntu->sprawdz((*zntu)->UstawPolaczenie(polaczenie.get()));
    } catch (const std::exception& e) {
        bladMetody.ustaw(cp("Wystąpił błąd podczas powoływania com-a ZNTU") + e.what());
        return;
    }

    try {
        datasets::TClientDataSet& cds = m.cds;
        for (cds.First(); !cds.Eof(); cds.Next()) {
            try {
                SprawdzWiersz(m, *zntu, bladMetody);
            } catch (const std::exception& e) {
                const std::string tekst = cp("Wystąpił błąd podczas dodawania kontrahenta (3) -> ") + e.what();
                bladMetody.ustawBezLogu(tekst);
                ZapiszPoleWiersza(cds, "blad", Value(tekst));
                bladMetody.loguj(tekst);
            }
        }
        // Given up before the dataset is saved, and before the connection closes.
        zntu.reset();
        std::u16string pakiet = ZwrocPakiet(cds);
        com::SysFreeString(*Dane);
        *Dane = com::allocBstr(pakiet);
        *wynik = WynikWykonano;
    } catch (const std::exception& e) {
        bladMetody.ustaw(bladMetodyZNTU + e.what());
    }
}

}  // namespace dravolen::service::metody
