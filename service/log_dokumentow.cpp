/*
 * Records or deletes a document's log entries through two stored procedures. Both methods run
 * through ZapiszLogDokumentu, which logs in, checks the version, turns the method name in pTYP
 * into a type code and calls the function held by the operation it was given. The operation also
 * supplies the log context and the error prefix, so the shared path has no branch between adding
 * and deleting.
 */
#include "service/log_dokumentow.h"

#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/odpowiedz_com.h"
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

// Names are compared with both sides upper-cased and the first match wins, so a second row with
// the same name in another case would never be reached.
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

void DodajWpis(TKsiegowanie& m, const ParametryLoguDokumentu& p, const std::string& typ) {
    // An empty session identifier is no session: the entry is recorded
    // without one rather than refused.
    const Value sesja = p.pID_SESJI.empty() ? Value() : Value(p.pID_SESJI);
    UstawParametry(m.sp("spDodajLog"), {{"@P_ID_FIRMY", Value(p.pID_FIRMY)},
                                        {"@P_ID_DOKUMENTU", Value(p.pID_DOKUMENTU)},
                                        {"@P_TYP", Value(typ)},
                                        {"@P_NAZWA", Value(p.pNAZWA)},
                                        {"@P_MPZ", Value(p.pMPZ)},
                                        {"@P_DATA_WYSTAWIENIA", p.pDATA_WYSTAWIENIA},
                                        {"@P_BLAD", Value(p.pblad)},
                                        {"@P_ID_SESJI", sesja}})
        .execProc();
}

// Passes firm, document and type alone; the name, pMPZ and session given by the caller do not
// narrow the deletion.
void UsunWpisy(TKsiegowanie& m, const ParametryLoguDokumentu& p, const std::string& typ) {
    UstawParametry(m.sp("spUsunLog"), {{"@P_ID_FIRMY", Value(p.pID_FIRMY)},
                                       {"@P_ID_DOKUMENTU", Value(p.pID_DOKUMENTU)},
                                       {"@P_TYP", Value(typ)}})
        .execProc();
}

}  // namespace

// The extern declarations in the header give these constants external linkage; a namespace-scope
// const is otherwise local to its file.
const OperacjaLoguDokumentu kDodanieLogu = {"HurtDodajLog", "Wystąpił błąd podczas dodawania log-u -> ", DodajWpis};
const OperacjaLoguDokumentu kUsuniecieLogu = {"HurtUsunLog", "Wystąpił błąd podczas usuwania log-u -> ", UsunWpisy};

// For example, "hurtraportkasowydodaj" gives "RK". An unknown name gives the empty text, which
// ZapiszLogDokumentu still passes on as @P_TYP.
std::string TypLoguDokumentu(std::string_view pTYP) {
    const std::string szukany = text::upperAscii(pTYP);
    for (const auto& t : kTypyLogu)
        if (text::upperAscii(t.metoda) == szukany) return t.kod;
    return {};
}

void ZapiszLogDokumentu(TKsiegowanie& m, const OperacjaLoguDokumentu& o, const ParametryLoguDokumentu& p,
                        const WyjsciaLoguDokumentu& w) {
    // pblad keeps the caller's text until the call has its own answer.
    auto zwroc = [&](const std::string& blad, int wynik) {
        // The empty text frees what the caller passed and leaves a null BSTR, which is how success
        // clears pblad. The recorded text is not affected: p.pblad is a separate std::string.
        UstawTekstCom(w.pblad, std::string_view(blad));
        *w.wynik = wynik;
    };
    *w.wynik = WynikBlad;
    if (Zaloguj(m, p.plogin)) {
        // The cause of a failed login is neither answered nor logged.
        const std::string blad = "Niepoprawny login";
        ZapiszLog(blad, o.kontekst);
        return zwroc(blad, WynikBlad);
    }
    ZamkniecieNaKoniec zamkniecie(m);
    std::u16string bladWersji;
    // A nonzero answer ends the call with wynik still at WynikBlad and pblad as the caller passed
    // it.
    if (SprawdzWersjeVAMFK(m, p.plogin, bladWersji) != 0) return;
    try {
        o.wykonaj(m, p, TypLoguDokumentu(p.pTYP));
    } catch (const std::exception& e) {
        const std::string blad = text::utf8ToCp1250(o.bladOperacji) + e.what();
        ZapiszLog(blad, o.kontekst);
        return zwroc(blad, WynikBlad);
    }
    zwroc({}, WynikWykonano);
}

}  // namespace dravolen::service
