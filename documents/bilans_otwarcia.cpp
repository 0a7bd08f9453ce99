// The opening balance: one posting per call, in the month's BO document of
// the symbol and profit centre, found by its external number (YYYY-MM of
// the posting's issue date) or created with it; the posting and its
// foreign key in one transaction.
#include "documents/bilans_otwarcia.h"

#include "documents/kroki.h"
#include "platform/text/oledate.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::documents {
namespace {

using ado::TRADOStoredProc;

// Used both to check the symbol and as the type of a new header, so the two cannot drift apart.
constexpr const char* kTypBilansu = "BO";

// One call's work. The steps share idMpz_, idDokumentu_ and numerObcy_, which Przygotowanie fills,
// so it has to run first. The object holds references to the parameters and the result and must
// not outlive the call.
class BilansOtwarcia {
public:
    BilansOtwarcia(service::TKsiegowanie& m, const char* kontekst, const ParametryBilansuOtwarcia& p,
                   WynikDokumentuMagazynowego& w)
        : m_(m), kontekst_(kontekst), p_(p), w_(w) {}

    void Wykonaj() { WykonajKrokiMetody(m_, p_.plogin, w_.pblad, w_.wynik, kontekst_, [&] { Kroki(); }); }

private:
    void Kroki() {
        Krok("Błąd podczas odczytywania parametrów dokumentu -> ", [&] { Przygotowanie(); });
        // Stands before the header is made, so a posting that is already booked or conflicts ends
        // the call without a new document.
        Krok("Błąd podczas sprawdzania księgowania -> ", [&] { SprawdzKsiegowanie(); });
        // Null means the look-up found no document; Naglowek then sets the identifier, so
        // Ksiegowanie has one on either path.
        if (idDokumentu_.isNull()) Krok("Błąd podczas odczytywania parametrów dokumentu -> ", [&] { Naglowek(); }, true);
        Krok("Błąd podczas dodawania ksiegowań bilansu otwarcia -> ", [&] { Ksiegowanie(); }, true);
        // Reached only when no step threw.
        w_.wynik = service::WynikWykonano;
    }

    void Przygotowanie() {
        Krok("Błąd podczas odczytywania identyfikatora MPZ -> ", [&] {
            idMpz_ = ZwrocIdMpz(m_, p_.pID_FIRMY, p_.pMPZ);
            // An unknown centre would go into the document look-up and the
            // header as Null: refused before anything is written.
            if (idMpz_.isNull() && !text::trim(p_.pMPZ).empty())
                throw KoniecKroku{cp("Nie odnaleziono MPZ o podanym symbolu (") + p_.pMPZ + ")"};
        });
        SprawdzSymbolDokumentu(m_, p_.pID_FIRMY, p_.pSYMBOL_DOKUMENTU, kTypBilansu);
        Krok("Błąd podczas odczytywania identyfikatora MPK -> ", [&] {
            // Equal symbols reuse the identifier just read. Unlike the MPZ, a Null here is refused
            // even for an empty symbol. The identifier serves only this check; the posting sends
            // the symbol.
            const Value idMpk = p_.pMPK == p_.pMPZ ? idMpz_ : ZwrocIdMpz(m_, p_.pID_FIRMY, p_.pMPK);
            if (idMpk.isNull()) throw KoniecKroku{cp("Nie odnaleziono MPK o podanym symbolu (") + p_.pMPK + ")"};
        });
        Krok("Błąd podczas tworzenia konta brutto -> ",
             [&] { service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, Value(p_.pKONTO), p_.pROK, p_.pMIESIAC); }, true);
        if (p_.pSYMBOL_WALUTY.empty()) throw KoniecKroku{cp("Symbol waluty musi zostać podany")};
        // Compared exactly: "PLN" alone passes, and an empty symbol has already had its own
        // message.
        if (p_.pSYMBOL_WALUTY != "PLN") throw KoniecKroku{cp("W tej wersji waluta nie jest obsługiwana"), false};
        // Taken from the posting's date, not from pROK and pMIESIAC or the document's date: a
        // posting issued on 5 March 2024 looks for "2024-03".
        numerObcy_ = NumerObcyBilansu(p_.pDATA_WYSTAWIENIA);
        Value ilosc;
        // An id answered is used whatever the count says.
        idDokumentu_ = service::ZwrocDokumentNrObcy(m_, p_.pID_FIRMY, idMpz_, p_.pSYMBOL_DOKUMENTU,
                                                    p_.pDATA_WYSTAWIENIA_DOK, p_.pROK, p_.pMIESIAC, Value(), ilosc,
                                                    numerObcy_);
    }

    void SprawdzKsiegowanie() {
        // The last three parameters are answers: they go in empty and are read back after the
        // procedure has run.
        TRADOStoredProc& sp = service::UstawParametry(m_.sp("spSprawdzZapisy"),
                                                      {{"@PID_DOKUMENTU_ALT", idDokumentu_},
                                                       {"@PID_KSIEGOWANIA_ALT", p_.pID_KSIEGOWANIA},
                                                       {"@PKONTO", p_.pKONTO},
                                                       {"@PMPK", p_.pMPK},
                                                       {"@PKWOTA_WN", p_.pKWOTA_WN},
                                                       {"@PKWOTA_MA", p_.pKWOTA_MA},
                                                       {"@PKOMENTARZ", p_.pKOMENTARZ},
                                                       {"@PWYROZNIK", p_.pWYROZNIK},
                                                       {"@PTRANSAKCJA", p_.pTRANSAKCJA},
                                                       {"@PKOREKTA", p_.pKOREKTA},
                                                       {"@PTERMIN_ZAPLATY", Value(p_.pTERMIN_ZAPLATY)},
                                                       {"@PDATA_WYSTAWIENIA", Value(p_.pDATA_WYSTAWIENIA)},
                                                       {"@PNIE_ODNALEZIONO_DOKUMENTU", std::string()},
                                                       {"@PNIE_ODNALEZIONO_KSIEGOWANIA", std::string()},
                                                       {"@PNIEZGODNE_KSIEGOWANIE", std::string()}});
        sp.execProc();
        // Three outcomes: a posting not found goes on to be booked, one found with other values is
        // refused with its transaction in the message, and one found without a mismatch ends the
        // call as already booked.
        if (sp.param("@PNIE_ODNALEZIONO_KSIEGOWANIA").asString() == "T") return;
        if (sp.param("@PNIEZGODNE_KSIEGOWANIE").asString() == "T")
            throw KoniecKroku{cp("Zapis o podanym identyfikatorze został już zaksięgowany, ale ma niezgodne wartości -> ") +
                              p_.pTRANSAKCJA};
        throw KoniecKroku{std::string(), false, false, service::WynikJuzZaksiegowano};
    }

    // Runs before Ksiegowanie opens its transaction, so the header is not part of it. Year and
    // month are the caller's, as in the look-up.
    void Naglowek() {
        service::NowyDokumentKsiegowy n;
        n.idDokumentuAlt = service::NowyGuid();
        n.idFirmy = p_.pID_FIRMY;
        n.idMpz = idMpz_;
        n.dataWystawienia = Value(p_.pDATA_WYSTAWIENIA_DOK);
        n.symbolDokumentu = p_.pSYMBOL_DOKUMENTU;
        n.typDokumentu = kTypBilansu;
        n.rok = p_.pROK;
        n.miesiac = p_.pMIESIAC;
        n.symbolWaluty = Value(p_.pSYMBOL_WALUTY);
        n.kurs = Value(p_.pKURS);
        n.opis = Value(numerObcy_);
        // The same number Przygotowanie searches by; without it a later call for the month would
        // not find this document.
        n.nrObcy = Value(numerObcy_);
        // The identifier is made here and not by the database, so the posting can use it without
        // reading the header back.
        idDokumentu_ = n.idDokumentuAlt;
        service::DodajDokumentKsiegowy(m_, n);
    }

    // The commit comes last: an exception from the posting or from its key row skips it, so
    // neither is committed without the other.
    void Ksiegowanie() {
        m_.RozpocznijTransakcje();
        DodajKsiegowanieBA(m_, idDokumentu_,
                           {.idKsiegowaniaAlt = Value(p_.pID_KSIEGOWANIA),
                            .konto = Value(p_.pKONTO),
                            .kwotaWn = Value(p_.pKWOTA_WN),
                            .kwotaMa = Value(p_.pKWOTA_MA),
                            .mpk = Value(p_.pMPK),
                            .komentarz = Value(p_.pKOMENTARZ),
                            .wyroznik = Value(p_.pWYROZNIK),
                            .transakcja = Value(p_.pTRANSAKCJA),
                            .korekta = Value(p_.pKOREKTA),
                            .terminZaplaty = Value(p_.pTERMIN_ZAPLATY),
                            .dataWystawienia = Value(p_.pDATA_WYSTAWIENIA)});
        // The posting's own identifier serves as the foreign key and as the register identifier.
        service::UstawParametry(m_.sp("spDodajKluczeObce"), {{"@ID_KLUCZ_OBCY", p_.pID_KSIEGOWANIA},
                                                             {"@ID_REJESTRU_ALT", p_.pID_KSIEGOWANIA},
                                                             {"@MPZ", p_.pMPZ},
                                                             {"@ID_FIRMY", p_.pID_FIRMY}})
            .execProc();
        m_.ZatwierdzTransakcje();
    }

    service::TKsiegowanie& m_;
    const char* kontekst_;
    const ParametryBilansuOtwarcia& p_;
    WynikDokumentuMagazynowego& w_;
    // A Null idMpz_ after Przygotowanie means that no centre was named, as an unknown name is
    // refused; idDokumentu_ is Null until a document is found or created.
    Value idMpz_, idDokumentu_;
    std::string numerObcy_;
};

}  // namespace

// The month is padded to two digits, so a month has one spelling: March 2024 gives "2024" + "-0" +
// "3", December "2024" + "-" + "12". The look-up depends on it.
std::string NumerObcyBilansu(const DateTime& dataWystawienia) {
    const text::DateParts d = text::decodeDate(dataWystawienia.days);
    return std::to_string(d.year) + (d.month < 10 ? "-0" : "-") + std::to_string(d.month);
}

// The working object is a temporary inside the lambda, so nothing it gathered passes from one call
// to the next.
void DodajBilansOtwarcia(service::TKsiegowanie& m, const char* kontekst, const ParametryBilansuOtwarcia& p,
                         const WyjsciaDokumentuMagazynowego& wy) {
    WykonajIZwroc<WynikDokumentuMagazynowego>(wy,
                                              [&](WynikDokumentuMagazynowego& w) { BilansOtwarcia(m, kontekst, p, w).Wykonaj(); });
}

}  // namespace dravolen::documents
