// The internal registers (WWK domestic, WWU EU) with their positions: VAT
// on both sides of every position. Each procedure declares the union of its
// components' parameter lists.
#include <string>

#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/register_rows.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

bool found(Stmt& query) { return query.step() && query.integer(0) > 0; }

// The header of both kinds; the sale date of WWK is the delivery date of
// WWU, and only the domestic kind names a purchase register.
std::string headerDeclaration(const char* saleDate, bool purchaseLink) {
    return std::string(
               "@ID_REJESTRU_ALT guid, @ID_DOKUMENTU_ALT guid, @ID_MPZ dec(10), @ID_FIRMY dec(10), "
               "@ID_REJESTRU_SLOWNIK dec(10), @NUMER dec(10) io, @TRANSAKCJA str(20), @WYROZNIK str(5), "
               "@KOREKTA str(20), @ID_KONTRAHENTA str(100), @ROK dec(4), @MIESIAC dec(2), @KOMENTARZ str(30), "
               "@DATA_WYSTAWIENIA datetime, ") +
           saleDate + " datetime, @KWOTA dec(18,2), @PLATNOSC str(10)" +
           (purchaseLink ? ", @P_ID_REJESTRU_ZAKUPU guid" : "");
}

constexpr const char* kPosition =
    "@ID_POZYCJI_ALT guid, @ID_ROK int, @ID_VAT_WN guid, @ID_REJESTRU_ALT guid, @ID_FIRMY dec(10), "
    "@SYMBOL_ST_VAT str(4), @KONTO_VAT_MA str(25), @KWOTA_NETTO dec(18,2), @KONTO_VAT_WN str(25), "
    "@KWOTA_VAT dec(18,2), @KOMENTARZ str(30)";

constexpr const char* kDeletion =
    "@ID_REJESTRU_ALT guid, @P_NUMER_REJESTRU dec(10) out, @P_ID_DOKUMENTU_ALT guid out, @P_ID_MPZ dec(10) out";

const Columns kHeaderColumns = {
    {"id_rejestru_alt", "@ID_REJESTRU_ALT"},
    {"id_dokumentu_alt", "@ID_DOKUMENTU_ALT"},
    {"id_mpz", "@ID_MPZ"},
    {"id_firmy", "@ID_FIRMY"},
    {"id_rejestru_slownik", "@ID_REJESTRU_SLOWNIK"},
    {"transakcja", "@TRANSAKCJA"},
    {"wyroznik", "@WYROZNIK"},
    {"korekta", "@KOREKTA"},
    {"id_kontrahenta", "@ID_KONTRAHENTA"},
    {"rok", "@ROK"},
    {"miesiac", "@MIESIAC"},
    {"komentarz", "@KOMENTARZ"},
    {"data_wystawienia", "@DATA_WYSTAWIENIA"},
    {"platnosc", "@PLATNOSC"},
};

// The header of one kind, in the accounting document it names. A register
// without a number gets the next one of its register and year, handed back
// in @NUMER. A purchase register that a domestic register names must exist.
void addHeader(ProcCall& call, const char* kind) {
    checkNewHeader(call, "rejestry_wewnetrzne");
    const bool domestic = std::string(kind) == "WWK";
    Value purchase = domestic ? call.arg("@P_ID_REJESTRU_ZAKUPU") : Value();
    if (!purchase.isNull()) {
        Stmt hasPurchase(call.db(), "SELECT count(*) FROM rejestry_zakupu WHERE id_rejestru_alt = ?");
        hasPurchase.bind(1, purchase);
        if (!found(hasPurchase)) raiseError(cp("Nie odnaleziono rejestru zakupu ") + purchase.asString());
    }
    const Value number = headerNumber(call, "rejestry_wewnetrzne", "rok", "@ROK");
    const Value gross = call.arg("@KWOTA");
    insertFrom(call, "rejestry_wewnetrzne", kHeaderColumns,
               {{"rodzaj", Value(kind)},
                {"numer", number},
                {"kwota", gross.isNull() ? Value(0) : gross},
                {domestic ? "data_sprzedazy" : "data_dostawy", call.arg(domestic ? "@DATA_SPRZEDAZY" : "@DATA_DOSTAWY")},
                {"id_rejestru_zakupu", purchase}});
    call.setOutput("@NUMER", number);
}

const Columns kPositionColumns = {
    {"id_pozycji_alt", "@ID_POZYCJI_ALT"}, {"id_rok", "@ID_ROK"},
    {"id_vat_wn", "@ID_VAT_WN"},           {"id_firmy", "@ID_FIRMY"},
    {"symbol_st_vat", "@SYMBOL_ST_VAT"},   {"konto_vat_ma", "@KONTO_VAT_MA"},
    {"konto_vat_wn", "@KONTO_VAT_WN"},     {"komentarz", "@KOMENTARZ"},
};

// One position of a register of the kind; the register's totals follow it.
void addPosition(ProcCall& call, const char* kind) {
    addPositionRow(call, "rejestry_wewnetrzne", "pozycje_rejestru_wewnetrznego", kPositionColumns, kind);
}

// Deletes the register of the kind with its positions and frees its key;
// answers its number, document and profit centre, all Null when there is
// no such register.
void deleteRegister(ProcCall& call, const char* kind) {
    Stmt find(call.db(),
              "SELECT id_rejestru, id_rejestru_alt, numer, id_dokumentu_alt, id_mpz FROM rejestry_wewnetrzne"
              " WHERE id_rejestru_alt = ? AND rodzaj = ?");
    find.bind(1, call.arg("@ID_REJESTRU_ALT")).bind(2, Value(kind));
    if (!find.step()) {
        for (const char* output : {"@P_NUMER_REJESTRU", "@P_ID_DOKUMENTU_ALT", "@P_ID_MPZ"})
            call.setOutput(output, Value());
        return;
    }
    const Value id = find.value(0), alt = find.value(1);
    call.setOutput("@P_NUMER_REJESTRU", find.value(2));
    call.setOutput("@P_ID_DOKUMENTU_ALT", find.value(3));
    call.setOutput("@P_ID_MPZ", find.value(4));
    Stmt key(call.db(), "DELETE FROM klucze_obce WHERE id_rejestru_alt = ?");
    key.bind(1, alt);
    key.run();
    Stmt remove(call.db(), "DELETE FROM rejestry_wewnetrzne WHERE id_rejestru = ?");
    remove.bind(1, id);
    remove.run();
}

}  // namespace

void registerInternalRegisterProcedures(Catalogue& c) {
    c.addProcedure("DODAJ_REJESTR_WEW_KRAJ", headerDeclaration("@DATA_SPRZEDAZY", true),
                   [](ProcCall& call) { addHeader(call, "WWK"); });
    c.addProcedure("DODAJ_REJESTR_WEW_UE", headerDeclaration("@DATA_DOSTAWY", false),
                   [](ProcCall& call) { addHeader(call, "WWU"); });
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_WEW_KRAJ", kPosition, [](ProcCall& call) { addPosition(call, "WWK"); });
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_WEW_UE", kPosition, [](ProcCall& call) { addPosition(call, "WWU"); });
    c.addProcedure("USUN_REJESTR_WEW_KRAJ", kDeletion, [](ProcCall& call) { deleteRegister(call, "WWK"); });
    c.addProcedure("USUN_REJESTR_WEW_UE", kDeletion, [](ProcCall& call) { deleteRegister(call, "WWU"); });
}

}  // namespace dravolen::accountingdb
