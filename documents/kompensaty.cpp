// Compensations: the document's existence chooses between adding, refusing,
// cancelling and answering that there is nothing to cancel. Adding checks
// every row (its cost centre, its account, its compensated invoice booked
// before), writes the DP header and then each posting with its link to the
// invoice in a transaction of its own; a failed posting deletes the whole
// document again.
#include "documents/kompensaty.h"

#include <stdexcept>

#include "documents/kroki.h"
#include "sales/wiersze_sprzedazy.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/ksiegowanie_w_toku.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::documents {
namespace {

constexpr const char* kTypKompensaty = "DP";

// One posting of the compensation (rows of Dane): the fields of a posting
// row it reads, and the key of the invoice it compensates.
class WierszKompensaty : public sales::WierszKsiegowania {
  public:
    using WierszKsiegowania::WierszKsiegowania;
    const Value& ID_KLUCZ_OBCY() const { return pole("ID_KLUCZ_OBCY"); }
};

// A compensation cut off by a crash after its header: the document goes
// again, with whatever postings and links it got, in a transaction of its
// own. A document that was never committed is nothing to undo.
void UsunKompensateWToku(service::TKsiegowanie& m, const service::ZamiarKsiegowania& z, std::string& blad) {
    blad.clear();
    try {
        if (service::SprawdzDokument(m, z.idRejestru) == 0) return;
        m.RozpocznijTransakcje();
        service::UstawParametry(m.sp("spUsunDokument_3_0_0"), {{"@ID_DOKUMENTU_ALT", z.idRejestru}}).execProc();
        m.ZatwierdzTransakcje();
    } catch (const std::exception& e) {
        service::WycofajPoBledzie(m);
        blad = e.what();
    }
}
const service::RodzinaKsiegowan& kWToku =
    service::ZarejestrujRodzine({"Kompensata", &UsunKompensateWToku, nullptr});

class Kompensata {
  public:
    Kompensata(service::TKsiegowanie& m, const char* kontekst, const ParametryKompensaty& p,
               WynikDokumentuMagazynowego& w)
        : m_(m), kontekst_(kontekst), p_(p), w_(w), ds_(m.cds) {}

    void Wykonaj() { WykonajKrokiMetody(m_, p_.plogin, w_.pblad, w_.wynik, kontekst_, [&] { Kroki(); }); }

  private:
    void Kroki() {
        // Exactly "T" cancels; "t" and anything else add.
        const bool anulowanie = p_.pANULOWANA == "T";
        if (Istnieje()) {
            if (!anulowanie)
                throw KoniecKroku{cp("Dokument o podanym identyfikatorze już istnieje -> ") + p_.pID_DOKUMENTU_ALT, true,
                                  false, service::WynikJuzZaksiegowano};
            Anuluj();
        } else {
            if (anulowanie) throw KoniecKroku{std::string(), false, false, service::WynikBrakKompensaty};
            Dodaj();
        }
        w_.wynik = service::WynikWykonano;
    }

    bool Istnieje() {
        int odpowiedz = 0;
        Krok("Błąd podczas sprawdzania dokumentu -> ",
             [&] { odpowiedz = service::SprawdzDokument(m_, p_.pID_DOKUMENTU_ALT); });
        return odpowiedz != 0;
    }

    // The packet is not read on this path.
    void Anuluj() {
        Krok("Błąd podczas anulowania -> ", [&] {
            m_.RozpocznijTransakcje();
            service::UstawParametry(m_.sp("spZerujDokument"), {{"@P_ID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT}})
                .execProc();
            m_.ZatwierdzTransakcje();
        }, true);
    }

    void Dodaj() {
        Pakiet();
        Krok("Błąd podczas odczytywania parametrów dokumentu -> ", [&] {
            idFirmy_ = p_.pID_FIRMY.asInt32();
            SprawdzSymbolDokumentu(m_, idFirmy_, p_.pSYMBOL_DOKUMENTU, kTypKompensaty);
            Krok("Błąd podczas odczytywania identyfikatora MPZ -> ",
                 [&] { idMpz_ = ZwrocIdMpz(m_, idFirmy_, p_.pMPZ.asString()); });
        });
        Krok("Błąd podczas sprawdzania parametrów kompensat -> ", [&] {
            CentraKosztow();
            Poczatek();
            for (ds_.First(); !ds_.Eof(); ds_.Next()) SprawdzWiersz(WierszKompensaty(ds_));
        });
        Naglowek();
        Ksiegowania();
    }

    void Pakiet() {
        try {
            service::WczytajPakiet(ds_, p_.Dane);
            ds_.SetLogChanges(false);
            if (service::PakietPusty(ds_)) throw std::runtime_error("Dataset jest pusty");
        } catch (const std::exception& e) {
            throw KoniecKroku{cp("Błąd podczas wczytywania strumienia : ") + e.what(), true, false,
                              service::WynikBladStrumienia};
        }
    }

    // Every row's cost centre before anything is written: a centre named
    // but unknown would be booked with the posting.
    void CentraKosztow() {
        for (ds_.First(); !ds_.Eof(); ds_.Next()) {
            const std::string mpk = WierszKompensaty(ds_).MPK().asString();
            Value id;
            Krok("Błąd podczas odczytywania identyfikatora MPK -> ", [&] { id = ZwrocIdMpz(m_, idFirmy_, mpk); });
            if (!mpk.empty() && id.isNull())
                throw KoniecKroku{cp("Nie odnaleziono MPK o podanym symbolu (") + mpk + ")"};
        }
    }

    // --- the posting in progress: recorded before the first account, and
    // the document made this call's before its header.
    service::ZamiarKsiegowania Zamiar() const {
        return service::ZamiarRejestru(kontekst_, p_.plogin, p_.pID_DOKUMENTU_ALT, p_.pMPZ.asString(), idFirmy_,
                                       kTypKompensaty, p_.pID_DOKUMENTU_ALT, 0);
    }
    void Poczatek() {
        if (const auto koniec = wToku_.Rozpocznij(Zamiar())) throw KoniecKroku{*koniec};
    }

    // The row's account, then its invoice: booked before, or the
    // compensation is refused. Accounts of earlier rows stay.
    void SprawdzWiersz(const WierszKompensaty& w) {
        const Value konto = w.KONTO();
        Krok("Błąd podczas tworzenia konta -> ",
             [&] { service::SprawdzUtworzKonto(m_, idFirmy_, konto, p_.pROK, p_.pMIESIAC); }, true);
        const Value faktura = w.ID_KLUCZ_OBCY();
        int zaksiegowana = 0;
        Krok("Błąd podczas sprawdzania kluczy obcych -> ",
             [&] { zaksiegowana = service::SprawdzKluczeObce(m_, faktura, p_.pMPZ.asString(), idFirmy_); });
        if (zaksiegowana == 0)
            throw KoniecKroku{cp("Faktura nie została zaksięgowana -> ") + w.TRANSAKCJA().asString() +
                                  cp(". Przed księgowaniem kompensaty należy zaksięgować faktury."),
                              false};
    }

    void Naglowek() {
        service::ZamiarKsiegowania z = Zamiar();
        z.zapisy = true;
        if (const auto koniec = wToku_.Zapisz(z)) throw KoniecKroku{*koniec};
        Krok("Błąd podczas odczytywania parametrów dokumentu -> ", [&] {
            service::NowyDokumentKsiegowy n;
            n.idDokumentuAlt = Value(p_.pID_DOKUMENTU_ALT);
            n.idFirmy = idFirmy_;
            n.idMpz = idMpz_;
            n.dataWystawienia = Value(p_.pDATA_WYSTAWIENIA);
            n.symbolDokumentu = p_.pSYMBOL_DOKUMENTU;
            n.typDokumentu = kTypKompensaty;
            n.rok = p_.pROK;
            n.miesiac = p_.pMIESIAC;
            n.opis = Value(p_.pNUMER_KOMPENSATY);
            service::DodajDokumentKsiegowy(m_, n);
        }, true);
    }

    // Each posting and its link in one transaction. A failure rolls back
    // the row and deletes the document with what it holds; pblad is logged
    // before the deletion and again with its text appended.
    void Ksiegowania() {
        const Value dokument(p_.pID_DOKUMENTU_ALT);
        try {
            for (ds_.First(); !ds_.Eof(); ds_.Next()) {
                const WierszKompensaty w(ds_);
                m_.RozpocznijTransakcje();
                DodajKsiegowanieBA(m_, dokument,
                                   {.idKsiegowaniaAlt = w.ID_KSIEGOWANIA_ALT(),
                                    .konto = w.KONTO(),
                                    .kwotaWn = w.KWOTA_WN(),
                                    .kwotaMa = w.KWOTA_MA(),
                                    .mpk = w.MPK(),
                                    .komentarz = w.KOMENTARZ(),
                                    .wyroznik = Value("KOMPE"),
                                    .transakcja = w.TRANSAKCJA(),
                                    .korekta = Value(std::string()),
                                    .terminZaplaty = w.TERMIN_ZAPLATY(),
                                    .dataWystawienia = Value(),
                                    .znacznikAuto = "R"});
                service::UstawParametry(m_.sp("spPowiazaniaKompensat_3_0_0"),
                                        {{"@ID_KOMPENSATY", w.ID_KSIEGOWANIA_ALT()},
                                         {"@ID_KLUCZ_OBCY", w.ID_KLUCZ_OBCY()},
                                         {"@ID_DOKUMENTU_ALT", dokument},
                                         {"@ID_OPERACJI", dokument}})
                    .execProc();
                m_.ZatwierdzTransakcje();
            }
        } catch (const std::exception& e) {
            std::string tekst = cp("Błąd podczas księgowania -> ") + e.what();
            service::WycofajPoBledzie(m_);
            service::ZapiszLog(tekst, kontekst_);
            std::string blad;
            UsunDokument(m_, p_.pID_DOKUMENTU_ALT, blad);
            if (!blad.empty()) {
                tekst += blad;
                service::ZapiszLog(tekst, kontekst_);
            }
            throw KoniecKroku{tekst, false};
        }
    }

    service::TKsiegowanie& m_;
    const char* kontekst_;
    const ParametryKompensaty& p_;
    WynikDokumentuMagazynowego& w_;
    datasets::TClientDataSet& ds_;
    std::int32_t idFirmy_ = 0;
    Value idMpz_;
    service::KsiegowanieWToku wToku_{m_, kWToku};
};

}  // namespace

void UsunDokument(service::TKsiegowanie& m, const std::string& idDokumentuAlt, std::string& blad) {
    blad.clear();
    try {
        service::UstawParametry(m.sp("spUsunDokument_3_0_0"), {{"@ID_DOKUMENTU_ALT", idDokumentuAlt}}).execProc();
    } catch (const std::exception& e) {
        blad = e.what();
    }
}

void DodajKompensate(service::TKsiegowanie& m, const char* kontekst, const ParametryKompensaty& p,
                     const WyjsciaDokumentuMagazynowego& wy) {
    WykonajIZwroc<WynikDokumentuMagazynowego>(wy,
                                              [&](WynikDokumentuMagazynowego& w) { Kompensata(m, kontekst, p, w).Wykonaj(); });
}

}  // namespace dravolen::documents
