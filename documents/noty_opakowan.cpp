// Returnable-packaging notes: the postings of a note under the caller's
// key, chained posting by posting, in the period's DP document of the
// symbol (found, or created in a transaction of its own), all postings of
// a call in one transaction.
#include "documents/noty_opakowan.h"

#include "documents/kroki.h"
#include "platform/com/object_context.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::documents {
namespace {

using ado::TRADOStoredProc;
using datasets::TClientDataSet;

// The fields of a posting row that go to API_DODAJ_KSIEGOWANIE under their own names.
constexpr const char* kPolaKsiegowania[] = {"ID_KSIEGOWANIA_ALT", "KONTO",      "KWOTA_WN", "KWOTA_MA",
                                            "MPK",                "KOMENTARZ",  "WYROZNIK", "TRANSAKCJA",
                                            "KOREKTA",            "TERMIN_ZAPLATY", "ID_KLUCZ_OBCY", "AUTO"};

class NotaOpakowan {
public:
    NotaOpakowan(service::TKsiegowanie& m, const char* kontekst, const ParametryNotyOpakowan& p,
                 WynikDokumentuMagazynowego& w)
        : m_(m), kontekst_(kontekst), p_(p), w_(w) {}

    void Wykonaj() {
        w_.pblad.clear();
        w_.wynik = service::WynikBlad;
        // Exactly "T": the note is refused at once, silently.
        if (p_.pAKTUALIZACJA == "T") return;
        PoZalogowaniu(m_, p_.plogin, w_.pblad, kontekst_, [&] { Kroki(); }, [&] { Glosuj(); });
    }

private:
    void Kroki() {
        std::u16string bladWersji;
        if (service::SprawdzWersjeVAMFK(m_, p_.plogin, bladWersji) != 0) return;
        try {
            Krok("Błąd podczas sprawdzania parametrów dokumentu -> ", [&] { Przygotowanie(); }, true);
            KontrolaKlucza();
            Krok("Błąd podczas tworzenia identyfikatorów księgowań -> ", [&] { Identyfikatory(); });
            if (nowyDokument_) Krok("Błąd podczas dodawania dokumentu [2]-> ", [&] { Naglowek(); }, true);
            if (text::upperAscii(p_.pAKTUALIZACJA) != "T")
                Krok("Błąd podczas dodawania dokumentu -> ", [&] { Ksiegowania(); }, true);
            w_.wynik = service::WynikWykonano;
        } catch (const KoniecKroku& k) {
            ZakonczKroki(m_, k, w_.pblad, w_.wynik, kontekst_);
        }
    }

    // The only vote on the caller's transaction: against it, and only when
    // the note was not booked (a booked note does not doom it).
    void Glosuj() {
        if (w_.wynik != service::WynikWykonano && com::objectContextIsInTransaction()) com::objectContextSetAbort();
    }

    void Przygotowanie() {
        service::WczytajPakietRoboczy(ds_, p_.pDane);
        if (service::PakietPusty(ds_)) throw std::runtime_error(cp("Strumień jest pusty"));
        Krok("Błąd podczas odczytywania identyfikatora MPZ -> ", [&] {
            idMpz_ = ZwrocIdMpz(m_, p_.pID_FIRMY, p_.pMPZ);
            // A profit centre the dictionary does not know would leave the
            // note outside any centre, and its key check could never find
            // it: refused before anything is written.
            if (idMpz_.isNull() && !text::trim(p_.pMPZ).empty())
                throw KoniecKroku{cp("Nie odnaleziono MPZ o podanym symbolu (") + p_.pMPZ + ")"};
        });
        Krok("Błąd podczas sprawdzania dokumentu -> ", [&] { Dokument(); });
        for (ds_.First(); !ds_.Eof(); ds_.Next()) {
            Krok("Błąd podczas tworzenia konta -> ", [&] {
                m_.RozpocznijTransakcje();
                service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, ds_.FieldByName("KONTO"), p_.pROK, p_.pMIESIAC);
                m_.ZatwierdzTransakcje();
            }, true);
            const std::string mpk = tekstPola(ds_, "MPK");
            if (mpk != p_.pMPZ) Krok("Błąd podczas odczytywania identyfikatora MPK -> ", [&] { ZwrocIdMpz(m_, p_.pID_FIRMY, mpk); });
        }
    }

    void Dokument() {
        Value ilosc;
        idDokumentu_ = service::ZwrocDokumentNrObcy(m_, p_.pID_FIRMY, idMpz_, p_.pSYMBOL_DOKUMENTU, p_.pDATA_WYSTAWIENIA,
                                                    p_.pROK, p_.pMIESIAC, Value(), ilosc);
        nowyDokument_ = idDokumentu_.isNull() || ilosc.isNull() || ilosc.asInt32() <= 0;
    }

    void KontrolaKlucza() {
        int odpowiedz = 0;
        Krok("Błąd podczas sprawdzania kluczy obcych -> ",
             [&] { odpowiedz = service::SprawdzKluczeObce(m_, Value(p_.pID_KLUCZ_OBCY), p_.pMPZ, p_.pID_FIRMY); });
        if (odpowiedz != 0)
            throw KoniecKroku{cp("Zapis o takim kluczu został zaksięgowany -> ") + p_.pID_KLUCZ_OBCY, false, false,
                              service::WynikJuzZaksiegowano};
    }

    // Every posting a new id; the first carries the caller's key, each
    // further one the id of the posting before it.
    void Identyfikatory() {
        std::string poprzedni = p_.pID_KLUCZ_OBCY;
        for (ds_.First(); !ds_.Eof(); ds_.Next()) {
            const Value id = service::NowyGuid();
            ds_.Edit();
            ds_.SetFieldValue("ID_KSIEGOWANIA_ALT", id);
            ds_.SetFieldValue("ID_KLUCZ_OBCY", Value(poprzedni));
            ds_.Post();
            poprzedni = id.asString();
        }
    }

    void Naglowek() {
        service::NowyDokumentKsiegowy n;
        n.idDokumentuAlt = service::NowyGuid();
        n.idFirmy = p_.pID_FIRMY;
        n.idMpz = idMpz_;
        n.dataWystawienia = Value(p_.pDATA_WYSTAWIENIA);
        n.symbolDokumentu = p_.pSYMBOL_DOKUMENTU;
        n.typDokumentu = "DP";
        n.rok = p_.pROK;
        n.miesiac = p_.pMIESIAC;
        idDokumentu_ = n.idDokumentuAlt;
        service::DodajDokumentKsiegowy(m_, n);
    }

    void Ksiegowania() {
        m_.RozpocznijTransakcje();
        for (ds_.First(); !ds_.Eof(); ds_.Next()) {
            TRADOStoredProc& sp = m_.sp("spDodajKsiegowanie");
            sp.beginExecution();
            sp.setParam("@ID_DOKUMENTU_ALT", idDokumentu_);
            for (const char* pole : kPolaKsiegowania) sp.setParam(std::string("@") + pole, ds_.FieldByName(pole));
            sp.execProc();
        }
        m_.ZatwierdzTransakcje();
    }

    service::TKsiegowanie& m_;
    const char* kontekst_;
    const ParametryNotyOpakowan& p_;
    WynikDokumentuMagazynowego& w_;
    TClientDataSet ds_;
    Value idMpz_, idDokumentu_;
    bool nowyDokument_ = false;
};

}  // namespace

void DodajNoteOpakowan(service::TKsiegowanie& m, const char* kontekst, const ParametryNotyOpakowan& p,
                       const WyjsciaDokumentuMagazynowego& wy) {
    WykonajIZwroc<WynikDokumentuMagazynowego>(wy,
                                              [&](WynikDokumentuMagazynowego& w) { NotaOpakowan(m, kontekst, p, w).Wykonaj(); });
}

}  // namespace dravolen::documents
