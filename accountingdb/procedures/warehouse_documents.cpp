// Warehouse documents (accounting documents of type DP): the postings of a
// caller's key, checked and deleted; the counterparty of a posting and the
// cost centre of a sibling code from the sibling system's dictionaries;
// linked postings; the database's copy of a call.
#include <string>
#include <vector>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

// The postings of warehouse documents that hang on a key: those filed under
// it, and, since the first versions chain their keys, those filed under
// each of these in turn (in the postings or in the key rows).
std::vector<Value> chainedPostings(Db& db, const Value& key) {
    std::vector<Value> found, keys = {key};
    for (size_t i = 0; i < keys.size(); ++i) {
        Stmt next(db,
                  "SELECT k.id_ksiegowania_alt FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.typ = 'DP' AND (k.id_klucz_obcy = ?1 OR k.id_ksiegowania_alt IN"
                  " (SELECT id_ksiegowania_alt FROM klucze_obce WHERE id_klucz_obcy = ?1))"
                  " ORDER BY k.id_ksiegowania");
        next.bind(1, keys[i]);
        while (next.step()) {
            Value id = next.value(0);
            bool seen = false;
            for (const Value& f : found) seen = seen || f == id;
            if (seen) continue;
            found.push_back(id);
            keys.push_back(id);
        }
    }
    return found;
}

void deletePostings(Db& db, const std::vector<Value>& ids) {
    for (const Value& id : ids) {
        for (const char* sql : {"DELETE FROM klucze_obce WHERE id_ksiegowania_alt = ? OR id_klucz_obcy = ?1",
                                "DELETE FROM ksiegowania WHERE id_ksiegowania_alt = ?1"}) {
            Stmt remove(db, sql);
            remove.bind(1, id);
            remove.run();
        }
    }
}

void deleteWarehouseKey(ProcCall& call) {
    const Value& key = call.arg("@ID_KLUCZ_OBCY");
    deletePostings(call.db(), chainedPostings(call.db(), key));
    Stmt keys(call.db(), "DELETE FROM klucze_obce WHERE id_klucz_obcy = ? AND id_rejestru_alt IS NULL");
    keys.bind(1, key);
    keys.run();
}

// The postings of warehouse documents of a company and profit centre filed
// under the caller's key.
constexpr const char* kKeyedPostings =
    "SELECT k.id_ksiegowania_alt FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
    " WHERE d.typ = 'DP' AND k.id_klucz_obcy = ? AND d.id_mpz IS ? AND d.id_firmy = ?";

std::vector<Value> keyedPostings(ProcCall& call) {
    Stmt find(call.db(), kKeyedPostings);
    find.bindAll({call.arg("@P_ID_KLUCZ_OBCY"), call.arg("@P_ID_MPZ"), call.arg("@P_ID_FIRMY")});
    std::vector<Value> ids;
    while (find.step()) ids.push_back(find.value(0));
    return ids;
}

// The counterparty that the sibling dictionary holds for the identifier;
// Null when there is none.
void findCounterparty(ProcCall& call) {
    Stmt find(call.db(), "SELECT id_kth_alt FROM znt_kontrahenci WHERE id_znt = ?");
    find.bind(1, call.arg("@P_ID_ZNT"));
    call.setOutput("@P_ID_KTH_ALT", find.step() ? find.value(0) : Value());
}

// The cost centre of a sibling code: its symbol, and its identifier when
// the company has that centre; both Null for a code the dictionary lacks.
void mapCostCentre(ProcCall& call) {
    Stmt find(call.db(),
              "SELECT z.kod_mpz, (SELECT id_mpk FROM mpk m WHERE m.id_firmy = z.id_firmy AND m.symbol = z.kod_mpz)"
              " FROM znt_mpk z WHERE z.id_firmy = ? AND z.id_znt = ?");
    find.bind(1, call.arg("@P_ID_FIRMY")).bind(2, call.arg("@P_ID_ZNT"));
    const bool found = find.step();
    call.setOutput("@P_KOD_MPZ", found ? find.value(0) : Value());
    call.setOutput("@P_ID_MPZ", found ? find.value(1) : Value());
}

constexpr PostingColumn kLinkedPostingColumns[] = {
    {"konto", "KONTO"},           {"kwota_wn", "KWOTA_WN"},       {"kwota_ma", "KWOTA_MA"},
    {"mpk", "MPK"},               {"komentarz", "KOMENTARZ"},     {"wyroznik", "WYROZNIK"},
    {"transakcja", "TRANSAKCJA"}, {"korekta", "KOREKTA"},         {"termin_zaplaty", "TERMIN_ZAPLATY"},
    {"data_wystawienia", "DATA_WYSTAWIENIA"}, {"id_ksiegowania_rk", "ID_KSIEGOWANIA_RK"}, {"auto", "AUTO"},
    {"id_powiazania", "ID_POWIAZANIA"}, {"id_kth_powiaz", "ID_KTH_POWIAZ"}};

void logWarehouseCall(ProcCall& call) {
    Stmt add(call.db(),
             "INSERT INTO log_hurt_dm (dane, id_firmy, mpz, id_klucz_obcy, aktualizuj, sprzedawca, dokumenty_przyjecia)"
             " VALUES (?, ?, ?, ?, ?, ?, ?)");
    add.bindAll({call.arg("@p_Dane"), call.arg("@p_IdFirmy"), call.arg("@p_Mpz"), call.arg("@p_IdKluczObcy"),
                 call.arg("@p_Aktualizuj"), call.arg("@p_Sprzedawca"), call.arg("@p_DokumentyPrzyjecia")});
    add.run();
}

}  // namespace

bool recordWarehouseSeller(Db& db, const Value& key, const Value& seller) {
    Stmt find(db,
              "SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
              " WHERE d.typ = 'DP' AND k.id_klucz_obcy = ?");
    find.bind(1, key);
    if (!find.step() || find.integer(0) == 0) return false;
    Stmt keep(db, "INSERT OR REPLACE INTO sprzedawcy_dm (id_klucz_obcy, sprzedawca) VALUES (?, ?)");
    keep.bind(1, key).bind(2, seller);
    keep.run();
    return true;
}

void registerWarehouseDocumentProcedures(Catalogue& c) {
    c.addProcedure("API_USUN_DM", "@ID_KLUCZ_OBCY guid", deleteWarehouseKey);
    c.addProcedure("API_SPRAWDZ_DM_KH_KSIEGOWANIA", "@P_ID_KLUCZ_OBCY guid, @P_ID_MPZ dec(10), @P_ID_FIRMY dec(10)",
                   [](ProcCall& call) { call.setReturn(keyedPostings(call).empty() ? 0 : 1); });
    c.addProcedure("API_USUN_DM_KH_KSIEGOWANIA", "@P_ID_KLUCZ_OBCY guid, @P_ID_MPZ dec(10), @P_ID_FIRMY dec(10)",
                   [](ProcCall& call) { deletePostings(call.db(), keyedPostings(call)); });
    c.addProcedure("SPRAWDZ_CZY_ZAPIS_POWIAZANY",
                   "@P_ID_DOKUMENTU_ALT guid, @P_KONTO str(25), @P_ID_ZNT str(12), @P_ID_KTH_ALT guid io",
                   findCounterparty);
    c.addProcedure("API_ZWROC_ID_MPZ_Z_ZNTMPZ",
                   "@P_ID_FIRMY dec(10), @P_ID_ZNT str(12), @P_ID_MPZ dec(10) io, @P_KOD_MPZ str(10) io",
                   mapCostCentre);
    c.addProcedure("API_DODAJ_KSIEGOWANIE_POWIAZANE",
                   "@P_ID_DOKUMENTU_ALT guid, @P_ID_KSIEGOWANIA_ALT guid, @P_ID_POWIAZANIA guid, @P_ID_KTH_POWIAZ guid,"
                   " @P_KONTO str(25), @P_KWOTA_WN dec(18,2), @P_KWOTA_MA dec(18,2), @P_MPK str(10),"
                   " @P_KOMENTARZ str(30), @P_WYROZNIK str(5), @P_TRANSAKCJA str(20), @P_KOREKTA str(20),"
                   " @P_TERMIN_ZAPLATY datetime, @P_DATA_WYSTAWIENIA datetime, @P_ID_KSIEGOWANIA_RK guid,"
                   " @P_AUTO str(5)",
                   [](ProcCall& call) { addPostingRow(call, "@P_", kLinkedPostingColumns); });
    c.addProcedure("Log_HurtDM",
                   "@p_Dane str(max), @p_IdFirmy int, @p_Mpz str(10), @p_IdKluczObcy guid, @p_Aktualizuj str(1),"
                   " @p_Sprzedawca str(30), @p_DokumentyPrzyjecia str(max)",
                   logWarehouseCall);
}

}  // namespace dravolen::accountingdb
