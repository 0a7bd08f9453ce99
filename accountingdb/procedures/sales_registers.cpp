// Deletion and comparison of posted sales registers (RS and RSW).
#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/sales_register_tables.h"

namespace dravolen::accountingdb {
namespace {

constexpr const char* kRegisterParams =
    "@ID_REJESTRU_ALT guid, @ID_ROK int, @NUMER_REJESTRU dec(10) io, @ID_DOKUMENTU_ALT guid io, @ID_MPZ dec(10) io";

}  // namespace

// Deletes the register of the kind (and of the fiscal year, when one is
// given) with its positions, its automatic entry and related transactions,
// and frees its key; answers its number, document and (when the procedure
// declares it) profit centre, all Null when there is no such register. Its postings (those of its key and
// profit centre in its document) stay, marked as left by a deleted
// register: a replacement may post them again under their identifiers.
void deleteSalesTypeRegister(ProcCall& call, const char* kind) {
    Stmt find(call.db(),
              "SELECT id_rejestru, id_rejestru_alt, numer, id_dokumentu_alt, id_mpz, id_klucz_obcy FROM rejestry_sprzedazy"
              " WHERE id_rejestru_alt = ?1 AND rodzaj = ?2 AND (?3 IS NULL OR id_rok = ?3)");
    find.bind(1, call.arg("@ID_REJESTRU_ALT")).bind(2, Value(kind)).bind(3, call.arg("@ID_ROK"));
    if (!find.step()) {
        call.setOutput("@NUMER_REJESTRU", Value());
        call.setOutput("@ID_DOKUMENTU_ALT", Value());
        if (call.declares("@ID_MPZ")) call.setOutput("@ID_MPZ", Value());
        return;
    }
    const Value id = find.value(0), alt = find.value(1);
    call.setOutput("@NUMER_REJESTRU", find.value(2));
    call.setOutput("@ID_DOKUMENTU_ALT", find.value(3));
    if (call.declares("@ID_MPZ")) call.setOutput("@ID_MPZ", find.value(4));
    Stmt postings(call.db(),
                  "UPDATE ksiegowania SET rejestr_usuniety = 1 WHERE id_klucz_obcy = ?1"
                  " AND id_dokumentu = (SELECT id_dokumentu FROM dok_ksieg WHERE id_dokumentu_alt = ?2)"
                  " AND mpz = (SELECT symbol FROM mpz WHERE id_mpz = ?3)");
    postings.bind(1, find.value(5)).bind(2, find.value(3)).bind(3, find.value(4));
    postings.run();
    for (const char* sql : {"DELETE FROM klucze_obce WHERE id_rejestru_alt = ?",
                            "DELETE FROM zapisy_automatyczne WHERE id_rejestru_alt = ?",
                            "DELETE FROM transakcje_powiazane WHERE id_rejestru_alt = ?"}) {
        Stmt remove(call.db(), sql);
        remove.bind(1, alt);
        remove.run();
    }
    Stmt remove(call.db(), "DELETE FROM rejestry_sprzedazy WHERE id_rejestru = ?");
    remove.bind(1, id);
    remove.run();
}

// 1: the register agrees; -1: its transaction, account, gross amount (or
// profit centre) differ; -2: the totals of its positions differ; 0: not posted.
void compareSalesTypeRegister(ProcCall& call, const ComparisonParams& p) {
    const Value none;
    Stmt find(call.db(),
              "SELECT coalesce(r.transakcja, '') = coalesce(?3, '') COLLATE PL_CI"
              "   AND coalesce(r.konto, '') = coalesce(?4, '') COLLATE PL_CI"
              "   AND round(r.kwota * 100) = round(coalesce(?5, 0) * 100)"
              "   AND (?9 = 0 OR r.id_mpz IS ?8),"
              "       (SELECT round(coalesce(sum(kwota_netto), 0) * 100) = round(coalesce(?6, 0) * 100)"
              "           AND round(coalesce(sum(kwota_vat), 0) * 100) = round(coalesce(?7, 0) * 100)"
              "          FROM pozycje_rejestru_sprzedazy o WHERE o.id_rejestru = r.id_rejestru)"
              "  FROM rejestry_sprzedazy r"
              " WHERE r.id_rejestru_alt = ?1 AND r.rodzaj = ?2 AND (?10 IS NULL OR r.id_rok = ?10)");
    find.bind(1, call.arg(p.id)).bind(2, Value(p.kind));
    find.bind(3, call.arg(p.transaction)).bind(4, call.arg(p.account)).bind(5, call.arg(p.gross));
    find.bind(6, call.arg(p.net)).bind(7, call.arg(p.vat));
    find.bind(8, p.profitCentre ? call.arg(p.profitCentre) : none).bind(9, Value(p.profitCentre ? 1 : 0));
    find.bind(10, p.year ? call.arg(p.year) : none);
    if (!find.step())
        call.setReturn(0);
    else if (find.integer(0) == 0)
        call.setReturn(-1);
    else
        call.setReturn(find.integer(1) == 0 ? -2 : 1);
}

void registerSalesRegisterProcedures(Catalogue& c) {
    c.addProcedure("USUN_REJESTR_SPRZEDAZY", kRegisterParams, [](ProcCall& call) { deleteSalesTypeRegister(call, "RS"); });
    c.addProcedure("USUN_REJESTR_SPRZEDAZY_WEW", kRegisterParams, [](ProcCall& call) { deleteSalesTypeRegister(call, "RSW"); });

    c.addProcedure("API_SPRAWDZ_REJESTR_SPRZ",
                   "@P_ID_REJESTRU_ALT guid, @P_ID_ROK int, @P_TRANSAKCJA str(20), @P_KONTO str(25), "
                   "@P_KWOTA dec(18,2), @P_KWOTA_NETTO dec(18,2), @P_KWOTA_VAT dec(18,2), @P_ID_MPZ dec(10)",
                   [](ProcCall& call) {
                       compareSalesTypeRegister(call, {"RS", "@P_ID_REJESTRU_ALT", "@P_ID_ROK", "@P_TRANSAKCJA", "@P_KONTO",
                                              "@P_KWOTA", "@P_KWOTA_NETTO", "@P_KWOTA_VAT", "@P_ID_MPZ"});
                   });
    c.addProcedure("API_SPRAWDZ_REJESTR_SPRZ_UE_TRANS",
                   "@ID_REJESTRU_ALT guid, @TRANSAKCJA str(20), @KONTO str(25), @KWOTA dec(18,2), "
                   "@KWOTA_NETTO dec(18,2), @KWOTA_VAT dec(18,2)",
                   [](ProcCall& call) {
                       compareSalesTypeRegister(call, {"RSW", "@ID_REJESTRU_ALT", nullptr, "@TRANSAKCJA", "@KONTO", "@KWOTA",
                                              "@KWOTA_NETTO", "@KWOTA_VAT", nullptr});
                   });
}

}  // namespace dravolen::accountingdb
