/*
 * Writes a register's automatic entry and its linked transactions once the rule allows them. The
 * entry goes first, and because each writer catches its own exceptions, a failed entry does not
 * keep the linked transactions from being tried. Both writers end a failure in one shared handler,
 * which rolls back and records it, so the caller gets no sign of it.
 */
#include "sales/zapis_automatyczny.h"

#include <exception>

#include "platform/text/codepage.h"
#include "sales/log_importu.h"
#include "sales/regula_zapisu_automatycznego.h"
#include "service/log.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::service {
namespace {

// Converted to Windows-1250 once, on first use; later calls return the same string, so the
// reference stays valid between calls.
const std::string& prefiksZapisuAutomatycznego() {
    static const std::string tekst = text::utf8ToCp1250("Błąd dodawania do zapisu automatycznego -> ");
    return tekst;
}

const std::string& prefiksTransakcjiPowiazanych() {
    static const std::string tekst = text::utf8ToCp1250("[50001] Błąd dodawania transakcji powiązanych -> ");
    return tekst;
}

// A failed write of step 24: rolled back, recorded in the import-error log
// with its step code and in the text log; nothing else learns of it.
void zapiszNiepowodzenie(TKsiegowanie& m, const std::string& tekst, std::string_view kodKroku,
                         const Value& idImportu, const std::string& kontekst) {
    // The rollback comes first so that the import-error entry is not written inside the failed
    // transaction and undone with it.
    WycofajPoBledzie(m);
    ZapiszBladKrokuImportu(m, idImportu, tekst, kodKroku);
    ZapiszLog(tekst, kontekst);
}

}  // namespace

void DodajZapisAutomatyczny(TKsiegowanie& m, const std::string& idRejestruAlt, const std::string& symbolRodzajuFaktury,
                            const Value& idImportu, const std::string& kontekst) {
    try {
        // An empty kind goes as the empty text, not as Null.
        WykonajWTransakcji(m, UstawParametry(m.sp("spRSdoRZK_3_0_0"), {{"@ID_REJESTRU_ALT", idRejestruAlt},
                                                                       {"@RODZAJ_FAKTURY", symbolRodzajuFaktury}}));
    } catch (const std::exception& e) {
        zapiszNiepowodzenie(m, prefiksZapisuAutomatycznego() + e.what(), KodKrokuImportu::Ksiegowania, idImportu,
                            kontekst);
    }
}

void DodajTransakcjePowiazane(TKsiegowanie& m, const std::string& idRejestruAlt,
                              datasets::TClientDataSet* transakcjePowiazane, const std::string& transakcja,
                              std::int32_t idFirmy, const Value& idImportu, const std::string& kontekst,
                              WersjaTransakcjiPowiazanych wersja) {
    // Leaves before any transaction is opened. A loaded list without rows is different: it begins
    // and commits a transaction with nothing in it.
    if (transakcjePowiazane == nullptr) return;
    const bool pelna = wersja == WersjaTransakcjiPowiazanych::Od_8_2_0;
    try {
        // The component is fetched inside the try block, so a failure to get it is logged like a
        // failed row instead of being raised.
        ado::TRADOStoredProc& sp =
            m.sp(pelna ? "spDodajTransakcjePowiazane_8_2_0" : "spDodajTransakcjePowiazane_5_8_0");
        // The dataset may stand on any row when it arrives, and the loop only moves forward, so
        // rows before the cursor would be missed.
        transakcjePowiazane->First();
        // One transaction for the whole list: a failed row undoes the rows before it.
        m.RozpocznijTransakcje();
        while (!transakcjePowiazane->Eof()) {
            sp.setParam("@P_ID_REJESTRU_ALT", idRejestruAlt);
            sp.setParam("@P_TRANSAKCJA_POWIAZANA", transakcjePowiazane->FieldByName("TRANSAKCJA_POWIAZANA"));
            // These two values belong to the newer component only, so the flag that chose the
            // component also decides whether they are set.
            if (pelna) {
                sp.setParam("@P_TRANSAKCJA_AKTUALNA", transakcja);
                sp.setParam("@P_ID_FIRMY", idFirmy);
            }
            sp.execProc();
            transakcjePowiazane->Next();
        }
        // Reached only when every row has run. With three rows and a fault on the second, the
        // third is never sent, nothing is kept and one error is recorded for the list.
        m.ZatwierdzTransakcje();
    } catch (const std::exception& e) {
        zapiszNiepowodzenie(m, prefiksTransakcjiPowiazanych() + e.what(), KodKrokuImportu::Transakcje, idImportu,
                            kontekst);
    }
}

void ZapiszAutomatycznyIPowiazane(TKsiegowanie& m, const KrokZapisuAutomatycznego& krok) {
    // The rule gates both writes: when it does not hold, linked transactions supplied by the
    // caller are not written either, and nothing is logged here.
    if (!sales::RegulaZapisuAutomatycznego(krok.idFirmy, krok.konto, krok.mpz, krok.dataWystawienia, krok.rodzaj))
        return;
    DodajZapisAutomatyczny(m, krok.idRejestruAlt, krok.symbolRodzajuFaktury, krok.idImportu, krok.kontekst);
    DodajTransakcjePowiazane(m, krok.idRejestruAlt, krok.transakcjePowiazane, krok.transakcja, krok.idFirmy,
                             krok.idImportu, krok.kontekst, krok.wersja);
}

}  // namespace dravolen::service
