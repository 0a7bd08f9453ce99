/*
 * Posts a settlement invoice's rows into an accounting document and hands back the document's
 * identifier, an error text and a result code. The exported function keeps the result in a local
 * struct and copies it to the caller's pointers on normal return and on an exception alike. The
 * class logs in, runs its steps in a fixed order and closes the connection. The steps share the
 * packet's dataset, the profit centre's identifier and the result, so the packet, the profit
 * centre and the document must be settled before the first posting is written.
 */
#include "documents/faktury_rozliczeniowe.h"

#include <stdexcept>

#include "documents/kroki.h"
#include "platform/com/variant_value.h"
#include "sales/usuwanie_rejestru.h"
#include "sales/wiersze_sprzedazy.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::documents {
namespace {

using ado::TRADOStoredProc;

// Starts out as a failure, so a path that returns early answers WynikBlad unless a step has set
// something else.
struct WynikFakturyRozliczeniowej {
    std::string blad;
    std::int32_t wynik = service::WynikBlad;
    Value pID_DOKUMENTU_ALT;
};

// Serves one call: it keeps references to the parameters and the result, which must outlive it.
class KsiegowanieFakturyRozliczeniowej {
  public:
    KsiegowanieFakturyRozliczeniowej(service::TKsiegowanie& m, const char* kontekst,
                                     const ParametryFakturyRozliczeniowej& p, WynikFakturyRozliczeniowej& w)
        : m_(m), kontekst_(kontekst), p_(p), w_(w) {}

    void Wykonaj() {
        // Copied before the login, so a call that ends early still answers with the identifier it
        // was given.
        w_.pID_DOKUMENTU_ALT = p_.pID_DOKUMENTU_ALT;
        if (!service::ZalogujDoMetody(m_, p_.plogin, w_.blad, kontekst_)) return;
        try {
            Kroki();
        } catch (...) {
            // Reached only by exceptions other than KoniecKroku, which Kroki turns into an answer;
            // the connection is closed before they travel on.
            m_.ZamknijPolaczenie();
            throw;
        }
        m_.ZamknijPolaczenie();
    }

  private:
    void Kroki() {
        try {
            std::u16string blad;
            // Returning here leaves wynik at WynikBlad, and Wykonaj still closes the connection.
            if (service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) != 0) return;
            Pakiet();
            KontrolaKlucza();
            // The final false silences the log only when the check itself fails; a refusal by the
            // dictionary is still logged.
            SprawdzSymbolDokumentu(m_, p_.pID_FIRMY, p_.pSYMBOL_DOKUMENTU, "RS", &p_.pTYP_DOKUMENTU, false);
            Mpz();
            Konta();
            Dokument();
            Ksiegowania();
            w_.wynik = service::WynikWykonano;
        } catch (const KoniecKroku& k) {
            w_.wynik = k.wynik;
            w_.blad = k.tekst;
            if (k.wycofaj) service::WycofajPoBledzie(m_);
            if (k.log) service::ZapiszLog(k.tekst, kontekst_);
        }
    }

    void Pakiet() {
        // The empty-packet error is raised inside the step so that it gets the same prefix as a
        // read failure. Neither is logged or rolled back, as nothing has been written yet.
        Krok("Błąd podczas ksiegowania faktur rozliczeniowych -> ", [&] {
            service::WczytajPakiet(ds_, p_.pKsiegowania);
            if (service::PakietPusty(ds_)) throw std::runtime_error(cp("Ksiegowania nie zawierają pozycji"));
        }, false, false);
    }

    void KontrolaKlucza() {
        int odpowiedz = 0;
        Krok("Błąd podczas sprawdzania ksiegowań faktur rozliczeniowych -> ", [&] {
            odpowiedz = service::WykonajIZwrocWynik(service::UstawParametry(
                m_.sp("spSprawdzKsiegKHFaktRozl"), {{"@ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY}, {"@MPZ", p_.pMPZ}}));
        }, false, false);
        // A non-zero answer means the key is already posted for this profit centre. The separate
        // result code lets the caller tell a repeated call from a failure, and stopping here keeps
        // the repeat from creating accounts or a document.
        if (odpowiedz != 0)
            throw KoniecKroku{cp("Zapis o takim kluczu został zaksięgowany -> ") + p_.pID_KLUCZ_OBCY, false, false,
                              service::WynikJuzZaksiegowano};
    }

    // A profit centre given but unknown is refused before any write: its
    // postings would be filed under a centre the database does not have.
    void Mpz() {
        // An empty symbol may leave idMpz_ Null, and the document is then looked up and created
        // with that Null.
        Krok("Błąd podczas odczytywania identyfikatora MPZ -> ", [&] { idMpz_ = ZwrocIdMpz(m_, p_.pID_FIRMY, p_.pMPZ); });
        if (!p_.pMPZ.empty() && idMpz_.isNull())
            throw KoniecKroku{cp("Nie odnaleziono MPZ o podanym symbolu (") + p_.pMPZ + ")"};
    }

    // Accounts created for earlier rows stay when a later one fails.
    void Konta() {
        // First of two passes over the packet: every row's account is checked or created before
        // the document and the postings that need it.
        for (ds_.First(); !ds_.Eof(); ds_.Next())
            Krok("Błąd podczas tworzenia konta -> ", [&] {
                service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, ds_.FieldByName("KONTO"), p_.pROK, p_.pMIESIAC);
            }, true);
    }

    // The RS document of the symbol, date and period: the one found, or a
    // new one under the caller's identifier (a new GUID when it has none).
    void Dokument() {
        Krok("Błąd podczas odczytywania parametrów dokumentu -> ", [&] {
            Value ilosc;
            const Value znaleziony =
                service::ZwrocDokumentNrObcy(m_, p_.pID_FIRMY, idMpz_, p_.pSYMBOL_DOKUMENTU, p_.pDATA_WYSTAWIENIA,
                                             p_.pROK, p_.pMIESIAC, w_.pID_DOKUMENTU_ALT, ilosc);
            if (!znaleziony.isNull()) {
                if (!ilosc.isNull() && ilosc.asInt32() > 0) w_.pID_DOKUMENTU_ALT = znaleziony;
                return;
            }
            service::NowyDokumentKsiegowy nowy;
            nowy.idDokumentuAlt = w_.pID_DOKUMENTU_ALT.isNull() ? service::NowyGuid() : w_.pID_DOKUMENTU_ALT;
            nowy.idFirmy = p_.pID_FIRMY;
            nowy.idMpz = idMpz_;
            nowy.dataWystawienia = p_.pDATA_WYSTAWIENIA;
            nowy.symbolDokumentu = p_.pSYMBOL_DOKUMENTU;
            nowy.typDokumentu = "RS";
            nowy.rok = p_.pROK;
            nowy.miesiac = p_.pMIESIAC;
            service::DodajDokumentKsiegowy(m_, nowy);
            // Stored only once the document has been added, so a failed creation does not answer
            // with a GUID that no document bears.
            const Value& id = nowy.idDokumentuAlt;
            w_.pID_DOKUMENTU_ALT = id;
        }, true);
    }

    // A failed posting: the postings of the key and profit centre go again,
    // then the document if that left it empty. The log line holds the
    // posting's failure alone; pblad has the deletions' texts appended.
    void Ksiegowania() {
        try {
            TRADOStoredProc& sp = m_.sp("spDodajKsiegowanieRS_8_2_0");
            // Each row runs in its own transaction, so a rollback cannot reach the earlier ones.
            // If row 3 of 5 fails, rows 1 and 2 are already in the database, and only the deletion
            // by key and profit centre below removes them.
            for (ds_.First(); !ds_.Eof(); ds_.Next()) {
                sales::UstawKsiegowanieKlucza(sp, w_.pID_DOKUMENTU_ALT, Value(p_.pID_KLUCZ_OBCY), p_.pMPZ,
                                              sales::WierszKsiegowania(ds_));
                sp.setParam("@P_ID_POWIAZANIA", p_.pID_KLUCZ_OBCY);
                service::WykonajWTransakcji(m_, sp);
            }
        } catch (const std::exception& e) {
            std::string tekst = cp("Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> ") + e.what();
            // Comes before the deletions, so that they do not run inside the failed row's
            // transaction.
            service::WycofajPoBledzie(m_);
            service::ZapiszLog(tekst, kontekst_);
            std::string blad;
            service::UsunKsiegowanieRejestru(m_, blad, Value(p_.pID_KLUCZ_OBCY), p_.pMPZ);
            tekst += blad;
            if (!w_.pID_DOKUMENTU_ALT.isNull()) {
                service::UsunPustyDokument(m_, w_.pID_DOKUMENTU_ALT.asString(), blad);
                tekst += blad;
            }
            // Log and rollback are both off because this block has already done them; Kroki then
            // only copies the text and the result code.
            throw KoniecKroku{tekst, false};
        }
    }

    service::TKsiegowanie& m_;
    const char* kontekst_;
    const ParametryFakturyRozliczeniowej& p_;
    WynikFakturyRozliczeniowej& w_;
    // Set by Mpz and read by Dokument.
    Value idMpz_;
    datasets::TClientDataSet ds_;
};

}  // namespace

void DodajKsiegowaniaFakturyRozliczeniowej(service::TKsiegowanie& m, const char* kontekst,
                                           const ParametryFakturyRozliczeniowej& p,
                                           const WyjsciaFakturyRozliczeniowej& w) {
    WynikFakturyRozliczeniowej wynik;
    auto zwroc = [&] {
        // The identifier is both input and output: the caller's incoming value is released before
        // the new one overwrites it, or a string held there would leak.
        com::VariantClear(w.pID_DOKUMENTU_ALT);
        *w.pID_DOKUMENTU_ALT = com::variantFromValue(wynik.pID_DOKUMENTU_ALT);
        // With no error text, the caller's blad is left untouched.
        if (!wynik.blad.empty()) *w.blad = com::allocBstr(text::cp1250ToUtf16(wynik.blad));
        *w.wynik = wynik.wynik;
    };
    try {
        KsiegowanieFakturyRozliczeniowej(m, kontekst, p, wynik).Wykonaj();
    } catch (...) {
        // The outputs are filled before the exception goes on, so the caller gets the identifier
        // and result code even when the call fails as a COM error.
        zwroc();
        throw;
    }
    zwroc();
}

}  // namespace dravolen::documents
