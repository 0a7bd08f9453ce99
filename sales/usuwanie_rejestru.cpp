/*
 * Runs the stored procedures that delete a posted register, compare one with given values, and
 * delete the postings filed under a key. The two register deletions go through one helper and
 * differ only in the component they name. Deletion by key reads the posting ids from one component
 * and hands them one at a time to the single-posting deletion, so work done before a failure stays
 * done. Deletions turn a standard exception into text in `blad`, while the comparisons let it
 * reach the caller.
 */
#include "sales/usuwanie_rejestru.h"

#include <exception>
#include <string_view>

#include "service/log.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::service {
namespace {

// The deletion of a register of either kind through its component.
void usunRejestr(TKsiegowanie& m, std::string_view komponent, std::string& blad, const std::string& idRejestruAlt,
                 std::int32_t idRok, Value& numerRejestru, Value& idDokumentuAlt, Value& idMpz) {
    // Cleared before the work starts, so text left from an earlier call cannot be taken for a
    // failure of this one.
    blad.clear();
    try {
        // The three in/out parameters go in as Null.
        ado::TRADOStoredProc& sp =
            UstawParametry(m.sp(komponent), {{"@ID_REJESTRU_ALT", idRejestruAlt}, {"@ID_ROK", idRok}});
        WykonajWTransakcji(m, sp);
        // Handed back only once the deletion is committed.
        Value numer = sp.param("@NUMER_REJESTRU");
        Value dokument = sp.param("@ID_DOKUMENTU_ALT");
        Value mpz = sp.param("@ID_MPZ");
        // The outputs are assigned only after all three reads have succeeded; a throw from the
        // third read would otherwise leave the caller with a mix of old and new values.
        numerRejestru = std::move(numer);
        idDokumentuAlt = std::move(dokument);
        idMpz = std::move(mpz);
    } catch (const std::exception& e) {
        // The message is stored before the rollback call, so it is in `blad` whatever that call
        // does.
        blad = e.what();
        WycofajPoBledzie(m);
    }
}

}  // namespace

void UsunRejestrSprzedazy(TKsiegowanie& m, std::string& blad, const std::string& idRejestruAlt, std::int32_t idRok,
                          Value& numerRejestru, Value& idDokumentuAlt, Value& idMpz) {
    usunRejestr(m, "spUsunRejestrRS_6_1_0", blad, idRejestruAlt, idRok, numerRejestru, idDokumentuAlt, idMpz);
}

void UsunRejestrSprzedazyWew(TKsiegowanie& m, std::string& blad, const std::string& idRejestruAlt,
                             std::int32_t idRok, Value& numerRejestru, Value& idDokumentuAlt, Value& idMpz) {
    // This component takes the same parameter names as the RS one, which is what lets both kinds
    // share the helper.
    usunRejestr(m, "spUsunRejestrRSUE_6_1_0", blad, idRejestruAlt, idRok, numerRejestru, idDokumentuAlt, idMpz);
}

int SprawdzRejestrSprzedazy(TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                            const std::string& transakcja, const std::string& konto, Currency kwota,
                            Currency kwotaNetto, Currency kwotaVat, std::int32_t idMpz) {
    // The component's result code is returned unmapped. Its parameter names carry the "@P_"
    // prefix, unlike those of the RSW comparison below, so the two lists are not interchangeable.
    return WykonajIZwrocWynik(UstawParametry(m.sp("spSprawdzRejestrRS"), {{"@P_ID_REJESTRU_ALT", idRejestruAlt},
                                                                          {"@P_ID_ROK", idRok},
                                                                          {"@P_TRANSAKCJA", transakcja},
                                                                          {"@P_KONTO", konto},
                                                                          {"@P_KWOTA", kwota},
                                                                          {"@P_KWOTA_NETTO", kwotaNetto},
                                                                          {"@P_KWOTA_VAT", kwotaVat},
                                                                          {"@P_ID_MPZ", idMpz}}));
}

int SprawdzRejestrSprzedazyWew(TKsiegowanie& m, const std::string& idRejestruAlt, const std::string& transakcja,
                               const std::string& konto, Currency kwota, Currency kwotaNetto, Currency kwotaVat) {
    return WykonajIZwrocWynik(UstawParametry(m.sp("spSprawdzRSUE"), {{"@ID_REJESTRU_ALT", idRejestruAlt},
                                                                     {"@TRANSAKCJA", transakcja},
                                                                     {"@KONTO", konto},
                                                                     {"@KWOTA", kwota},
                                                                     {"@KWOTA_NETTO", kwotaNetto},
                                                                     {"@KWOTA_VAT", kwotaVat}}));
}

void UsunKsiegowanieRejestru(TKsiegowanie& m, std::string& blad, const Value& idKluczObcy, const std::string& mpz) {
    blad.clear();
    // Obtained ahead of the try block so that the handler can close the same component.
    ado::TRADOStoredProc& sp = m.sp("spZwrocKsiegowaniaRejestru");
    try {
        UstawParametry(sp, {{"@ID_KLUCZ_OBCY", idKluczObcy}, {"@MPZ", mpz}}).open();
        sp.first();
        // An empty result skips the loop and leaves `blad` empty, so a key without postings counts
        // as success. With three postings of which the second fails, the first is already deleted
        // for good, the second stays and the third is not attempted.
        while (!sp.eof()) {
            std::string bladUsuniecia;
            // The deletion runs while the list is still open, which works with the loop because it
            // uses a different component from the one being read.
            UsunKsiegowanie(m, sp.fieldByName("ID_KSIEGOWANIA_ALT").asString(), bladUsuniecia);
            if (!bladUsuniecia.empty()) {
                // The postings after a failed one stay: the caller reports it.
                ZapiszLog(bladUsuniecia, "UsunKsiegowanieRejestru");
                blad = bladUsuniecia;
                sp.close();
                return;
            }
            sp.next();
        }
        sp.close();
    } catch (const std::exception& e) {
        blad = e.what();
        // An open result would be served again, stale, by the next open.
        sp.close();
    }
}

void UsunKsiegowanie(TKsiegowanie& m, const std::string& idKsiegowaniaAlt, std::string& blad) {
    blad.clear();
    try {
        WykonajWTransakcji(m, UstawParametry(m.sp("spUsunKsiegowanie"), {{"@ID_KSIEGOWANIA_ALT", idKsiegowaniaAlt}}));
    } catch (const std::exception& e) {
        // The exception object lives until the handler ends, so its text can still be read after
        // the rollback.
        WycofajPoBledzie(m);
        blad = e.what();
    }
}

}  // namespace dravolen::service
