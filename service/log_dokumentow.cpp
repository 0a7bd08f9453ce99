#include "service/log_dokumentow.h"

#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "service/odpowiedz_com.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/przebieg_metody.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/wyniki.h"

namespace dravolen::service {
namespace {

struct TypLogu {
    const char* metoda;
    const char* kod;
};

constexpr TypLogu kTypyLogu[] = {
    {"HurtRejestrSprzedazyDodaj", "RS"},
    {"HurtRejestrZakupuDodaj", "RZK"},
    {"HurtRejestrEksportowyDodaj", "RSE"},
    {"HurtRejestrWewnetrznyDodaj", "WEW"},
    {"HurtRejestrTaxFreeDodaj", "TXF"},
    {"HurtDokumentMagazynowyDodaj", "DOK_MAG"},
    {"HurtRaportKasowyDodaj", "RK"},
    {"HurtWyciagBankowyDodaj", "WB"},
    {"HurtDokumentMagazynowyAnuluj", "DOK_MAG_ANULUJ"},
    {"HurtRejestrSprzedazyAnuluj", "RS_ANULUJ"},
    {"HurtZapiszFakturyDoParag", "FAKT_DO_PARAG"},
    {"HurtKsiegowaniaFaktRozlDodaj", "FAKT_ROZL"},
    {"HurtPotwierdzKorekteRejestruVAT", "POTW_KOR"},
    {"HurtKompensatyDodaj", "KOMP"},
    {"HurtNotyOpakowanZwrotnychDodaj", "OPAK_ZWR"},
    {"HurtSprawdzKontrahentow", "SPR_KTH"},
    {"HurtAktualizujTransakcje", "AKT_TRANS"},
    {"HurtDokumentZKsiegowaniamiDodaj", "DOK_Z_KSIEG"},
    {"HurtKorektyCenZakupuDodaj", "KOR_CEN"},
};

// The frame both methods share: the login whose failure answers only
// "Niepoprawny login", the version check, the procedure, the connection
// closed at the end. `wykonaj` sets and runs the procedure.
template <class Wykonanie>
void WpisLogu(TKsiegowanie& m, const char* kontekst, const char* bladWpisu, const ParametryLoguDokumentu& p,
              std::string& pblad, int& wynik, Wykonanie&& wykonaj) {
    wynik = WynikBlad;
    if (Zaloguj(m, p.plogin)) {
        // The cause of a failed login is neither answered nor logged.
        pblad = "Niepoprawny login";
        ZapiszLog(pblad, kontekst);
        return;
    }
    ZamkniecieNaKoniec zamkniecie(m);
    std::u16string bladWersji;
    if (SprawdzWersjeVAMFK(m, p.plogin, bladWersji) != 0) return;
    try {
        wykonaj(TypLoguDokumentu(p.pTYP));
        pblad.clear();
        wynik = WynikWykonano;
    } catch (const std::exception& e) {
        pblad = text::utf8ToCp1250(bladWpisu) + e.what();
        ZapiszLog(pblad, kontekst);
    }
}

}  // namespace

std::string TypLoguDokumentu(std::string_view pTYP) {
    const std::string szukany = text::upperAscii(pTYP);
    for (const auto& t : kTypyLogu)
        if (text::upperAscii(t.metoda) == szukany) return t.kod;
    return {};
}

void DodajLogDokumentu(TKsiegowanie& m, const ParametryLoguDokumentu& p, std::string& pblad, int& wynik) {
    const std::string bladDoZapisu = pblad;
    WpisLogu(m, "HurtDodajLog", "Wystąpił błąd podczas dodawania log-u -> ", p, pblad, wynik,
             [&](const std::string& typ) {
                 // An empty session identifier is no session: the entry is
                 // recorded without one rather than refused.
                 const Value sesja = p.pID_SESJI.empty() ? Value() : Value(p.pID_SESJI);
                 UstawParametry(m.sp("spDodajLog"), {{"@P_ID_FIRMY", Value(p.pID_FIRMY)},
                                                     {"@P_ID_DOKUMENTU", Value(p.pID_DOKUMENTU)},
                                                     {"@P_TYP", Value(typ)},
                                                     {"@P_NAZWA", Value(p.pNAZWA)},
                                                     {"@P_MPZ", Value(p.pMPZ)},
                                                     {"@P_DATA_WYSTAWIENIA", p.pDATA_WYSTAWIENIA},
                                                     {"@P_BLAD", Value(bladDoZapisu)},
                                                     {"@P_ID_SESJI", sesja}})
                     .execProc();
             });
}

void UsunLogDokumentu(TKsiegowanie& m, const ParametryLoguDokumentu& p, std::string& pblad, int& wynik) {
    pblad.clear();
    WpisLogu(m, "HurtUsunLog", "Wystąpił błąd podczas usuwania log-u -> ", p, pblad, wynik,
             [&](const std::string& typ) {
                 UstawParametry(m.sp("spUsunLog"), {{"@P_ID_FIRMY", Value(p.pID_FIRMY)},
                                                    {"@P_ID_DOKUMENTU", Value(p.pID_DOKUMENTU)},
                                                    {"@P_TYP", Value(typ)}})
                     .execProc();
             });
}

void metody::HurtDodajLog(TKsiegowanie& m, BSTR plogin, LONG pID_FIRMY, BSTR pID_DOKUMENTU, BSTR pTYP, BSTR pNAZWA,
                          BSTR pMPZ, VARIANT pDATA_WYSTAWIENIA, BSTR* pblad, BSTR pID_SESJI, LONG* wynik) {
    std::string blad = TekstZCom(*pblad);
    int w = WynikBlad;
    DodajLogDokumentu(m,
                      {TekstZCom(plogin), pID_FIRMY, TekstZCom(pID_DOKUMENTU), TekstZCom(pTYP), TekstZCom(pNAZWA),
                       TekstZCom(pMPZ), com::valueFromVariant(pDATA_WYSTAWIENIA), TekstZCom(pID_SESJI)},
                      blad, w);
    UstawTekstCom(pblad, std::string_view(blad));
    *wynik = w;
}

void metody::HurtUsunLog(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pID_FIRMY, BSTR pID_DOKUMENTU, BSTR pTYP,
                         LONG* wynik) {
    std::string blad;
    int w = WynikBlad;
    ParametryLoguDokumentu p;
    p.plogin = TekstZCom(plogin);
    p.pID_FIRMY = pID_FIRMY;
    p.pID_DOKUMENTU = TekstZCom(pID_DOKUMENTU);
    p.pTYP = TekstZCom(pTYP);
    UsunLogDokumentu(m, p, blad, w);
    UstawTekstCom(pblad, std::string_view(blad));
    *wynik = w;
}

}  // namespace dravolen::service
