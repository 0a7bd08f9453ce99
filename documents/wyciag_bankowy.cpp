/*
 * Books a bank statement in one of two ways under a common frame: log in, run the steps in order,
 * clean up. ZKsiegowan builds everything from the posting packet, groups its rows into operations
 * and adds closing postings; WedlugRodzajuObslugi reads a second packet of operations and writes
 * each with its postings, unless a database setting sends the call to the first way. Checks and
 * account lookups come before the transaction that writes the statement. A step ends the run by
 * throwing KoniecKroku, which is turned into pblad and wynik. The steps hand data on through the
 * object's fields and the posting dataset's cursor, so their order matters.
 */
#include "documents/wyciag_bankowy.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "documents/kroki.h"
#include "documents/zamykanie_wyciagu.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdz_iban.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::documents {
namespace {

using ado::TRADOStoredProc;
using datasets::TClientDataSet;

// For the parameter dump, which takes UTF-16 while the call's short texts arrive in Windows-1250;
// the two packets go to the dump without this conversion.
std::u16string u16(const std::string& cp1250) { return text::cp1250ToUtf16(cp1250); }

// An amount read the way the platform's fields answer: Null as 0.
Currency kwotaPola(const TClientDataSet& ds, std::string_view pole) {
    // A row with KWOTA_WN Null and KWOTA_MA 12.50 thus counts as 0 and 12.50 in the sums and the
    // grouping. Ksiegowanie does not go through here: it passes the row's own value on, Null
    // included.
    const Value& v = ds.FieldByName(pole);
    return v.isNull() ? Currency{} : v.asCurrency();
}

// One object serves one call: it holds references to the session, the parameters and the result,
// so all three must outlive it. The state found by the early steps (istnieje_, idMpz_,
// idRachunku_, the datasets) is what the writing steps at the end rely on.
class WyciagBankowy {
public:
    WyciagBankowy(service::TKsiegowanie& m, MetodaWyciagu metoda, const ParametryWyciaguBankowego& p,
                  WynikWyciaguBankowego& w)
        : m_(m), metoda_(metoda), p_(p), w_(w),
          kontekst_(metoda == MetodaWyciagu::ZKsiegowan ? "DodajWyciagBankowy_3_0_0" : "HurtWyciagBankowyDodaj") {}

    // The result is set to WynikBlad before anything runs, so whichever way the call is left early
    // it does not read as a success. After a login that succeeded BlokKoncowy runs on both ways
    // out, normal and by exception; after a failed login it does not run at all.
    void Wykonaj() {
        w_.pblad.clear();
        w_.wynik = service::WynikBlad;
        if (!Logowanie()) return;
        try {
            Kroki();
        } catch (...) {
            // Reached by exceptions that are not KoniecKroku, since Kroki answers those itself.
            // The clean-up is done first and the exception then goes on to the caller unchanged.
            BlokKoncowy();
            throw;
        }
        BlokKoncowy();
    }

private:
    // Chooses between the two ways throughout the class: which packets are read, whether sums and
    // closing postings are made, and what the success code is.
    bool rozszerzona() const { return metoda_ == MetodaWyciagu::WedlugRodzajuObslugi; }
    // Meaningful only after SprawdzenieWyciagu has set istnieje_. A "T" for a document that does
    // not exist is no update: it gets a new header like an "N".
    bool aktualizacja() const { return istnieje_ && p_.pAKTUALIZUJ == "T"; }

    // The steps that only check values come first, then the packets, the lookups and the accounts,
    // and the statement itself is written last. A refusal in an earlier step therefore leaves the
    // statement's header and postings untouched.
    void Kroki() {
        try {
            if (rozszerzona()) {
                ZrzutParametrow();
                SprawdzenieWersji();
                // Stands before the currency check, so a statement handed over is not held to PLN
                // here. Its own run repeats the version check and makes the remaining checks, and
                // this one must stop without setting wynik again.
                if (ObslugaStandardowa()) return;
                Waluta();
            } else {
                SprawdzenieWersji();
            }
            FlagaAktualizacji();
            WymaganeWartosci();
            NumerRachunku();
            Pakiety();
            SprawdzenieWyciagu();
            Mpz();
            Slownik();
            RachunekBankowy();
            if (rozszerzona()) {
                // Precedes the account steps so that a packet with a stray posting or a repeated
                // operation is refused before accounts are checked or created for it.
                OperacjeKsiegowan();
                KontoZamykajace();
                KontaKsiegowan();
            } else {
                KontoZamykajace();
                KontaKsiegowan();
                // Needs the posting dataset from Pakiety and must precede ZapisWyciagu, which
                // looks up each row's operation through grupowanie_.
                Operacje();
            }
            ZapisWyciagu();
            // Follows the flag and not what was found: in the extended handling "T" answers
            // WynikZaksiegowanoPonownie even when a new header was added. Postings booked the
            // first way answer WynikWykonano for both "T" and "N".
            w_.wynik = rozszerzona() && p_.pAKTUALIZUJ == "T" ? service::WynikZaksiegowanoPonownie
                                                               : service::WynikWykonano;
        } catch (const KoniecKroku& k) {
            ZakonczKroki(m_, k, w_.pblad, w_.wynik, kontekst_);
        }
    }

    // --- login, dump, version, handling kind
    bool Logowanie() { return service::ZalogujDoMetody(m_, p_.plogin, w_.pblad, kontekst_); }

    // Called in the extended handling only, and writes nothing unless Testowanie is on. It runs
    // before the version check, so a call refused there has already been dumped.
    void ZrzutParametrow() {
        if (!service::flagaWlaczona(m_.Testowanie)) return;
        namespace z = service::zrzut;
        service::ZapiszZrzutParametrow(
            kontekst_, u16(p_.plogin),
            {z::Tekst("    pPozycje:", p_.pPozycje), z::Tekst("    pKsiegowania:", p_.pKsiegowania),
             z::Liczba("    pID_FIRMY: ", p_.pID_FIRMY), z::Tekst("    pMPZ: ", u16(p_.pMPZ)),
             z::Tekst("    pID_DOKUMENTU_ALT:", u16(p_.pID_DOKUMENTU_ALT)),
             z::Tekst("    pSYMBOL_DOKUMENTU:", u16(p_.pSYMBOL_DOKUMENTU)), z::Liczba("    pMIESIAC: ", p_.pMIESIAC),
             z::Liczba("    pROK: ", p_.pROK), z::Data("    pDATA_WYSTAWIENIA: ", p_.pDATA_WYSTAWIENIA.days),
             z::Tekst("    pAKTUALIZUJ: ", u16(p_.pAKTUALIZUJ)),
             z::Tekst("    pRACHUNEK_BANKOWY: ", u16(p_.pRACHUNEK_BANKOWY)),
             z::Tekst("    pNUMER_WYCIAGU: ", u16(p_.pNUMER_WYCIAGU)),
             z::Tekst("    pSYMBOL_WALUTY: ", u16(p_.pSYMBOL_WALUTY)),
             z::Tekst("    pZAMYKAC_KAZDA_OPERACJE: ", u16(p_.pZAMYKAC_KAZDA_OPERACJE)),
             z::Tekst("    pKONTO_ZAMYKAJACE: ", u16(p_.pKONTO_ZAMYKAJACE))});
    }

    // Any answer other than 0 ends the call, with the check's own text, converted to Windows-1250,
    // as the message.
    void SprawdzenieWersji() {
        std::u16string blad;
        if (service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) != 0) throw KoniecKroku{text::utf16ToCp1250(blad), false};
    }

    // The database's setting chooses; exactly "STANDARDOWY" hands the
    // statement to the posting from postings, whose answer is this call's.
    bool ObslugaStandardowa() {
        std::string rodzaj;
        try {
            std::u16string blad;
            if (service::PobierzWD(m_, "RODZAJ_OBSLUGI_WB", Value(), rodzaj, blad) != 0)
                throw KoniecKroku{cp("WystBłąd podczas odczytywania parametrów wyciągu bankowego -> ") +
                                  text::utf16ToCp1250(blad)};
        } catch (const KoniecKroku&) {
            // The refusal thrown just above already carries its full message; passing it on here
            // keeps the handler below from putting a second prefix before it.
            throw;
        } catch (const std::exception& e) {
            throw KoniecKroku{cp("Błąd podczas wczytywania strumienia : ") + e.what(), false};
        }
        // The comparison is exact, so a setting such as "standardowy" stays with the extended
        // handling.
        if (rodzaj != "STANDARDOWY") return false;
        WynikWyciaguBankowego standardowy;
        // A complete run on the same session, with its own login and its own clean-up, which
        // closes the connection. The outer run's BlokKoncowy follows it, so the clean-up is
        // carried out twice for such a call.
        DodajWyciagBankowy(m_, MetodaWyciagu::ZKsiegowan, p_, standardowy);
        w_ = standardowy;
        return true;
    }

    // --- checks of the call's values
    void Waluta() {
        if (p_.pSYMBOL_WALUTY != "PLN") throw KoniecKroku{cp("Waluta tylko PLN")};
    }
    // Later steps count on one of the two letters. With a third value, "t" for example, an
    // existing document would be neither refused as booked nor treated as an update, and would go
    // on to get another header.
    void FlagaAktualizacji() {
        if (p_.pAKTUALIZUJ != "T" && p_.pAKTUALIZUJ != "N")
            throw KoniecKroku{cp("Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\"")};
    }
    // Only the empty text is refused; a value made of spaces passes this step.
    void WymaganeWartosci() {
        if (p_.pMPZ.empty() || p_.pID_DOKUMENTU_ALT.empty() || p_.pSYMBOL_DOKUMENTU.empty())
            throw KoniecKroku{
                cp("Parametry \"pMPZ\", \"pID_DOKUMENTU_ALT\", \"pSYMBOL_DOKUMENTU\" nie mogą być puste")};
    }
    // The check's explanation is appended directly to the message, with no separator of its own.
    void NumerRachunku() {
        std::u16string blad;
        if (!service::SprawdzNumerIBAN(p_.pRACHUNEK_BANKOWY, blad))
            throw KoniecKroku{cp("Podany rachunek bankowy nie jest poprawny!") + text::utf16ToCp1250(blad)};
    }

    // --- packets
    void Pakiety() {
        // Every failure in here, an unreadable packet as well as an empty one, ends in the same
        // prefix and in WynikBladStrumienia, so the caller can tell bad data from a booking error.
        try {
            if (rozszerzona()) {
                operacje_ = std::make_unique<TClientDataSet>();
                service::WczytajPakiet(*operacje_, p_.pPozycje);
                if (service::PakietPusty(*operacje_)) throw std::runtime_error(cp("Brak pozycji raportu kasowego"));
                // The extended handling keeps its postings in a dataset of this object, released
                // in BlokKoncowy. The operations are read first, so when both packets are empty it
                // is the missing operations that are reported.
                wlasneKsiegowania_ = std::make_unique<TClientDataSet>();
                ksiegowania_ = wlasneKsiegowania_.get();
                service::WczytajPakietRoboczy(*ksiegowania_, p_.pKsiegowania);
                if (service::PakietPusty(*ksiegowania_)) throw std::runtime_error(cp("Brak księgowań"));
            } else {
                // Here the postings live in the session's shared dataset, which this object
                // borrows and does not free. Nothing else may load or move m_.cds until the
                // statement is written. pPozycje is not read in this handling.
                ksiegowania_ = &m_.cds;
                service::WczytajPakietRoboczy(*ksiegowania_, p_.pKsiegowania);
                if (service::PakietPusty(*ksiegowania_)) throw std::runtime_error("Dataset jest pusty");
            }
        } catch (const std::exception& e) {
            throw KoniecKroku{cp("Błąd podczas wczytywania strumienia : ") + e.what(), false, false,
                              service::WynikBladStrumienia};
        }
    }

    // --- lookups
    void SprawdzenieWyciagu() {
        // Decides between three courses: no document leads to a new header, an existing one with
        // "T" to replacing its postings, and an existing one with "N" to the refusal below with
        // WynikJuzZaksiegowano.
        Krok("Błąd podczas sprawdzania dokumentu -> ",
             [&] { istnieje_ = service::SprawdzDokument(m_, p_.pID_DOKUMENTU_ALT) != 0; });
        if (istnieje_ && p_.pAKTUALIZUJ == "N")
            throw KoniecKroku{cp("Dokument o podanym identyfikatorze już istnieje -> ") + p_.pID_DOKUMENTU_ALT, true,
                              false, service::WynikJuzZaksiegowano};
    }

    // Fixes the company to that of the call. Serves both the statement's own centre and the MPK of
    // each posting.
    Value ZwrocIdMpz(const std::string& symbol) { return documents::ZwrocIdMpz(m_, p_.pID_FIRMY, symbol); }

    void Mpz() {
        Krok("Błąd podczas odczytywania identyfikatora MPZ -> ", [&] { idMpz_ = ZwrocIdMpz(p_.pMPZ); });
    }

    // Checks the document symbol for the type "WB", the same type that Naglowek writes into the
    // header.
    void Slownik() { SprawdzSymbolDokumentu(m_, p_.pID_FIRMY, p_.pSYMBOL_DOKUMENTU, "WB"); }

    // Keeps the account's id from the procedure's output parameter for the header, so it must run
    // before ZapisWyciagu; an update, which sends no header, does not use it.
    void RachunekBankowy() {
        Krok("Błąd podczas sprawdzania rachunku bankowego -> ", [&] {
            TRADOStoredProc& sp = service::UstawParametry(
                m_.sp("spSprawdzRachunekFirmy_3_0_0"),
                {{"@PID_FIRMY", p_.pID_FIRMY}, {"@PRACHUNEK", p_.pRACHUNEK_BANKOWY}, {"@MPZ", p_.pMPZ}});
            sp.execProc();
            idRachunku_ = sp.param("@PID_RACHUNKU").asString();
            (void)sp.param("@DODANO_RACHUNEK");
        });
    }

    // Before anything is written, in the extended handling: every posting
    // belongs to an operation of the statement (cancelled ones count), and
    // no operation comes twice, so that no posting is left out unseen.
    void OperacjeKsiegowan() {
        Krok("Błąd podczas dodawania wyciągu bankowego -> ", [&] {
            std::unordered_set<std::string> ids;  // the operations' keys
            for (operacje_->First(); !operacje_->Eof(); operacje_->Next()) {
                const std::string id = tekstPola(*operacje_, "ID_OPERACJI_ALT");
                // insert answers false for a key already present, which is how a repeat is found.
                // Both packets are compared through KluczOperacji and not by raw text, and
                // ZapiszOperacje finds postings by the same key; a different comparison in one
                // place could let a posting pass here and be left out there.
                if (!ids.insert(KluczOperacji(id)).second)
                    throw KoniecKroku{cp("Operacja ") + id + cp(" występuje w wyciągu więcej niż raz")};
            }
            for (ksiegowania_->First(); !ksiegowania_->Eof(); ksiegowania_->Next()) {
                const std::string operacja = tekstPola(*ksiegowania_, "ID_OPERACJI_ALT");
                // A posting of a cancelled operation passes, because all operations were collected
                // above, but ZapiszOperacje skips the operation and so does not write the posting.
                if (!ids.contains(KluczOperacji(operacja)))
                    throw KoniecKroku{cp("Księgowanie ") + tekstPola(*ksiegowania_, "ID_KSIEGOWANIA_ALT") +
                                      cp(" nie należy do żadnej operacji wyciągu (") + operacja + ")"};
            }
        });
    }

    // --- accounts, each in its own transaction
    Value SprawdzKonto(const std::string& konto) {
        // The id is taken from the output parameter left on the session's spSprawdzKonto, so it
        // has to be read right after this call, before the next account is checked.
        service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, Value(konto), p_.pROK, p_.pMIESIAC);
        return m_.sp("spSprawdzKonto").param("@PID_KONTA");
    }

    // Only the check matters here and the returned id is dropped, since the closing account is
    // later sent by its text. In the extended handling it may be left empty and is then not
    // checked; in the other it is checked even when empty.
    void KontoZamykajace() {
        if (rozszerzona() && p_.pKONTO_ZAMYKAJACE.empty()) return;
        const std::string prefiks =
            rozszerzona() ? cp("Błąd podczas tworzenia konta zamykającego WB (Konto zamykające:") +
                                p_.pKONTO_ZAMYKAJACE + ") -> "
                          : cp("Błąd podczas tworzenia konta zamykającego WB-> ");
        try {
            SprawdzKonto(p_.pKONTO_ZAMYKAJACE);
        } catch (const std::exception& e) {
            throw KoniecKroku{prefiks + e.what(), true, true};
        }
    }

    // Each posting's account and cost centre, written into its row; the
    // statement's totals from the postings that are not cancelled.
    void KontaKsiegowan() {
        // The outer step gives its prefix to what the inner steps do not cover, such as a failed
        // edit of a row or the overflow thrown after the loop.
        Krok("Błąd podczas dodawania wyciągu bankowego -> ", [&] {
            // A sum that does not fit is reported after every account is made.
            std::optional<std::overflow_error> przepelnienie;
            for (ksiegowania_->First(); !ksiegowania_->Eof(); ksiegowania_->Next()) {
                Value idKonta, idMpk;
                Krok("Błąd podczas tworzenia konta -> ",
                     [&] { idKonta = SprawdzKonto(tekstPola(*ksiegowania_, "KONTO")); }, true);
                Krok("Błąd podczas odczytywania identyfikatora MPK -> ",
                     [&] { idMpk = ZwrocIdMpz(tekstPola(*ksiegowania_, "MPK")); });
                // Done once both lookups have succeeded, so a row is not left with an account but
                // no cost centre.
                ksiegowania_->Edit();
                ksiegowania_->SetFieldValue("ID_KONTA", idKonta);
                ksiegowania_->SetFieldValue("ID_MPK", idMpk);
                ksiegowania_->Post();
                // Sums are needed only for the statement's closing postings, which the extended
                // handling does not make. After a first overflow the adding stops but the loop
                // goes on: if row 3 of 5 overflows, rows 4 and 5 still get their accounts and only
                // then is the error thrown.
                if (!rozszerzona() && !przepelnienie) {
                    KsiegowanieWyciagu kwota{};
                    kwota.wn = kwotaPola(*ksiegowania_, "KWOTA_WN");
                    kwota.ma = kwotaPola(*ksiegowania_, "KWOTA_MA");
                    kwota.anulowane = anulowane();
                    try {
                        DodajDoSum(sumy_, kwota);
                    } catch (const std::overflow_error& e) {
                        przepelnienie = e;
                    }
                }
            }
            if (przepelnienie) throw *przepelnienie;
        });
    }

    // Reads the row under the cursor, so the caller must already stand on the posting it asks
    // about. Anything but exactly "T" counts as not cancelled.
    bool anulowane() const { return tekstPola(*ksiegowania_, "ANULOWANY") == "T"; }

    // The operation identifier of the posting at a place, the cursor left
    // where it was.
    std::string IdOperacjiKsiegowania(std::uint32_t miejsce) {
        // The grouping calls this while Operacje is in the middle of its loop over the same
        // dataset. Without the return to the old place, the loop's Next would continue from the
        // looked-up row.
        const std::size_t tu = ksiegowania_->Bookmark();
        ksiegowania_->GotoBookmark(miejsce);
        std::string id = tekstPola(*ksiegowania_, "ID_OPERACJI_ALT");
        ksiegowania_->GotoBookmark(tu);
        return id;
    }

    // The statement's operations: one record each, naming its first and
    // last posting where they lie in the packet.
    void Operacje() {
        try {
            // Row after row, so that the postings are not held a second time.
            m_.ListaZamykaniaWB = std::make_unique<service::ListaTZamykanieWB>();
            // Room for the worst case, in which each posting is an operation of its own; five rows
            // forming two operations use two of five places.
            m_.ListaZamykaniaWB->reserve(static_cast<std::size_t>(ksiegowania_->RecordCount()));
            // The grouping works on the list held by the session and reads rows back through this
            // object, so both must stay alive as long as it is in use.
            grupowanie_.emplace(*m_.ListaZamykaniaWB, [this](std::uint32_t m) { return IdOperacjiKsiegowania(m); });
            // The amounts and the cancelled mark go in with the row's bookmark, which lets
            // ZapiszKsiegowania later recognise an operation's last row and return to its first.
            for (ksiegowania_->First(); !ksiegowania_->Eof(); ksiegowania_->Next())
                grupowanie_->Dodaj({tekstPola(*ksiegowania_, "ID_KSIEGOWANIA_ALT"),
                                    tekstPola(*ksiegowania_, "ID_OPERACJI_ALT"), tekstPola(*ksiegowania_, "MPK"),
                                    kwotaPola(*ksiegowania_, "KWOTA_WN"), kwotaPola(*ksiegowania_, "KWOTA_MA"),
                                    anulowane()},
                                   static_cast<std::uint32_t>(ksiegowania_->Bookmark()));
        } catch (const std::exception& e) {
            throw KoniecKroku{cp("Błąd podczas dodawania wyciągu bankowego [2]-> ") + e.what()};
        }
    }

    // --- the statement's writes, in one transaction
    //
    // The old postings of an update go first, or the new header; the begin
    // comes with that first write, so that its failure is reported as the
    // write's.
    void ZapisWyciagu() {
        // An update sends no header: the old postings are removed and the new ones added under the
        // same document id, while values such as the date and the statement number are not sent
        // again.
        if (aktualizacja()) {
            Krok("Wystąpił błąd podczas usuwania dokumentu -> ", [&] {
                m_.RozpocznijTransakcje();
                service::UstawParametry(m_.sp("spUsunKsiegowaniazDokumentu_3_0_0"),
                                        {{"@ID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT}})
                    .execProc();
            }, true);
        } else {
            Krok("Błąd podczas dodawania dokumentu -> ", [&] {
                m_.RozpocznijTransakcje();
                Naglowek();
            }, true);
        }
        // Uses the transaction begun in the step before and commits it only after the last
        // posting, so old postings are not gone for good, nor a new header kept, without the full
        // set of new postings.
        Krok("Błąd podczas księgowania wyciągów bankowych -> ", [&] {
            if (rozszerzona())
                ZapiszOperacje();
            else
                ZapiszKsiegowania();
            m_.ZatwierdzTransakcje();
        }, true);
    }

    // Sent for a new document only. idMpz_ and idRachunku_ come from the earlier lookups, the rest
    // straight from the call.
    void Naglowek() {
        service::NowyDokumentKsiegowy d;
        d.idDokumentuAlt = p_.pID_DOKUMENTU_ALT;
        d.idFirmy = p_.pID_FIRMY;
        d.idMpz = idMpz_;
        d.dataWystawienia = p_.pDATA_WYSTAWIENIA;
        d.symbolDokumentu = p_.pSYMBOL_DOKUMENTU;
        d.typDokumentu = "WB";
        d.rok = p_.pROK;
        d.miesiac = p_.pMIESIAC;
        d.symbolWaluty = p_.pSYMBOL_WALUTY;
        d.idRachunkuWB = idRachunku_;
        d.numerWB = p_.pNUMER_WYCIAGU;
        service::UstawDokumentKsiegowy(m_, d).execProc();
    }

    // One posting of a row; a cancelled one with both amounts 0 when `anulowania`.
    void Ksiegowanie(bool anulowania, const Value& idKsiegowaniaRK) {
        // The first handling passes true: a cancelled row with KWOTA_WN 100.00 is still written,
        // but as 0 and 0, in line with the sums that leave it out. The extended handling passes
        // false and sends the row's amounts even if the row is marked cancelled.
        const bool zero = anulowania && anulowane();
        const TClientDataSet& k = *ksiegowania_;
        service::UstawParametry(m_.sp("spDodajKsiegowanie"),
                                {{"@ID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT},
                                 {"@ID_KSIEGOWANIA_ALT", k.FieldByName("ID_KSIEGOWANIA_ALT")},
                                 {"@KONTO", k.FieldByName("KONTO")},
                                 {"@KWOTA_WN", zero ? Value(Currency{}) : k.FieldByName("KWOTA_WN")},
                                 {"@KWOTA_MA", zero ? Value(Currency{}) : k.FieldByName("KWOTA_MA")},
                                 {"@MPK", k.FieldByName("MPK")},
                                 {"@KOMENTARZ", k.FieldByName("KOMENTARZ")},
                                 {"@WYROZNIK", k.FieldByName("WYROZNIK")},
                                 {"@TRANSAKCJA", k.FieldByName("TRANSAKCJA")},
                                 {"@TERMIN_ZAPLATY", k.FieldByName("TERMIN_ZAPLATY")},
                                 {"@KOREKTA", Value()},
                                 {"@DATA_WYSTAWIENIA", Value()},
                                 {"@ID_KSIEGOWANIA_RK", idKsiegowaniaRK},
                                 {"@ID_KLUCZ_OBCY", Value()},
                                 {"@AUTO", "N"}})
            .execProc();
    }

    // Takes id, amounts, centre and AUTO mark from the worked-out closing, and the account from
    // the call. It does not use the cursor, so it can also run after the last row.
    void Zamkniecie(const KsiegowanieZamykajace& z) {
        service::UstawParametry(m_.sp("spDodajKsiegowanie"),
                                {{"@ID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT},
                                 {"@ID_KSIEGOWANIA_ALT", z.idKsiegowania},
                                 {"@KONTO", p_.pKONTO_ZAMYKAJACE},
                                 {"@KWOTA_WN", z.wn},
                                 {"@KWOTA_MA", z.ma},
                                 {"@MPK", z.mpk},
                                 {"@KOMENTARZ", std::string()},
                                 {"@TRANSAKCJA", std::string()},
                                 {"@AUTO", z.znacznik}})
            .execProc();
    }

    // The postings in packet order, each linked to its operation when the
    // operation has more than one; an operation's closing posting after its
    // last, worked out from its record and its first posting's texts; the
    // statement's closing postings after the last row.
    void ZapiszKsiegowania() {
        // Exactly one kind of closing is made: "T" closes operation by operation inside the loop,
        // any other value closes the statement as a whole after it.
        const bool kazdaOperacja = p_.pZAMYKAC_KAZDA_OPERACJE == "T";
        for (ksiegowania_->First(); !ksiegowania_->Eof(); ksiegowania_->Next()) {
            const std::string id = tekstPola(*ksiegowania_, "ID_KSIEGOWANIA_ALT");
            const std::string operacja = tekstPola(*ksiegowania_, "ID_OPERACJI_ALT");
            Ksiegowanie(true, Value());
            const service::TZamykanieWB* o = grupowanie_->Operacja(operacja);
            // The link is written after the posting it names. An operation with a single posting
            // gets none.
            if (o && o->LiczbaKsiegowan > 1)
                service::UstawParametry(m_.sp("spPowiazaniaWB_3_0_0"),
                                        {{"@ID_KSIEGOWANIA_ALT", id}, {"@ID_OPERACJI_ALT", operacja}})
                    .execProc();
            // Take an operation whose postings are rows 1, 3 and 4: rows 1 and 3 stop here, and
            // row 4, the one recorded as its last, goes on to the closing. Waiting for it puts the
            // closing behind every posting it covers, even when operations are interleaved.
            if (!kazdaOperacja || !o || o->OstatnieKsiegowanie != ksiegowania_->Bookmark()) continue;
            const std::size_t tu = ksiegowania_->Bookmark();
            ksiegowania_->GotoBookmark(o->PierwszeKsiegowanie);
            const std::optional<KsiegowanieZamykajace> z =
                ZamkniecieOperacji(*o, tekstPola(*ksiegowania_, "ID_OPERACJI_ALT"), tekstPola(*ksiegowania_, "MPK"));
            // Back to the last row before Next. In the example above the cursor stands on row 1,
            // and going on from there would book rows 2 to 4 a second time.
            ksiegowania_->GotoBookmark(tu);
            // An empty result means this operation needs no closing posting, and nothing is sent.
            if (z) Zamkniecie(*z);
        }
        // Each closing made here gets a fresh id from the callback, and sumy_ is complete by now
        // because KontaKsiegowan has gone through all the rows.
        if (!kazdaOperacja)
            for (const auto& z : ZamknieciaWyciagu(sumy_, p_.pMPZ, [] { return service::NowyGuid().asString(); }))
                Zamkniecie(z);
    }

    // Each operation that is not cancelled with its postings, those in
    // packet order, found by the operation's key.
    void ZapiszOperacje() {
        // One pass over the postings notes where each operation's rows lie: rows 1, 2 and 3 of
        // operations A, B and A give A the places 1 and 3, and B the place 2. The packet need not
        // be sorted, nor searched anew for each operation.
        std::unordered_map<std::string, std::vector<std::size_t>> ksiegowaniaOperacji;
        for (ksiegowania_->First(); !ksiegowania_->Eof(); ksiegowania_->Next())
            ksiegowaniaOperacji[KluczOperacji(tekstPola(*ksiegowania_, "ID_OPERACJI_ALT"))].push_back(
                ksiegowania_->Bookmark());
        for (operacje_->First(); !operacje_->Eof(); operacje_->Next()) {
            const TClientDataSet& o = *operacje_;
            // Skips the operation together with its postings; neither reaches the database.
            if (tekstPola(o, "ANULOWANA") == "T") continue;
            const Value idOperacji = o.FieldByName("ID_OPERACJI_ALT");
            // The operation goes in before its postings, which carry its id as @ID_KSIEGOWANIA_RK.
            // The amounts are named from the bank's side in the packet: BANK_WYDA is sent as
            // KWOTA_MA and BANK_PRZYJMIE as KWOTA_WN.
            service::UstawParametry(m_.sp("spDodajWyciagBankowy_5_8_0"),
                                    {{"@P_ID_POZYCJI_ALT", idOperacji},
                                     {"@P_ID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT},
                                     {"@P_LP", o.FieldByName("LP")},
                                     {"@P_KOMENTARZ", o.FieldByName("KOMENTARZ")},
                                     {"@P_NAZWA", o.FieldByName("NAZWA")},
                                     {"@P_KWOTA_MA", o.FieldByName("BANK_WYDA")},
                                     {"@P_KWOTA_WN", o.FieldByName("BANK_PRZYJMIE")},
                                     {"@P_KONTO", std::string()},
                                     {"@P_KURS", Currency{}},
                                     {"@P_DATA_WYSTAWIENIA", o.FieldByName("DATA_ZAPLATY")},
                                     {"@P_ID_MPK", idMpz_},
                                     {"@P_ID_MPK_BANK", idMpz_},
                                     {"@P_TRANSAKCJA", o.FieldByName("TRANSAKCJA")},
                                     {"@P_PROCEDURA", std::string()},
                                     {"@P_ID_WPISU_MWO", Value()},
                                     {"@P_IMPORT_PRZELEWOW", "N"},
                                     {"@P_KONTO_RACHUNKU", p_.pKONTO_ZAMYKAJACE}})
                .execProc();
            const auto ksiegowania = ksiegowaniaOperacji.find(KluczOperacji(idOperacji.asString()));
            // An operation without postings is allowed: its own record stays written and the loop
            // moves on.
            if (ksiegowania == ksiegowaniaOperacji.end()) continue;
            for (const std::size_t ksiegowanie : ksiegowania->second) {
                // Moves only the posting dataset; the loop over the operations has its own cursor
                // and is not disturbed.
                ksiegowania_->GotoBookmark(ksiegowanie);
                Ksiegowanie(false, idOperacji);
            }
        }
    }

    // The order matters at the start: the grouping refers to the session's list and has to go
    // before the list is released. It must also cope with a run that stopped early, when the
    // grouping or the datasets were never created.
    void BlokKoncowy() {
        grupowanie_.reset();
        m_.ZwolnijListeZamykaniaWB();
        m_.ZamknijPolaczenie();
        operacje_.reset();
        wlasneKsiegowania_.reset();
    }

    service::TKsiegowanie& m_;
    MetodaWyciagu metoda_;
    const ParametryWyciaguBankowego& p_;
    WynikWyciaguBankowego& w_;
    // The name under which this call logs in and reports errors; a statement handed over by
    // ObslugaStandardowa runs under the other name.
    const std::string kontekst_;

    bool istnieje_ = false;
    Value idMpz_;
    std::string idRachunku_;
    // Filled only when booking from postings, without the cancelled ones.
    SumyWyciagu sumy_;
    // Finds the records of ListaZamykaniaWB by operation identifier.
    std::optional<GrupowanieOperacji> grupowanie_;
    // Owned here and used by the extended handling alone; both stay empty in the other.
    std::unique_ptr<TClientDataSet> operacje_, wlasneKsiegowania_;
    // Points to the session's dataset or to wlasneKsiegowania_ and owns neither. Null until
    // Pakiety has run, and not to be used after BlokKoncowy.
    TClientDataSet* ksiegowania_ = nullptr;
};

}  // namespace

// Also the entry for the handed-over statement, which is why it fills a plain result structure and
// leaves the caller's outputs alone.
void DodajWyciagBankowy(service::TKsiegowanie& m, MetodaWyciagu metoda, const ParametryWyciaguBankowego& p,
                        WynikWyciaguBankowego& w) {
    WyciagBankowy(m, metoda, p, w).Wykonaj();
}

// The same booking for callers that pass output places: the result is built in a structure of its
// own, and WykonajIZwroc deals with wy.
void DodajWyciagBankowyIZwroc(service::TKsiegowanie& m, MetodaWyciagu metoda, const ParametryWyciaguBankowego& p,
                              const WyjsciaWyciaguBankowego& wy) {
    WykonajIZwroc<WynikWyciaguBankowego>(wy, [&](WynikWyciaguBankowego& w) { DodajWyciagBankowy(m, metoda, p, w); });
}

}  // namespace dravolen::documents
