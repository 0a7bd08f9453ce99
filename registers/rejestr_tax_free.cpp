/*
 * Posts one Tax Free register in a single call and leaves a result code and an error text in the
 * caller's result object. The checks that need no database come first, then the login, then a
 * fixed table of steps in which a step returning false ends the run. The steps hand their findings
 * on through members: the packets' rows, the identifiers looked up, the chosen tax date and the
 * document. The accounts and a new document are written before the register's own transaction,
 * which holds the receipt, the header, the positions and the key. The result starts as an error
 * and becomes a success in the last step, after the commit.
 */
#include "registers/rejestr_tax_free.h"

#include <exception>
#include <memory>
#include <span>
#include <stdexcept>

#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "registers/wyszukiwania_rejestru.h"
#include "service/dokument_ksiegowy.h"
#include "service/kroki_silnika.h"
#include "service/ksiegowanie.h"
#include "service/pakiety.h"
#include "service/przebieg_metody.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::registers {

// The database does the comparing: the answer is the procedure's own result, which Porownanie
// reads against the WynikSprawdzeniaRejestru constants. The net and VAT amounts are totals of the
// whole register, not those of one position.
int SprawdzRejestrTaxFree(service::TKsiegowanie& m, const std::string& idRejestruAlt, const std::string& transakcja,
                          Currency kwota, Currency kwotaNetto, Currency kwotaVat) {
    return service::WykonajIZwrocWynik(service::UstawParametry(m.sp("spSprawdzRejestrTaxFree_5_7_0"),
                                                               {{"@ID_REJESTRU_ALT", idRejestruAlt},
                                                                {"@TRANSAKCJA", transakcja},
                                                                {"@KWOTA", kwota},
                                                                {"@KWOTA_NETTO", kwotaNetto},
                                                                {"@KWOTA_VAT", kwotaVat}}));
}

namespace {

using ado::TRADOStoredProc;
using datasets::TClientDataSet;

// The literals here are UTF-8 while the answers go out in Windows-1250, so a literal with Polish
// letters passes through here before it is joined with a parameter or an exception's text.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// One value for both dictionary lookups and for the new document, so that all three work under the
// same kind.
constexpr const char* kRodzaj = "TXF";

// One object serves one call. It keeps references to the engine, the parameters and the result, so
// these must outlive it, and its working members are not reset for a second run.
class KsiegowanieTaxFree {
  public:
    // szukaj_ is given k_, so k_ has to stay declared before it: members are initialised in the
    // order of their declaration, not in the order of this list.
    KsiegowanieTaxFree(service::TKsiegowanie& m, const ParametryRejestruTaxFree& p, WynikRejestru& w)
        : m_(m),
          p_(p),
          w_(w),
          k_(m, w.pblad, "HurtRejestrTaxFreeDodaj"),
          szukaj_(m, k_, p) {}

    void Wykonaj() {
        w_.pblad.clear();
        // Set before the first check, so a step that refuses has only to give its text. Porownanie
        // and Wynik are the two places that change it.
        w_.wynik = service::WynikBlad;
        // Refused before the login: an empty identifier (without a log
        // line) and a tax-date kind that is none of the three.
        if (!IdentyfikatorRejestru(k_, p_.pID_REJESTRU_ALT)) return;
        // More than a check: it also stores the chosen date in dataObowiazku_, which Naglowek
        // writes later.
        if (!DataObowiazku()) return;
        if (!service::ZalogujLubZglos(m_, p_.plogin, k_.kontekst(), w_.pblad)) return;
        std::u16string blad;
        if (service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) != 0) {
            // Closed by hand, since BlokKoncowy belongs to the steps and these have not started
            // yet.
            m_.ZamknijPolaczenie();
            k_.Odpowiedz(text::utf16ToCp1250(blad));
            return;
        }
        service::WykonajKroki(*this, Kroki(), &KsiegowanieTaxFree::BlokKoncowy);
    }

  private:
    using Krok = bool (KsiegowanieTaxFree::*)();
    // The order carries the data. Pakiety fills the rows that Porownanie adds up, Wyszukiwania
    // finds the centres and the document that NowyDokument needs, KontaVat completes the rows that
    // Rejestr writes. Porownanie stands before every step that writes, so a register posted before
    // creates no accounts. The table is static, so the span stays valid after the return.
    static std::span<const Krok> Kroki() {
        static constexpr Krok kroki[] = {
            &KsiegowanieTaxFree::Pakiety,        &KsiegowanieTaxFree::RokObrotowy,
            &KsiegowanieTaxFree::Wyszukiwania,   &KsiegowanieTaxFree::Porownanie,
            &KsiegowanieTaxFree::KontoProwizji,  &KsiegowanieTaxFree::KontoZwrotu,
            &KsiegowanieTaxFree::KontaVat,       &KsiegowanieTaxFree::NowyDokument,
            &KsiegowanieTaxFree::Rejestr,        &KsiegowanieTaxFree::Wynik,
        };
        return kroki;
    }

    // "G", "V" or "T" in any letter case choose the date of the tax
    // obligation; the refusal names the value as the caller wrote it.
    bool DataObowiazku() {
        // Only the comparison uses the upper-case copy. For "v" the date is pZWROT_VAT_DATA, while
        // the header still receives "v" as the caller gave it.
        const std::string wg = text::upperAscii(p_.pDATA_OB_PODATK_WG);
        if (wg == "G")
            dataObowiazku_ = p_.pDATA_PRZEKR_GRANICY;
        else if (wg == "V")
            dataObowiazku_ = p_.pZWROT_VAT_DATA;
        else if (wg == "T")
            dataObowiazku_ = p_.pDATA_WYDRUKU_TAX_FREE;
        else
            return k_.Koniec(cp("Niepoprawny rodzaj daty obowiązku podatkowego -> ") + "\"" + p_.pDATA_OB_PODATK_WG +
                             "\"");
        return true;
    }

    // Each packet in a dataset of its own; one without rows fails the call.
    bool Pakiety() {
        pozycje_ = std::make_unique<TClientDataSet>();
        paragon_ = std::make_unique<TClientDataSet>();
        // These rows are written to later, when KontaVat fills in ID_KONTA_VAT; the receipt's rows
        // are only read.
        service::WczytajPakietRoboczy(*pozycje_, p_.pPozycje);
        // Thrown and not answered through k_, unlike the refusals of the other steps: nothing in
        // this step catches it, so it leaves as an exception.
        if (service::PakietPusty(*pozycje_)) throw std::runtime_error(cp("Nie można zaksięgować rejestru bez pozycji"));
        service::WczytajPakiet(*paragon_, p_.pPozycjeParagonu);
        if (service::PakietPusty(*paragon_)) throw std::runtime_error(cp("Brak pozycji paragonu"));
        return true;
    }

    // The year's identifier goes into the header and into each register position as @ID_ROK.
    bool RokObrotowy() { return szukaj_.RokObrotowy(idRok_); }

    // A cost centre of the same symbol as the profit centre is the profit
    // centre; any other one is looked up, and one not found is refused.
    bool CentrumKosztow(const std::string& symbol, Value& id) {
        // Relies on idMpz_ being looked up already. With "A1" as both pMPZ and pPROWIZJA_MPK the
        // second lookup is skipped and idMpkProwizji_ takes the value of idMpz_. The symbols are
        // compared exactly, letter case included.
        if (symbol == p_.pMPZ) {
            id = idMpz_;
            return true;
        }
        return szukaj_.Centrum(symbol, id, "Nie odnaleziono MPK o podanym symbolu (",
                               "Błąd podczas odczytywania identyfikatora MPK_PROWIZJI -> ", true);
    }

    // The chain stops at the first lookup that fails. The profit centre must stay ahead of the two
    // cost centres, because CentrumKosztow may reuse its identifier, and ahead of the document,
    // which is searched for by it.
    bool Wyszukiwania() {
        if (!szukaj_.SlownikRejestrow(kRodzaj, idRejestruSlownik_, true) || !szukaj_.SlownikDokumentow(kRodzaj) ||
            !szukaj_.Centrum(p_.pMPZ, idMpz_, "Nie odnaleziono MPZ o podanym symbolu (",
                             "Błąd podczas odczytywania identyfikatora MPZ -> ", true) ||
            !CentrumKosztow(p_.pPROWIZJA_MPK, idMpkProwizji_) || !CentrumKosztow(p_.pZWROT_VAT_MPK, idMpkZwrotu_))
            return false;
        // Finding no document is not a refusal here: a count of 0 sends NowyDokument to create
        // one. Only an exception ends the step.
        try {
            idDokumentu_ = szukaj_.DokumentNrObcy(idMpz_, Value(), iloscDokumentow_);
            return true;
        } catch (const std::exception& e) {
            return k_.Koniec(cp("Błąd podczas odczytywania parametrów dokumentu -> ") + e.what());
        }
    }

    // A register posted before under the identifier: the same answers
    // 90001 without a text, one that differs is refused.
    bool Porownanie() {
        try {
            Currency netto, vat;
            // The check takes one net and one VAT total, so the rows are added up first: positions
            // of 100.00 and 50.00 net are sent as 150.00.
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                netto.scaled += pozycje_->FieldByName("KWOTA_NETTO").asCurrency().scaled;
                vat.scaled += pozycje_->FieldByName("KWOTA_VAT").asCurrency().scaled;
            }
            const int odpowiedz = SprawdzRejestrTaxFree(m_, p_.pID_REJESTRU_ALT, p_.pTRANSAKCJA, p_.pKWOTA, netto, vat);
            namespace Odp = service::WynikSprawdzeniaRejestru;
            if (odpowiedz == Odp::Identyczny) {
                // The false below ends the run without being an error: the text stays empty, as
                // Wykonaj cleared it, and no account, document or register is written for the
                // repeated call.
                w_.wynik = service::WynikJuzZaksiegowano;
                return false;
            }
            if (odpowiedz == Odp::InnyNaglowek)
                return k_.Koniec(cp("Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pola "
                                    "\"TRANSAKCJA\", lub \"KWOTA\" -> ") +
                                 p_.pID_REJESTRU_ALT);
            if (odpowiedz == Odp::InnePozycje)
                return k_.Koniec(cp("Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne "
                                    "pozycje rejestru -> ") +
                                 p_.pID_REJESTRU_ALT);
            // Any answer other than the three above lets the posting go on.
            return true;
        } catch (const std::exception& e) {
            return k_.Koniec(cp("Błąd podczas sprawdzania rejestru TaxFree -> ") + e.what());
        }
    }

    // A required account, checked and created in its own transaction.
    bool KontoWymagane(const std::string& konto, const char* brak, const char* prefiks) {
        // Refused before the database is asked, so an empty symbol never reaches the account
        // creation.
        if (konto.empty()) return k_.Koniec(cp(brak));
        try {
            // The returned identifier is dropped, because the header stores these two accounts by
            // symbol; the VAT accounts in KontaVat are kept by identifier. The account is not part
            // of the register's transaction, so it stays even when Rejestr fails later.
            service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, Value(konto), p_.pROK, p_.pMIESIAC);
            return true;
        } catch (const std::exception& e) {
            return k_.KoniecZapisu(cp(prefiks) + e.what());
        }
    }
    bool KontoProwizji() {
        return KontoWymagane(p_.pPROWIZJA_KONTO, "Konto prowizji jest wymagane", "Błąd podczas tworzenia konta prowizji -> ");
    }
    bool KontoZwrotu() {
        return KontoWymagane(p_.pZWROT_VAT_KONTO, "Konto zwrotu VAT jest wymagane",
                             "Błąd podczas tworzenia konta zwrotu VAT -> ");
    }

    // The VAT account of each position with one: created when missing, and
    // its identifier written into the row's ID_KONTA_VAT.
    bool KontaVat() {
        // Two levels of catch give two texts: the inner one is for a failed account, the outer one
        // for a failure in reading or writing the rows themselves.
        try {
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                const Value konto = pozycje_->FieldByName("KONTO_VAT");
                // A position without an account is allowed. Its ID_KONTA_VAT is left untouched
                // here and PozycjeRejestru passes it on as it stands.
                if (konto.asString().empty()) continue;
                Value idKonta;
                try {
                    idKonta = service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, konto, p_.pROK, p_.pMIESIAC);
                } catch (const std::exception& e) {
                    return k_.KoniecZapisu(cp("Błąd podczas tworzenia konta vat -> ") + e.what());
                }
                service::ZapiszPoleWiersza(*pozycje_, "ID_KONTA_VAT", idKonta);
            }
            return true;
        } catch (const std::exception& e) {
            return k_.KoniecZapisu(cp("Błąd podczas dodawania rejestru TaxFree -> ") + e.what());
        }
    }

    // A new document only when the lookup found none.
    bool NowyDokument() {
        // With a document found, idDokumentu_ already holds its identifier and the register joins
        // that document.
        if (iloscDokumentow_ != 0) return true;
        try {
            // The identifier is made here and not read back from the database, so the same value
            // creates the document and later ties the header to it.
            idDokumentu_ = service::NowyGuid();
            szukaj_.NowyDokument(idDokumentu_, idMpz_, kRodzaj);
            return true;
        } catch (const std::exception& e) {
            return k_.KoniecZapisu(cp("Błąd podczas odczytywania parametrów dokumentu -> ") + e.what());
        }
    }

    // The receipt with its positions, the header, its positions and the
    // key: one transaction. Its failure leaves nothing of it, and the
    // document goes when the database finds it empty.
    bool Rejestr() {
        try {
            m_.RozpocznijTransakcje();
            // The order follows the references: the header names the receipt by pID_PARAGONU, and
            // the positions name the header by pID_REJESTRU_ALT.
            Paragon();
            Naglowek();
            PozycjeRejestru();
            // The register's identifier is entered both as the key and as the register it points
            // to; the remaining links are null.
            service::UstawParametry(m_.sp("spDodajKluczeObce"), {{"@ID_KLUCZ_OBCY", p_.pID_REJESTRU_ALT},
                                                                 {"@ID_REJESTRU_ALT", p_.pID_REJESTRU_ALT},
                                                                 {"@ID_KSIEGOWANIA_ALT", Value()},
                                                                 {"@MPZ", Value()},
                                                                 {"@ID_FIRMY", Value()}})
                .execProc();
            m_.ZatwierdzTransakcje();
            return true;
        } catch (const std::exception& e) {
            // Reported before the document is dealt with, so the cause of the failure comes first
            // and a text from the removal is added to it.
            k_.KoniecZapisu(cp("Błąd podczas dodawania rejestru TaxFree -> ") + e.what());
            if (idDokumentu_.isNull()) return false;
            std::string blad;
            // Asked for a document found by the lookup as well as for a new one. One that holds
            // other entries stays, since only an empty document is removed.
            service::UsunPustyDokument(m_, idDokumentu_.asString(), blad);
            if (!blad.empty()) k_.Dopisz(blad);
            return false;
        }
    }

    // The receipt is stored under its own identifier: pID_PARAGONU goes into the parameter named
    // @P_ID_REJESTRU_ALT, for the receipt and for each of its positions. Its amount is the same
    // pKWOTA that the header takes as gross.
    void Paragon() {
        service::UstawParametry(m_.sp("spDodajParagonTaxFree_5_7_0"), {{"@P_ID_REJESTRU_ALT", p_.pID_PARAGONU},
                                                                      {"@P_ID_FIRMY", p_.pID_FIRMY},
                                                                      {"@P_ID_KONTRAHENTA", p_.pID_KONTRAHENTA},
                                                                      {"@P_ID_KONTRAHENTA_WYSTAWCY", Value()},
                                                                      {"@P_TRANSAKCJA", p_.pTRANSAKCJA},
                                                                      {"@P_ROK", p_.pROK},
                                                                      {"@P_MIESIAC", p_.pMIESIAC},
                                                                      {"@P_KOMENTARZ", p_.pKOMENTARZ},
                                                                      {"@P_DATA_WYSTAWIENIA", p_.pDATA_WYSTAWIENIA},
                                                                      {"@P_DATA_SPRZEDAZY", p_.pDATA_SPRZEDAZY},
                                                                      {"@P_KWOTA", p_.pKWOTA},
                                                                      {"@P_WALUTA", Currency{}},
                                                                      {"@P_RODZAJ_PARAGONU", "UTW_W"}})
            .execProc();
        // One procedure object serves all the rows. Each pass sets the full list of parameters, so
        // no value of the previous row is carried over; a parameter added for some rows only would
        // break that.
        TRADOStoredProc& sp = m_.sp("spDodajPozycjeParagonuTaxFree_5_7_0");
        for (paragon_->First(); !paragon_->Eof(); paragon_->Next())
            service::UstawParametry(sp, {{"@P_ID_POZYCJI_ALT", service::NowyGuid()},
                                         {"@P_ID_REJESTRU_ALT", p_.pID_PARAGONU},
                                         {"@P_ID_FIRMY", p_.pID_FIRMY},
                                         {"@P_SYMBOL_ST_VAT", paragon_->FieldByName("SYMBOL_ST_VAT")},
                                         {"@P_KWOTA_NETTO", paragon_->FieldByName("KWOTA_NETTO")},
                                         {"@P_KWOTA_VAT", paragon_->FieldByName("KWOTA_VAT")},
                                         {"@P_KOMENTARZ", paragon_->FieldByName("KOMENTARZ")}})
                .execProc();
    }

    // The commission and the VAT refund are parts of the header, each with a new identifier of its
    // own, an account symbol and a centre identifier. All three possible tax dates are written,
    // and the chosen one again as @DATA_OB_PODATK: for "T" it equals @DATA_WYDRUKU_TAX_FREE.
    void Naglowek() {
        service::UstawParametry(m_.sp("spDodajRejestrTaxFree_5_7_0"),
                                {{"@ID_REJESTRU_ALT", p_.pID_REJESTRU_ALT},
                                 {"@ID_REJESTRU_ALT_PARAGONU", p_.pID_PARAGONU},
                                 {"@ID_DOKUMENTU_ALT", idDokumentu_},
                                 {"@ID_KONTRAHENTA", p_.pID_KONTRAHENTA},
                                 {"@ID_MPZ", idMpz_},
                                 {"@ID_FIRMY", p_.pID_FIRMY},
                                 {"@ROK", p_.pROK},
                                 {"@MIESIAC", p_.pMIESIAC},
                                 {"@ID_REJESTRU_SL", Value()},
                                 {"@ID_REJESTRU_SLOWNIK", idRejestruSlownik_},
                                 {"@NUMER", Value()},
                                 {"@TRANSAKCJA", p_.pTRANSAKCJA},
                                 {"@WYROZNIK", "OUPA"},
                                 {"@KWOTA_BRUTTO", p_.pKWOTA},
                                 {"@ID_PROWIZJI", service::NowyGuid()},
                                 {"@PROWIZJA_PROCENT", p_.pPROWIZJA_PROCENT},
                                 {"@PROWIZJA_KWOTA", p_.pPROWIZJA_KWOTA},
                                 {"@PROWIZJA_KONTO", p_.pPROWIZJA_KONTO},
                                 {"@PROWIZJA_ID_MPK", idMpkProwizji_},
                                 {"@ID_ZWROT_VAT", service::NowyGuid()},
                                 {"@ZWROT_VAT_KWOTA", p_.pZWROT_VAT_KWOTA},
                                 {"@ZWROT_VAT_KONTO", p_.pZWROT_VAT_KONTO},
                                 {"@ZWROT_VAT_ID_MPK", idMpkZwrotu_},
                                 {"@ZWROT_VAT_DATA", p_.pZWROT_VAT_DATA},
                                 {"@DATA_PRZEKR_GRANICY", p_.pDATA_PRZEKR_GRANICY},
                                 {"@DATA_WYDRUKU_TAX_FREE", p_.pDATA_WYDRUKU_TAX_FREE},
                                 {"@DATA_OB_PODATK_WG", p_.pDATA_OB_PODATK_WG},
                                 {"@DATA_OB_PODATK", dataObowiazku_},
                                 {"@KOMENTARZ", p_.pKOMENTARZ},
                                 {"@ID_ROK", idRok_}})
            .execProc();
    }

    // Must run after KontaVat, which puts the account identifiers into the rows read here, and
    // inside the transaction opened by Rejestr.
    void PozycjeRejestru() {
        TRADOStoredProc& sp = m_.sp("spDodajPozycjeRejestruTaxFree_5_7_0");
        for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next())
            service::UstawParametry(sp, {{"@ID_POZYCJI_ALT", service::NowyGuid()},
                                         {"@ID_REJESTRU_ALT", p_.pID_REJESTRU_ALT},
                                         {"@ID_FIRMY", p_.pID_FIRMY},
                                         {"@SYMBOL_ST_VAT", pozycje_->FieldByName("SYMBOL_ST_VAT")},
                                         {"@KWOTA_NETTO", pozycje_->FieldByName("KWOTA_NETTO")},
                                         {"@ID_KONTA_VAT", pozycje_->FieldByName("ID_KONTA_VAT")},
                                         {"@KWOTA_VAT", pozycje_->FieldByName("KWOTA_VAT")},
                                         {"@KOMENTARZ", pozycje_->FieldByName("KOMENTARZ")},
                                         {"@ID_ROK", idRok_}})
                .execProc();
    }

    // Has to stay the last step: it is reached only when each step before it returned true, so
    // success is reported after the commit and not earlier.
    bool Wynik() {
        w_.wynik = service::WynikWykonano;
        return true;
    }

    // Works whichever step ended the run: resetting a dataset that Pakiety had not yet created
    // does nothing.
    void BlokKoncowy() {
        m_.ZamknijPolaczenie();
        pozycje_.reset();
        paragon_.reset();
    }

    service::TKsiegowanie& m_;
    const ParametryRejestruTaxFree& p_;
    WynikRejestru& w_;
    const service::KoniecKroku k_;
    const WyszukiwaniaRejestru szukaj_;

    // Working values of the call.
    DateTime dataObowiazku_;
    std::int32_t idRok_ = 0;
    // Null until Wyszukiwania fills them; a null idDokumentu_ makes Rejestr skip the removal of
    // the document.
    Value idRejestruSlownik_, idMpz_, idMpkProwizji_, idMpkZwrotu_, idDokumentu_;
    std::int32_t iloscDokumentow_ = 0;
    // Null until Pakiety creates them. The later steps use them without a check, which holds only
    // while Pakiety stays ahead of them in the table.
    std::unique_ptr<TClientDataSet> pozycje_, paragon_;
};

}  // namespace

// The working object lives for this one call, so nothing is carried from one posting to the next
// except what the engine m itself keeps.
void DodajRejestrTaxFree(service::TKsiegowanie& m, const ParametryRejestruTaxFree& p, WynikRejestru& w) {
    KsiegowanieTaxFree(m, p, w).Wykonaj();
}

}  // namespace dravolen::registers
