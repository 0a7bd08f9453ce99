#include "sales/rejestr_sprzedazy_krokowo.h"

#include <deque>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/com/guid.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "sales/usuwanie_rejestru.h"
#include "sales/wiersze_sprzedazy.h"
#include "service/kroki_silnika.h"
#include "service/ksiegowanie.h"
#include "service/ksiegowanie_w_toku.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::sales {

// Each version is the one before it with what it changed.
namespace {
using service::WersjaPo;
}  // namespace

constexpr WersjaRejestruSprzedazy kWersja_1{
    .kontekst = "HurtRejestrSprzedazyDodaj",
    .zrzut = ZrzutParametrowRejestru::Brak,
    .regulaDatKorekty = false,
    .bladPozarejestrowych = service::BladPozarejestrowych::Numer700013,
    .spIdRejestruPoKluczu = nullptr,
    .spWyszukanieDokumentu = "spZwrocDokumentNrObcy_5_8_0",
    .wyszukanieZWaluta = false,
    .dokumentWalutyObcej = false,
    .spNaglowekRS = "spDodajRS_3_6_0",
    .spNaglowekRSNumer = "spDodajRSNumer_3_6_0",
    .spNaglowekRSW = "spDodajRSUE",
    .spSprzedawca = nullptr,
    .spPozycjaRS = "spDodajPozycjeRS",
    .spPozycjaRSW = "spDodajPozycjeRSUE",
    .spKsiegowanie = "spDodajKsiegowanieRS",
    .transakcjePowiazane = service::WersjaTransakcjiPowiazanych::Pierwsza,
};

// Postings linked to the register; related transactions with four values.
constexpr WersjaRejestruSprzedazy kWersja_8_2_0 =
    WersjaPo(kWersja_1, "HurtRejestrSprzedazyDodaj_8_2_0", [](WersjaRejestruSprzedazy& w) {
        w.spKsiegowanie = "spDodajKsiegowanieRS_8_2_0";
        w.transakcjePowiazane = service::WersjaTransakcjiPowiazanych::Od_8_2_0;
    });

// The posting updates come with the parameter pKsiegowaniaDoAktualizacji.
constexpr WersjaRejestruSprzedazy kWersja_8_7_0 =
    WersjaPo(kWersja_8_2_0, "HurtRejestrSprzedazyDodaj_8_7_0", [](WersjaRejestruSprzedazy&) {});

// The customer's confirmation date on the RS header; the lookup with the currency.
constexpr WersjaRejestruSprzedazy kWersja_9_1_0 =
    WersjaPo(kWersja_8_7_0, "HurtRejestrSprzedazyDodaj_9_1_0", [](WersjaRejestruSprzedazy& w) {
        w.spWyszukanieDokumentu = "spZwrocDokumentWaluta";
        w.wyszukanieZWaluta = true;
        w.spNaglowekRS = "spDodajRS_9_1_0";
        w.spNaglowekRSNumer = "spDodajRSNumer_9_1_0";
    });

// The correction-date rule, foreign-currency documents reused, the
// positions' currency amounts and the two rates.
constexpr WersjaRejestruSprzedazy kWersja_9_6_0 =
    WersjaPo(kWersja_9_1_0, "HurtRejestrSprzedazyDodaj_9_6_0", [](WersjaRejestruSprzedazy& w) {
        w.regulaDatKorekty = true;
        w.dokumentWalutyObcej = true;
        w.spNaglowekRS = "spDodajRS_9_6_0";
        w.spNaglowekRSNumer = "spDodajRSNumer_9_6_0";
        w.spNaglowekRSW = "spDodajRSUE_9_6_0";
        w.spPozycjaRS = "spDodajPozycjeRS_9_6_0";
        w.spPozycjaRSW = "spDodajPozycjeRSUE_9_6_0";
    });

// The seller in the header's transaction; the parameter dump.
constexpr WersjaRejestruSprzedazy kWersja_10_1_0 =
    WersjaPo(kWersja_9_6_0, "HurtRejestrSprzedazyDodaj_10_1_0", [](WersjaRejestruSprzedazy& w) {
        w.zrzut = ZrzutParametrowRejestru::Od_10_1_0;
        w.spSprzedawca = "spUzupelnijSprzedawce";
    });

// The fiscalisation flag on RS headers and in the dump.
constexpr WersjaRejestruSprzedazy kWersja_11_5_0 =
    WersjaPo(kWersja_10_1_0, "HurtRejestrSprzedazyDodaj_11_5_0", [](WersjaRejestruSprzedazy& w) {
        w.zrzut = ZrzutParametrowRejestru::Od_11_5_0;
        w.spNaglowekRS = "spDodajRS_11_5_0";
        w.spNaglowekRSNumer = "spDodajRSNumer_11_5_0";
    });

// One RS header procedure for new and kept numbers; the replaced RS
// register found by key; the clean-up error in its coded form.
constexpr WersjaRejestruSprzedazy kWersja_12_1_0 =
    WersjaPo(kWersja_11_5_0, "HurtRejestrSprzedazyDodaj_12_1_0", [](WersjaRejestruSprzedazy& w) {
        w.bladPozarejestrowych = service::BladPozarejestrowych::Kod70013;
        w.spIdRejestruPoKluczu = "spKluczeObceZwrocIdRejestru";
        w.spNaglowekRS = "spDodajRS_12_1_0";
        w.spNaglowekRSNumer = "spDodajRS_12_1_0";
    });

namespace {

// A posting cut off by a crash is undone with the deletions of the
// compensations: the postings of the key, then the register of its kind.
void UsunRejestrWToku(service::TKsiegowanie& m, const service::ZamiarKsiegowania& z,
                      std::string& blad) {
    Value numer, dokument, mpz;
    (z.rodzaj == "RSW" ? service::UsunRejestrSprzedazyWew : service::UsunRejestrSprzedazy)(
        m, blad, z.idRejestru, z.idRok, numer, dokument, mpz);
}
void UsunKsiegowaniaWToku(service::TKsiegowanie& m, const service::ZamiarKsiegowania& z,
                          std::string& blad) {
    service::UsunKsiegowanieRejestru(m, blad, Value(z.klucz), z.mpz);
}
const service::RodzinaKsiegowan& kWToku = service::ZarejestrujRodzine(
    {"RejestrSprzedazyKrokowo", &UsunRejestrWToku, &UsunKsiegowaniaWToku});

using ado::TRADOStoredProc;
using datasets::TClientDataSet;
namespace Kod = service::KodKrokuImportu;

// The service's Polish texts are Windows-1250.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// The application identifier that the one-procedure RS header receives.
constexpr std::string_view kIdAplikacji = "{760E0659-20CC-465D-AE3E-35CC67741E80}";

Value nowyGuid() { return Value(com::formatGuid(com::generateGuid())); }

bool maParametr(TRADOStoredProc& sp, std::string_view nazwa) {
    for (const auto& parametr : sp.parameters().specs())
        if (text::equalsNoCase(parametr.name, nazwa)) return true;
    return false;
}

// Older components lack the parameters that later versions added.
void ustawGdyJest(TRADOStoredProc& sp, std::string_view nazwa, const Value& wartosc) {
    if (maParametr(sp, nazwa)) sp.setParam(nazwa, wartosc);
}

// Two profit-centre identifiers are the same centre: both Null, or equal numbers.
bool tenSamIdMpz(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a.asInt() == b.asInt();
}

// Two document identifiers name the same document: GUIDs compared as GUIDs.
bool tenSamDokument(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return false;
    com::GUID ga, gb;
    if (com::parseGuid(a.asString(), ga) && com::parseGuid(b.asString(), gb)) return ga == gb;
    return a.asString() == b.asString();
}

std::string dataLubNull(const Value& data) {
    return data.isNull() ? "NULL"
                         : text::formatDate(text::decodeDate(data.asDate().days), "yyyy-mm-dd");
}

// The lines of the parameter dump after "pLogin", in their order, each with
// the first version that writes it.
struct WierszZrzutu {
    const char* etykieta;
    ZrzutParametrowRejestru od;
    // The line's value; texts converted for the dump are kept in `teksty`.
    service::zrzut::Pozycja (*wartosc)(const char* etykieta, const ParametryRejestruSprzedazy& p,
                                       const WynikRejestruSprzedazy& w,
                                       std::deque<std::u16string>& teksty);
};

using P = const ParametryRejestruSprzedazy&;
using W = const WynikRejestruSprzedazy&;
using T = std::deque<std::u16string>&;
namespace zrzut = service::zrzut;
constexpr auto kOd10 = ZrzutParametrowRejestru::Od_10_1_0;

// A text parameter of the call, as the dump shows it.
std::u16string_view tekstZrzutu(T teksty, const std::string& tekst) {
    return teksty.emplace_back(text::cp1250ToUtf16(tekst));
}

#define DRAVOLEN_ZRZUT_TEKST(etykieta, pole) \
    {etykieta, kOd10, [](const char* e, P p, W, T t) { return zrzut::Tekst(e, tekstZrzutu(t, p.pole)); }}
#define DRAVOLEN_ZRZUT(etykieta, rodzaj, wyrazenie) \
    {etykieta, kOd10, [](const char* e, [[maybe_unused]] P p, [[maybe_unused]] W w, T) { \
         return zrzut::rodzaj(e, wyrazenie); }}
const WierszZrzutu kZrzut[] = {
    DRAVOLEN_ZRZUT_TEKST("    pTYP_DOKUMENTU:", pTYP_DOKUMENTU),
    DRAVOLEN_ZRZUT("    pID_REJESTRU_ALT: ", Wariant, w.pID_REJESTRU_ALT),
    DRAVOLEN_ZRZUT("    pID_DOKUMENTU_ALT: ", Wariant, w.pID_DOKUMENTU_ALT),
    DRAVOLEN_ZRZUT("    pID_KLUCZ_OBCY: ", Wariant, p.pID_KLUCZ_OBCY),
    DRAVOLEN_ZRZUT_TEKST("    pSYMBOL_DOKUMENTU:", pSYMBOL_DOKUMENTU),
    DRAVOLEN_ZRZUT("    pMIESIAC: ", Liczba, p.pMIESIAC),
    DRAVOLEN_ZRZUT("    pROK: ", Liczba, p.pROK),
    DRAVOLEN_ZRZUT("    pDATA_WYSTAWIENIA_DOK: ", Data, p.pDATA_WYSTAWIENIA_DOK.days),
    DRAVOLEN_ZRZUT_TEKST("    pSYMBOL_REJESTRU: ", pSYMBOL_REJESTRU),
    DRAVOLEN_ZRZUT_TEKST("    pMPZ: ", pMPZ),
    DRAVOLEN_ZRZUT_TEKST("    pMPK: ", pMPK),
    DRAVOLEN_ZRZUT("    pID_FIRMY: ", Liczba, p.pID_FIRMY),
    DRAVOLEN_ZRZUT_TEKST("    pTRANSAKCJA: ", pTRANSAKCJA),
    DRAVOLEN_ZRZUT_TEKST("    pWYROZNIK: ", pWYROZNIK),
    DRAVOLEN_ZRZUT_TEKST("    pKONTO: ", pKONTO),
    DRAVOLEN_ZRZUT_TEKST("    pKOMENTARZ: ", pKOMENTARZ),
    DRAVOLEN_ZRZUT("    pDATA_WYSTAWIENIA: ", Data, p.pDATA_WYSTAWIENIA.days),
    DRAVOLEN_ZRZUT("    pDATA_SPRZEDAZY: ", Data, p.pDATA_SPRZEDAZY.days),
    DRAVOLEN_ZRZUT("    pTERMIN_ZAPLATY: ", Data, p.pTERMIN_ZAPLATY.days),
    DRAVOLEN_ZRZUT("    pKWOTA: ", Kwota, p.pKWOTA),
    DRAVOLEN_ZRZUT("    pWALUTA: ", Kwota, p.pWALUTA),
    DRAVOLEN_ZRZUT_TEKST("    pSYMBOL_WALUTY: ", pSYMBOL_WALUTY),
    DRAVOLEN_ZRZUT("    pKURS_KSIEG: ", Kwota, p.pKURS_KSIEG),
    DRAVOLEN_ZRZUT("    pKURS_VAT: ", Kwota, p.pKURS_VAT),
    DRAVOLEN_ZRZUT_TEKST("    pOKR_DATY_OB_PODATK: ", pOKR_DATY_OB_PODATK),
    DRAVOLEN_ZRZUT_TEKST("    pObslugaKsiegowan: ", pObslugaKsiegowan),
    DRAVOLEN_ZRZUT_TEKST("    pWERYFIKACJA: ", pWERYFIKACJA),
    DRAVOLEN_ZRZUT_TEKST("    pAKTUALIZUJ: ", pAKTUALIZUJ),
    DRAVOLEN_ZRZUT_TEKST("    pSYMBOL_RODZAJU_FAKTURY: ", pSYMBOL_RODZAJU_FAKTURY),
    DRAVOLEN_ZRZUT_TEKST("    pSPRZEDAWCA: ", pSPRZEDAWCA),
    {"    pZafiskalizowany: ", ZrzutParametrowRejestru::Od_11_5_0,
     [](const char* e, P p, W, T t) { return zrzut::Tekst(e, tekstZrzutu(t, p.pZafiskalizowany)); }},
    DRAVOLEN_ZRZUT("    pPozycje: ", Tekst, p.pPozycje),
    DRAVOLEN_ZRZUT("    pKsiegowania: ", Tekst, p.pKsiegowania),
    DRAVOLEN_ZRZUT("    pTransakcjePowiazane: ", Tekst, p.pTransakcjePowiazane),
    DRAVOLEN_ZRZUT("    pKsiegowaniaDoAktualizacji: ", Tekst, p.pKsiegowaniaDoAktualizacji.value_or(u"")),
};
#undef DRAVOLEN_ZRZUT
#undef DRAVOLEN_ZRZUT_TEKST

class KsiegowanieKrokowe
    : service::SilnikKrokowy<WersjaRejestruSprzedazy, ParametryRejestruSprzedazy, WynikRejestruSprzedazy> {
  public:
    using SilnikKrokowy::SilnikKrokowy;

    void Wykonaj() {
        if (!FlagaAktualizacji()) return;
        w_.wynik = service::WynikBlad;  // step 2, result preset
        if (!service::ZalogujDoMetody(m_, p_.plogin, w_.pblad, v_.kontekst)) return;  // step 3, login
        ZrzutParametrow();
        service::WykonajKroki(*this, Kroki(), &KsiegowanieKrokowe::BlokKoncowy);
    }

  private:
    using Krok = bool (KsiegowanieKrokowe::*)();
    // Steps 4 to 25 in order; steps 13 to 16 run under one handler. The
    // deletion of a replaced register, decided at step 11, runs between
    // steps 15 and 16, once nothing read-only can refuse the call.
    static std::span<const Krok> Kroki() {
        static constexpr Krok kroki[] = {
            &KsiegowanieKrokowe::SprawdzenieWersji,
            &KsiegowanieKrokowe::Identyfikatory,
            &KsiegowanieKrokowe::RodzajRejestru,
            &KsiegowanieKrokowe::Pakiety,
            &KsiegowanieKrokowe::RokObrotowy,
            &KsiegowanieKrokowe::SumyIDatyKorekty,
            &KsiegowanieKrokowe::MiejsceZysku,
            &KsiegowanieKrokowe::PoczatekZapisow,
            &KsiegowanieKrokowe::KontrolaKlucza,
            &KsiegowanieKrokowe::PorownanieZRejestrem,
            &KsiegowanieKrokowe::ParametryDokumentu,
            &KsiegowanieKrokowe::Zastapienie,
            &KsiegowanieKrokowe::DokumentKsiegowy,
            &KsiegowanieKrokowe::WierszLoguImportu,
            &KsiegowanieKrokowe::KontaIMpk,
            &KsiegowanieKrokowe::ZapisyRejestru,
            &KsiegowanieKrokowe::NowyDokument,
            &KsiegowanieKrokowe::NaglowekRejestru,
            &KsiegowanieKrokowe::Pozycje,
            &KsiegowanieKrokowe::Ksiegowania,
            &KsiegowanieKrokowe::AktualizacjeKsiegowan,
            &KsiegowanieKrokowe::ZapisAutomatyczny,
            &KsiegowanieKrokowe::Wynik,
        };
        return kroki;
    }

    // --- how a step ends (Koniec: the text in pblad, logged)
    // A failed write: the text, the rollback, the import-error row when the
    // step has a code, the log line.
    bool KoniecZapisu(const std::string& tekst, std::string_view kod = {}) {
        w_.pblad = tekst;
        m_.WycofajTransakcje();
        if (!kod.empty()) service::ZapiszBladKrokuImportu(m_, idImportu_, tekst, kod);
        service::ZapiszLog(tekst, v_.kontekst);
        return false;
    }
    void Dopisz(const std::string& blad) { w_.pblad += blad; }

    bool jestRS() const { return rodzaj_ == "RS"; }
    bool obslugaKsiegowan() const { return text::upperAscii(p_.pObslugaKsiegowan) == "T"; }
    std::string idRejestru() const { return w_.pID_REJESTRU_ALT.asString(); }

    // --- steps 1 to 4
    bool FlagaAktualizacji() {  // step 1, update flag
        if (p_.pAKTUALIZUJ == "T" || p_.pAKTUALIZUJ == "N") return true;
        w_.wynik = service::WynikBlad;
        return Koniec(cp("Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\""));
    }

    // The parameter dump after the login, in its own guard: it never stops the call.
    void ZrzutParametrow() {
        if (v_.zrzut == ZrzutParametrowRejestru::Brak || text::upperAscii(m_.Testowanie) != "T")
            return;
        try {
            std::deque<std::u16string> teksty;
            std::vector<service::zrzut::Pozycja> pozycje;
            for (const WierszZrzutu& wiersz : kZrzut)
                if (wiersz.od <= v_.zrzut)
                    pozycje.push_back(wiersz.wartosc(wiersz.etykieta, p_, w_, teksty));
            service::ZapiszLog(service::ZrzutParametrowLubBlad(text::cp1250ToUtf16(p_.plogin), pozycje),
                               v_.kontekst);
        } catch (const std::exception&) {
            // A log that cannot be written does not stop the posting.
        }
    }

    bool SprawdzenieWersji() {  // step 4, version check
        std::u16string blad;
        return service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) == 0;
    }

    // --- steps 5 to 16: checks and lookups
    bool Identyfikatory() {  // step 5
        rodzaj_ = text::upperAscii(p_.pTYP_DOKUMENTU);
        numerRejestru_ = Value();
        if (w_.pID_REJESTRU_ALT.isNull()) w_.pID_REJESTRU_ALT = nowyGuid();
        idImportu_ = nowyGuid();
        return true;
    }

    bool RodzajRejestru() {  // step 6
        if (rodzaj_ == "RS" || rodzaj_ == "RSW") return true;
        return Koniec(cp("Niepoprawny rodzaj rejestru -> ") + "\"" + rodzaj_ + "\"");
    }

    // Step 7, packets. Its faults are not caught: they fail the call.
    bool Pakiety() {
        pozycje_ = std::make_unique<TClientDataSet>();
        service::WczytajPakietRoboczy(*pozycje_, p_.pPozycje);
        if (service::PakietPusty(*pozycje_))
            return Koniec(cp("Nie można zaksięgować rejestru bez pozycji"));
        ksiegowania_ = std::make_unique<TClientDataSet>();
        if (obslugaKsiegowan()) {
            service::WczytajPakiet(*ksiegowania_, p_.pKsiegowania);
            if (service::PakietPusty(*ksiegowania_))
                throw std::runtime_error(cp("Ksiegowania nie zawierają pozycji"));
        }
        if (!p_.pTransakcjePowiazane.empty()) {
            transakcjePowiazane_ = std::make_unique<TClientDataSet>();
            service::WczytajPakiet(*transakcjePowiazane_, p_.pTransakcjePowiazane);
        }
        if (p_.pKsiegowaniaDoAktualizacji && !p_.pKsiegowaniaDoAktualizacji->empty()) {
            aktualizacje_ = std::make_unique<TClientDataSet>();
            service::WczytajPakiet(*aktualizacje_, *p_.pKsiegowaniaDoAktualizacji);
        }
        return true;
    }

    bool RokObrotowy() {  // step 8
        try {
            TRADOStoredProc& sp = m_.sp("spZwrocIDRok");
            sp.beginExecution();
            sp.setParam("@ID_FIRMY", p_.pID_FIRMY);
            sp.setParam("@ROK", p_.pROK);
            sp.setParam("@MIESIAC", p_.pMIESIAC);
            sp.execProc();
            idRok_ = sp.param("@ID_ROK").asInt32();
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora roku -> ") + e.what());
        }
    }

    void SumujPozycje() {
        sumaNetto_ = sumaVat_ = Currency{};
        for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
            WierszPozycjiSprzedazy wiersz(*pozycje_);
            sumaNetto_.scaled += wiersz.KWOTA_NETTO().asCurrency().scaled;
            sumaVat_.scaled += wiersz.KWOTA_VAT().asCurrency().scaled;
        }
    }

    bool SumyIDatyKorekty() {  // step 9, VAT totals and the correction-date rule
        if (!v_.regulaDatKorekty) return true;
        try {
            SumujPozycje();
            if (!jestRS() || text::upperAscii(p_.pWYROZNIK) != "OUFK" || sumaVat_.scaled >= 0)
                return true;
            const int brak = p_.pDATA_OB_PODATK.isNull() + p_.pDATA_POTW_KOR.isNull() +
                             p_.pDATA_POTW_KOR_KLIENT.isNull();
            if (brak == 0 || brak == 3) return true;
            return Koniec(
                cp("Podczas księgowanie korekty z VAT<0 wymagane jest aby wszystkie daty były "
                   "uzupełnione "
                   "lub żadna z nich(data obowiązku podatkowego,data potwierdzenia korekty przez "
                   "klienta,data wpływu potwierdzenia korekty)") +
                ":pDATA_OB_PODATK=" + dataLubNull(p_.pDATA_OB_PODATK) +
                ";pDATA_POTW_KOR=" + dataLubNull(p_.pDATA_POTW_KOR) +
                ";pDATA_POTW_KOR_KLIENT=" + dataLubNull(p_.pDATA_POTW_KOR_KLIENT));
        } catch (const std::exception& e) {
            return Koniec(cp("Wystąpił błąd podczas sprawdzania wartości VAT -> ") + e.what());
        }
    }

    Value ZwrocIdMpz(const std::string& symbol) {
        return service::ZwrocIdMpz(m_, p_.pID_FIRMY, symbol);
    }

    bool MiejsceZysku() {  // step 10, profit centre
        try {
            idMpz_ = ZwrocIdMpz(p_.pMPZ);
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora MPZ -> ") + e.what());
        }
    }

    // The register deletion of the call's kind; the outputs go to the
    // kept number, the document and the old profit centre.
    std::string UsunRejestr() {
        std::string blad;
        auto usun = jestRS() ? service::UsunRejestrSprzedazy : service::UsunRejestrSprzedazyWew;
        usun(m_, blad, idRejestru(), idRok_, numerRejestru_, w_.pID_DOKUMENTU_ALT, staryIdMpz_);
        return blad;
    }

    // The RS register to replace is the one that carries the key: its
    // identifier becomes the call's. A key without a register leaves Null,
    // which no deletion can name.
    void IdRejestruPoKluczu() {
        TRADOStoredProc& sp = m_.sp(v_.spIdRejestruPoKluczu);
        sp.beginExecution();
        sp.setParam("@P_ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY);
        sp.setParam("@P_ID_REJESTRU_ALT", Value());
        sp.execProc();
        w_.pID_REJESTRU_ALT = sp.param("@P_ID_REJESTRU_ALT");
        if (w_.pID_REJESTRU_ALT.isNull())
            throw ConversionError("Could not convert variant of type (Null) into type (String)");
    }

    // --- the posting in progress, recorded before the first write
    service::ZamiarKsiegowania Zamiar() const {
        return service::ZamiarRejestru(
            v_.kontekst, p_.plogin,
            p_.pID_KLUCZ_OBCY.isNull() ? std::string() : p_.pID_KLUCZ_OBCY.asString(), p_.pMPZ,
            p_.pID_FIRMY, rodzaj_, idRejestru(), idRok_);
    }

    // Before the key check: what a crash cut off earlier is undone first,
    // so that the check does not find a half-written register.
    bool PoczatekZapisow() {
        const auto koniec = wToku_.Rozpocznij(Zamiar());
        return !koniec || Koniec(*koniec);
    }

    // Before the document and the header: from here on the register of
    // the identifier is this call's; the document it creates or a
    // replacement emptied is offered for deletion, and the key's postings
    // go when the call writes or updates postings.
    bool ZapisyRejestru() {
        if (nowyDokument_)
            idNowegoDokumentu_ = w_.pID_DOKUMENTU_ALT.isNull() ? nowyGuid() : w_.pID_DOKUMENTU_ALT;
        const Value dokument = nowyDokument_   ? idNowegoDokumentu_
                               : aktualizacja_ ? w_.pID_DOKUMENTU_ALT
                                               : Value();
        const auto koniec = wToku_.ZapisyRejestru(
            Zamiar(), dokument, obslugaKsiegowan() || (jestRS() && aktualizacje_));
        return !koniec || Koniec(*koniec);
    }

    bool KontrolaKlucza() {  // step 11, key check
        try {
            if (service::SprawdzKluczeObce(m_, p_.pID_KLUCZ_OBCY, p_.pMPZ, p_.pID_FIRMY) == 0) {
                m_.RozpocznijTransakcje();
                try {
                    service::UsunKsiegowaniaPozarejestrowe(m_, idRejestru(), p_.pMPZ,
                                                           v_.bladPozarejestrowych);
                    m_.ZatwierdzTransakcje();
                } catch (...) {
                    m_.WycofajTransakcje();
                    throw;
                }
                return true;
            }
            if (p_.pAKTUALIZUJ == "N") {
                w_.pblad = cp("Zapis o takim kluczu został zaksięgowany -> ") +
                           p_.pID_KLUCZ_OBCY.asString();
                w_.wynik = service::WynikJuzZaksiegowano;
                return false;
            }
            if (jestRS() && v_.spIdRejestruPoKluczu) IdRejestruPoKluczu();
            // The earlier register goes only after the read-only checks (step Zastapienie).
            zastapienie_ = true;
            return true;
        } catch (const std::exception& e) {
            return BladKlucza(e);
        }
    }

    bool BladKlucza(const std::exception& e) {
        return Koniec(cp("Błąd podczas sprawdzania kluczy obcych -> ") + e.what());
    }

    // The deferred part of the key check of a replacement: the dictionaries
    // and every cost centre, the positions' included, have passed, so the
    // earlier register is deleted now and the new one takes its number and
    // document.
    bool Zastapienie() {
        if (!zastapienie_) return true;
        if (!CentraPozycji()) return false;
        try {
            if (std::string blad = UsunRejestr(); !blad.empty()) {
                w_.pblad = blad;
                return false;
            }
        } catch (const std::exception& e) {
            return BladKlucza(e);
        }
        // Another profit centre: the replacement gets a new number and looks its document up
        // again.
        if (!tenSamIdMpz(staryIdMpz_, idMpz_)) {
            numerRejestru_ = Value();
            w_.pID_DOKUMENTU_ALT = Value();
        }
        aktualizacja_ = true;
        return true;
    }

    bool PorownanieZRejestrem() {  // step 12, comparison with an earlier register
        if (zastapienie_) return true;
        try {
            if (!v_.regulaDatKorekty) SumujPozycje();
            const int odpowiedz =
                jestRS() ? service::SprawdzRejestrSprzedazy(m_, idRejestru(), idRok_,
                                                            p_.pTRANSAKCJA, p_.pKONTO, p_.pKWOTA,
                                                            sumaNetto_, sumaVat_, idMpz_.asInt32())
                         : service::SprawdzRejestrSprzedazyWew(m_, idRejestru(), p_.pTRANSAKCJA,
                                                               p_.pKONTO, p_.pKWOTA, sumaNetto_,
                                                               sumaVat_);
            namespace Odp = service::WynikSprawdzeniaRejestru;
            if (odpowiedz == Odp::Identyczny) {
                w_.wynik = service::WynikJuzZaksiegowano;
                return false;
            }
            if (odpowiedz != Odp::InnyNaglowek && odpowiedz != Odp::InnePozycje) return true;
            const std::string tekst =
                (odpowiedz == Odp::InnyNaglowek
                     ? cp("Rejestr o podanym identyfikatorze został już zaksięgowany ale ma "
                          "niezgodne pola "
                          "\"TRANSAKCJA\", \"KONTO\", \"KWOTA\" lub \"MPZ\" -> ")
                     : cp("Rejestr o podanym identyfikatorze został już zaksięgowany ale ma "
                          "niezgodne pozycje "
                          "rejestru -> ")) +
                idRejestru();
            Koniec(tekst);
            service::ZapiszBladKrokuImportu(m_, idImportu_, tekst, Kod::RejestrNiezgodny);
            return false;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania rejestru sprzedaży -> ") + e.what());
        }
    }

    // Steps 13 to 16 share an outer handler.
    bool BladParametrowDokumentu(const std::exception& e) {
        return Koniec(cp("Błąd podczas odczytywania parametrów dokumentu -> ") + e.what());
    }
    bool ParametryDokumentu() {
        try {
            return SlownikRejestrow() && SlownikDokumentow() && MiejsceKosztow() && SymbolWaluty();
        } catch (const std::exception& e) {
            return BladParametrowDokumentu(e);
        }
    }
    bool DokumentKsiegowy() {
        try {
            return WyszukanieDokumentu();
        } catch (const std::exception& e) {
            return BladParametrowDokumentu(e);
        }
    }

    bool SlownikRejestrow() {  // step 13, register dictionary
        try {
            TRADOStoredProc& sp = m_.sp("spZwrocIdRejestru");
            sp.beginExecution();
            sp.setParam("@ID_FIRMY", p_.pID_FIRMY);
            sp.setParam("@SYMBOL", p_.pSYMBOL_REJESTRU);
            sp.setParam("@RODZAJ", jestRS() ? std::string("S") : rodzaj_);
            sp.execProc();
            idRejestruSlownik_ = sp.param("@ID_REJESTRU");
            const std::string odmowa = service::OdmowaSlownikaRejestrow(
                sp.param("@ILOSC").asInt32(), p_.pSYMBOL_REJESTRU, p_.pTYP_DOKUMENTU);
            return odmowa.empty() || Koniec(odmowa);
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora rejestru -> ") + e.what());
        }
    }

    bool SlownikDokumentow() {  // step 14, document dictionary
        try {
            const std::string odmowa = service::OdmowaSlownikaDokumentow(
                service::SprawdzDokumentSlownik(m_, p_.pID_FIRMY, p_.pSYMBOL_DOKUMENTU,
                                                p_.pTYP_DOKUMENTU),
                p_.pSYMBOL_DOKUMENTU, p_.pTYP_DOKUMENTU);
            return odmowa.empty() || Koniec(odmowa);
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania symbolu dokumentu -> ") + e.what());
        }
    }

    std::string BrakMpk(const std::string& symbol) {
        return cp("Nie odnaleziono MPK o podanym symbolu (") + symbol + ")";
    }

    bool MiejsceKosztow() {  // step 15, cost centre
        try {
            idMpk_ = p_.pMPK == p_.pMPZ ? idMpz_ : ZwrocIdMpz(p_.pMPK);
            if (idMpk_.isNull()) return Koniec(BrakMpk(p_.pMPK));
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora MPK -> ") + e.what());
        }
    }

    // Step 16 begins with the currency symbol, a check that needs nothing
    // of the replacement; it runs before the deletion.
    bool SymbolWaluty() {
        if (p_.pSYMBOL_WALUTY.empty()) return Koniec(cp("Symbol waluty musi zostać podany"));
        return true;
    }

    // Step 16, accounting-document lookup; its failures reach the outer handler.
    bool WyszukanieDokumentu() {
        nowyDokument_ = false;
        const bool pln = p_.pSYMBOL_WALUTY == "PLN";
        if (!pln && !v_.dokumentWalutyObcej) {
            nowyDokument_ = true;
            return true;
        }
        const std::string pre = v_.wyszukanieZWaluta ? "@P_" : "@";
        TRADOStoredProc& sp = m_.sp(v_.spWyszukanieDokumentu);
        sp.beginExecution();
        sp.setParam(pre + "ID_FIRMY", p_.pID_FIRMY);
        sp.setParam(pre + "ID_MPZ", idMpz_);
        sp.setParam(pre + "SYMBOL_DOKUMENTU", p_.pSYMBOL_DOKUMENTU);
        sp.setParam(pre + "DATA_WYSTAWIENIA", p_.pDATA_WYSTAWIENIA_DOK);
        sp.setParam(pre + "ROK", p_.pROK);
        sp.setParam(pre + "MIESIAC", p_.pMIESIAC);
        sp.setParam(pre + "NR_OBCY", std::string());
        if (v_.wyszukanieZWaluta) sp.setParam("@P_SYMBOL_WALUTY", p_.pSYMBOL_WALUTY);
        sp.setParam(pre + "ID_DOKUMENTU_ALT", w_.pID_DOKUMENTU_ALT);
        sp.setParam(pre + "ILOSC", Value());
        sp.execProc();
        const Value znaleziony = sp.param(pre + "ID_DOKUMENTU_ALT");
        const int ilosc = sp.param(pre + "ILOSC").asInt32();
        if (pln) {
            if (ilosc > 0 && !znaleziony.isNull()) w_.pID_DOKUMENTU_ALT = znaleziony;
            nowyDokument_ = znaleziony.isNull();
        } else {
            // A foreign-currency document is reused only when it is the one the caller named.
            nowyDokument_ = !(ilosc == 1 && tenSamDokument(znaleziony, w_.pID_DOKUMENTU_ALT));
        }
        return true;
    }

    // --- steps 17 to 19: the log row, accounts and the document
    bool WierszLoguImportu() {  // step 17, import-log row
        try {
            service::LogImportuRS wiersz;
            wiersz.idImportu = idImportu_;
            wiersz.idRejestruAlt = w_.pID_REJESTRU_ALT;
            wiersz.symbolDokumentu = p_.pSYMBOL_DOKUMENTU;
            wiersz.symbolRejestru = p_.pSYMBOL_REJESTRU;
            wiersz.mpz = p_.pMPZ;
            wiersz.mpk = p_.pMPK;
            wiersz.idFirmy = p_.pID_FIRMY;
            wiersz.transakcja = p_.pTRANSAKCJA;
            wiersz.wyroznik = p_.pWYROZNIK;
            wiersz.korekta = p_.pKOREKTA;
            wiersz.konto = p_.pKONTO;
            wiersz.komentarz = p_.pKOMENTARZ;
            wiersz.dataWystawienia = p_.pDATA_WYSTAWIENIA;
            wiersz.dataSprzedazy = p_.pDATA_SPRZEDAZY;
            wiersz.dataObPodatk = p_.pDATA_OB_PODATK;
            wiersz.dataPotwKor = p_.pDATA_POTW_KOR;
            wiersz.terminZaplaty = p_.pTERMIN_ZAPLATY;
            wiersz.kwota = p_.pKWOTA;
            service::ZapiszLogImportuRS(m_, wiersz);
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Błąd podczas zapisywania rejestru (log)-> ") + e.what());
        }
    }

    // The account check of one account in its own transaction.
    void SprawdzKonto(const Value& konto) {
        TRADOStoredProc& sp = m_.sp("spSprawdzKonto");
        sp.beginExecution();
        sp.setParam("@PID_FIRMY", p_.pID_FIRMY);
        sp.setParam("@PKONTO", konto);
        sp.setParam("@PROK", p_.pROK);
        sp.setParam("@PMIESIAC", p_.pMIESIAC);
        sp.setParam("@PID_ROK", Value());
        sp.setParam("@PID_KONTA", Value());
        m_.RozpocznijTransakcje();
        sp.execProc();
        m_.ZatwierdzTransakcje();
    }

    bool KontoPozycji(const Value& konto, const char* prefiks, std::string_view kod) {
        try {
            SprawdzKonto(konto);
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp(prefiks) + e.what(), kod);
        }
    }

    // The identifier of a position's cost centre, written into its row: an
    // empty symbol is Null (also under an empty profit centre), the profit
    // centre's own symbol its identifier, any other symbol looked up.
    bool MpkPozycji(const Value& symbolPola, void (WierszPozycjiSprzedazy::*ustaw)(const Value&),
                    WierszPozycjiSprzedazy& wiersz) {
        const std::string symbol = symbolPola.asString();
        Value id;
        if (!symbol.empty() && symbol == p_.pMPZ) {
            id = idMpz_;
        } else if (!symbol.empty()) {
            try {
                id = ZwrocIdMpz(symbol);
            } catch (const std::exception& e) {
                return Koniec(cp("Błąd podczas odczytywania identyfikatora MPK -> ") + e.what());
            }
            if (id.isNull()) return Koniec(BrakMpk(symbol));
        }
        (wiersz.*ustaw)(id);
        return true;
    }

    bool MpkWiersza(WierszPozycjiSprzedazy& wiersz) {
        return MpkPozycji(wiersz.MPK_NETTO(), &WierszPozycjiSprzedazy::UstawID_MPK_NETTO, wiersz) &&
               MpkPozycji(wiersz.MPK_VAT(), &WierszPozycjiSprzedazy::UstawID_MPK_VAT, wiersz);
    }
    bool BladPozycji(const std::exception& e) {
        return KoniecZapisu(cp("Błąd podczas dodawania rejestru sprzedaży -> ") + e.what(),
                            Kod::Rejestr);
    }

    // The cost centres of every position, resolved ahead of step 18 for a
    // replacement: an unknown one refuses the call before the earlier
    // register is deleted. Step 18 then only creates the accounts.
    bool CentraPozycji() {
        try {
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                WierszPozycjiSprzedazy wiersz(*pozycje_);
                if (!MpkWiersza(wiersz)) return false;
            }
        } catch (const std::exception& e) {
            return BladPozycji(e);
        }
        centraPozycji_ = true;
        return true;
    }

    bool KontaIMpk() {  // step 18, accounts and cost centres of the positions
        try {
            SprawdzKonto(Value(p_.pKONTO));
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Błąd podczas tworzenia konta brutto -> ") + e.what(),
                                Kod::KontoBrutto);
        }
        try {
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                WierszPozycjiSprzedazy wiersz(*pozycje_);
                if (!KontoPozycji(wiersz.KONTO_NETTO(), "Błąd podczas tworzenia konta netto -> ",
                                  Kod::KontoNetto))
                    return false;
                const Value kontoVat = wiersz.KONTO_VAT();
                if (!kontoVat.asString().empty() &&
                    !KontoPozycji(kontoVat, "Błąd podczas tworzenia konta vat -> ", Kod::KontoVat))
                    return false;
                if (!centraPozycji_ && !MpkWiersza(wiersz)) return false;
            }
        } catch (const std::exception& e) {
            return BladPozycji(e);
        }
        if (!obslugaKsiegowan()) return true;
        try {
            for (ksiegowania_->First(); !ksiegowania_->Eof(); ksiegowania_->Next())
                SprawdzKonto(WierszKsiegowania(*ksiegowania_).KONTO());
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Błąd podczas tworzenia konta -> ") + e.what());
        }
    }

    bool NowyDokument() {  // step 19, new accounting document
        if (!nowyDokument_) return true;
        try {
            const Value id = idNowegoDokumentu_;
            TRADOStoredProc& sp = m_.sp("spDodajDokumentKsiegowy_5_8_0");
            sp.beginExecution();
            sp.setParam("@ID_DOKUMENTU_ALT", id);
            sp.setParam("@ID_FIRMY", p_.pID_FIRMY);
            sp.setParam("@ID_MPZ", idMpz_);
            sp.setParam("@DATA_WYSTAWIENIA", p_.pDATA_WYSTAWIENIA_DOK);
            sp.setParam("@SYMBOL_DOKUMENTU", p_.pSYMBOL_DOKUMENTU);
            sp.setParam("@TYP_DOKUMENTU", rodzaj_);
            sp.setParam("@ROK", p_.pROK);
            sp.setParam("@MIESIAC", p_.pMIESIAC);
            sp.setParam("@SYMBOL_WALUTY", p_.pSYMBOL_WALUTY);
            sp.setParam("@KURS", p_.pKURS);
            sp.setParam("@OPIS", std::string());
            sp.setParam("@NR_OBCY", std::string());
            m_.RozpocznijTransakcje();
            sp.execProc();
            m_.ZatwierdzTransakcje();
            w_.pID_DOKUMENTU_ALT = id;
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Błąd podczas odczytywania parametrów dokumentu -> ") +
                                e.what());
        }
    }

    // --- steps 20 to 23: the writes of the register, undone on failure
    service::IdentyfikatoryNaglowka IdentyfikatoryNaglowka() const {
        return {w_.pID_REJESTRU_ALT, idRok_, w_.pID_DOKUMENTU_ALT, idMpz_, idMpk_, idRejestruSlownik_, numerRejestru_};
    }

    void UstawNaglowek(TRADOStoredProc& sp) {
        service::UstawNaglowekRejestru(sp, p_, IdentyfikatoryNaglowka());
        sp.setParam("@DATA_SPRZEDAZY", p_.pDATA_SPRZEDAZY);
        sp.setParam("@DATA_OB_PODATK", p_.pDATA_OB_PODATK);
        sp.setParam("@DATA_POTW_KOR", p_.pDATA_POTW_KOR);
        sp.setParam("@PLATNOSC", Value());
        sp.setParam("@OKR_DATY_OB_PODATK", p_.pOKR_DATY_OB_PODATK);
        sp.setParam("@WALUTA", p_.pWALUTA);
        ustawGdyJest(sp, "@P_DATA_POTW_KOR_KLIENT", p_.pDATA_POTW_KOR_KLIENT);
        ustawGdyJest(sp, "@P_KURS_KSIEG", p_.pKURS_KSIEG);
        ustawGdyJest(sp, "@P_KURS_VAT", p_.pKURS_VAT);
        ustawGdyJest(sp, "@P_NUMER_POLKI", Value());
        ustawGdyJest(sp, "@P_RSK_ZAFISKALIZOWANY", text::upperAscii(p_.pZafiskalizowany) == "T");
        ustawGdyJest(sp, "@P_ID_APLIKACJI_GUID", std::string(kIdAplikacji));
    }

    bool NaglowekRejestru() {  // step 20, register header with its foreign key
        try {
            const char* naglowek = !jestRS() ? v_.spNaglowekRSW
                                   : aktualizacja_ && !numerRejestru_.isNull()
                                       ? v_.spNaglowekRSNumer
                                       : v_.spNaglowekRS;
            TRADOStoredProc& sp = m_.sp(naglowek);
            m_.RozpocznijTransakcje();
            UstawNaglowek(sp);
            TRADOStoredProc& klucz = m_.sp("spDodajKluczeObce");
            klucz.beginExecution();
            klucz.setParam("@ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY);
            klucz.setParam("@ID_REJESTRU_ALT", w_.pID_REJESTRU_ALT);
            klucz.setParam("@ID_KSIEGOWANIA_ALT", Value());
            klucz.setParam("@MPZ", p_.pMPZ);
            klucz.setParam("@ID_FIRMY", p_.pID_FIRMY);
            sp.execProc();
            klucz.execProc();
            w_.pID_REJESTRU_ALT = sp.param("@ID_REJESTRU_ALT");
            // The seller goes with the header: committed or rolled back together.
            if (v_.spSprzedawca) {
                TRADOStoredProc& sprzedawca = m_.sp(v_.spSprzedawca);
                sprzedawca.beginExecution();
                sprzedawca.setParam("@P_ID_DOKUMENTU_ALT", w_.pID_REJESTRU_ALT);
                sprzedawca.setParam("@P_SPRZEDAWCA", p_.pSPRZEDAWCA);
                sprzedawca.execProc();
            }
            m_.ZatwierdzTransakcje();
            naglowekZapisany_ = true;
            return true;
        } catch (const std::exception& e) {
            return KompensacjaA(e.what());
        }
    }

    bool Pozycje() {  // step 21, positions
        try {
            TRADOStoredProc& sp = m_.sp(jestRS() ? v_.spPozycjaRS : v_.spPozycjaRSW);
            const bool pln = text::upperAscii(p_.pSYMBOL_WALUTY) == "PLN";
            // The currency amounts are read only where the component takes them.
            const bool walutyPozycji = maParametr(sp, "@P_WALUTA_NETTO");
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next())
                service::WykonajWTransakcji(m_, service::UstawPozycjeTypuSprzedazy(
                                                    sp, WierszPozycjiSprzedazy(*pozycje_), IdentyfikatoryNaglowka(),
                                                    p_.pID_FIRMY, Value(), walutyPozycji, pln));
            return true;
        } catch (const std::exception& e) {
            return KompensacjaA(e.what());
        }
    }

    bool Ksiegowania() {  // step 22, postings
        if (!obslugaKsiegowan()) return true;
        try {
            TRADOStoredProc& sp = m_.sp(v_.spKsiegowanie);
            for (ksiegowania_->First(); !ksiegowania_->Eof(); ksiegowania_->Next()) {
                UstawKsiegowanieKlucza(sp, w_.pID_DOKUMENTU_ALT, p_.pID_KLUCZ_OBCY, p_.pMPZ,
                                       WierszKsiegowania(*ksiegowania_));
                ustawGdyJest(sp, "@P_ID_POWIAZANIA", w_.pID_REJESTRU_ALT);
                m_.RozpocznijTransakcje();
                sp.execProc();
                m_.ZatwierdzTransakcje();
            }
            return true;
        } catch (const std::exception& e) {
            return KompensacjaKsiegowan(
                cp("Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> ") + e.what(),
                Kod::Ksiegowania);
        }
    }

    bool AktualizacjeKsiegowan() {  // step 23, posting updates
        if (!jestRS() || !aktualizacje_) return true;
        try {
            TRADOStoredProc& sp = m_.sp("spAktualizujTransakcjeRS");
            for (aktualizacje_->First(); !aktualizacje_->Eof(); aktualizacje_->Next()) {
                sp.beginExecution();
                sp.setParam("@P_ID_REJESTRU_ALT", w_.pID_REJESTRU_ALT);
                sp.setParam("@P_TRANSAKCJA", p_.pTRANSAKCJA);
                sp.setParam("@P_ID_KSIEGOWANIA",
                            WierszKsiegowaniaDoAktualizacji(*aktualizacje_).ID_KSIEGOWANIA());
                sp.setParam("@P_MIESIAC", p_.pMIESIAC);
                sp.setParam("@P_ROK", p_.pROK);
                m_.RozpocznijTransakcje();
                sp.execProc();
                m_.ZatwierdzTransakcje();
            }
            return true;
        } catch (const std::exception& e) {
            return KompensacjaKsiegowan(cp("Błąd podczas aktualizowania transakcji -> ") + e.what(),
                                        Kod::Transakcje);
        }
    }

    // --- steps 24 and 25
    bool ZapisAutomatyczny() {  // step 24, automatic entry and related transactions
        service::KrokZapisuAutomatycznego krok;
        krok.idFirmy = p_.pID_FIRMY;
        krok.konto = p_.pKONTO;
        krok.mpz = p_.pMPZ;
        krok.dataWystawienia = p_.pDATA_WYSTAWIENIA;
        krok.rodzaj = rodzaj_;
        krok.idRejestruAlt = idRejestru();
        krok.symbolRodzajuFaktury = p_.pSYMBOL_RODZAJU_FAKTURY;
        krok.transakcjePowiazane = transakcjePowiazane_.get();
        krok.transakcja = p_.pTRANSAKCJA;
        krok.idImportu = idImportu_;
        krok.kontekst = v_.kontekst;
        krok.wersja = v_.transakcjePowiazane;
        service::ZapiszAutomatycznyIPowiazane(m_, krok);
        return true;
    }

    bool Wynik() {  // step 25, result
        w_.wynik = p_.pAKTUALIZUJ == "T" && aktualizacja_ ? service::WynikZaksiegowanoPonownie
                                                          : service::WynikWykonano;
        return true;
    }

    // --- compensations
    // A: the header or a position failed. Only a header this call committed
    // is deleted; when the header itself was refused, the register under
    // that identifier is not this call's. The call's document is always
    // offered for deletion: the database removes it only when it is empty
    // (a new one, or the one whose register a replacement deleted).
    bool KompensacjaA(const std::string& komunikat) {
        KoniecZapisu(cp("Błąd podczas dodawania rejestru sprzedaży -> ") + komunikat, Kod::Rejestr);
        if (naglowekZapisany_) Dopisz(UsunRejestr());
        UsunDokument();
        return false;
    }

    // B and C: a posting or a posting update failed; the postings of the key
    // go first, then the register and its document.
    bool KompensacjaKsiegowan(const std::string& tekst, std::string_view kod) {
        KoniecZapisu(tekst, kod);
        std::string blad;
        service::UsunKsiegowanieRejestru(m_, blad, p_.pID_KLUCZ_OBCY, p_.pMPZ);
        Dopisz(blad);
        Dopisz(UsunRejestr());
        UsunDokument();
        return false;
    }

    void UsunDokument() {
        std::string blad;
        service::UsunPustyDokument(m_, w_.pID_DOKUMENTU_ALT.asString(), blad);
        Dopisz(blad);
    }

    // Closes the connection and frees the packets of step 7.
    void BlokKoncowy() {
        pozycje_.reset();
        ksiegowania_.reset();
        transakcjePowiazane_.reset();
        aktualizacje_.reset();
        m_.ZamknijPolaczenie();
    }

    // Working values of the call.
    std::string rodzaj_;
    Value idImportu_;
    Value numerRejestru_;
    std::int32_t idRok_ = 0;
    Currency sumaNetto_, sumaVat_;
    Value idMpz_;
    bool zastapienie_ = false;  // step 11: the key is posted and is to be replaced
    bool aktualizacja_ = false;  // the earlier register was deleted
    bool centraPozycji_ = false;
    Value staryIdMpz_;
    Value idRejestruSlownik_;
    Value idMpk_;
    bool nowyDokument_ = false;
    Value idNowegoDokumentu_;
    bool naglowekZapisany_ = false;
    service::KsiegowanieWToku wToku_{m_, kWToku};

    std::unique_ptr<TClientDataSet> pozycje_, ksiegowania_, transakcjePowiazane_, aktualizacje_;
};

}  // namespace

void DodajRejestrSprzedazyKrokowo(service::TKsiegowanie& m, const WersjaRejestruSprzedazy& wersja,
                                  const ParametryRejestruSprzedazy& p, WynikRejestruSprzedazy& w) {
    KsiegowanieKrokowe(m, wersja, p, w).Wykonaj();
}

}  // namespace dravolen::sales
