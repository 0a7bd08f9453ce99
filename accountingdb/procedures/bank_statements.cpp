// Bank statements: the company's bank accounts, the emptying of a statement
// for its update, the links of its postings to their operation and the
// operations of the extended handling.
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

constexpr const char* kNewGuid =
    "SELECT '{' || substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-' ||"
    " substr('89AB', 1 + (abs(random()) % 4), 1) || substr(h, 18, 3) || '-' || substr(h, 21, 12) || '}'"
    " FROM (SELECT upper(hex(randomblob(16))) AS h)";

// The company's account of this number, added when it is missing:
// @PID_RACHUNKU its identifier, @DODANO_RACHUNEK "T" when it was added.
void checkCompanyAccount(ProcCall& call) {
    const std::string number = text::trim(call.arg("@PRACHUNEK").asString());
    if (number.empty()) raiseError(cp("Numer rachunku bankowego nie może być pusty"));
    Stmt find(call.db(), "SELECT id_rachunku FROM rachunki_bankowe_firmy WHERE id_firmy = ? AND rachunek = ?");
    find.bind(1, call.arg("@PID_FIRMY")).bind(2, Value(number));
    if (find.step()) {
        call.setOutput("@PID_RACHUNKU", find.value(0));
        call.setOutput("@DODANO_RACHUNEK", Value("N"));
        return;
    }
    Stmt company(call.db(), "SELECT count(*) FROM firmy WHERE id_firmy = ?");
    company.bind(1, call.arg("@PID_FIRMY"));
    if (!company.step() || company.integer(0) == 0)
        raiseError(cp("Nie odnaleziono firmy ") + call.arg("@PID_FIRMY").debugText());
    Stmt guid(call.db(), kNewGuid);
    guid.step();
    const Value id = guid.value(0);
    Stmt add(call.db(), "INSERT INTO rachunki_bankowe_firmy (id_rachunku, id_firmy, rachunek, mpz) VALUES (?, ?, ?, ?)");
    add.bindAll({id, call.arg("@PID_FIRMY"), Value(number), call.arg("@MPZ")});
    add.run();
    call.setOutput("@PID_RACHUNKU", id);
    call.setOutput("@DODANO_RACHUNEK", Value("T"));
}

// Deletes every posting of a bank statement or a cash report, with the
// links and operations of a statement and the positions of a report; the
// header stays. Any other document is refused: its postings belong to
// registers or keys that this deletion would leave without them.
void deleteDocumentPostings(ProcCall& call) {
    const Value& id = call.arg("@ID_DOKUMENTU_ALT");
    Stmt find(call.db(), "SELECT id_dokumentu, typ FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    find.bind(1, id);
    if (!find.step()) raiseError(cp("Nie odnaleziono dokumentu księgowego ") + id.asString());
    const Value key = find.value(0);
    const std::string type = find.text(1);
    if (!text::equalsNoCase(type, "WB") && !text::equalsNoCase(type, "RK"))
        raiseError(cp("Dokument księgowy ") + id.asString() + cp(" nie jest wyciągiem bankowym ani raportem kasowym (") +
                   type + cp("); jego księgowania nie mogą zostać usunięte"));
    if (inClosedMonth(call.db(), key))
        raiseError(cp("Dokument księgowy ") + id.asString() +
                   cp(" należy do zamkniętego miesiąca i jego księgowania nie mogą zostać usunięte"));
    for (const char* sql :
         {"DELETE FROM powiazania_wb WHERE id_ksiegowania_alt IN"
          " (SELECT id_ksiegowania_alt FROM ksiegowania WHERE id_dokumentu = ?1)"
          " OR id_operacji_alt IN (SELECT id_operacji_alt FROM operacje_wb WHERE id_dokumentu = ?1)",
          "DELETE FROM ksiegowania WHERE id_dokumentu = ?1", "DELETE FROM operacje_wb WHERE id_dokumentu = ?1",
          "DELETE FROM pozycje_raportu_kasowego WHERE id_dokumentu = ?1"}) {
        Stmt remove(call.db(), sql);
        remove.bind(1, key);
        remove.run();
    }
}

// Links a written posting to the bank operation it belongs to.
void linkToOperation(ProcCall& call) {
    const Value& posting = call.arg("@ID_KSIEGOWANIA_ALT");
    const Value& operation = call.arg("@ID_OPERACJI_ALT");
    if (operation.isNull()) raiseError(cp("Identyfikator operacji bankowej jest wymagany"));
    Stmt exists(call.db(), "SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ?");
    exists.bind(1, posting);
    if (!exists.step() || exists.integer(0) == 0)
        raiseError(cp("Nie odnaleziono księgowania ") + posting.asString());
    Stmt add(call.db(), "INSERT INTO powiazania_wb (id_ksiegowania_alt, id_operacji_alt) VALUES (?, ?)");
    add.bind(1, posting).bind(2, operation);
    add.run();
}

// One operation of a statement in the extended handling, with its
// bank-side posting on the statement's bank account when one is named:
// the amount the bank received on the debit side, the amount it paid out
// on the credit side, under the operation's identifier.
void addStatementOperation(ProcCall& call) {
    const Value& document = call.arg("@P_ID_DOKUMENTU_ALT");
    const Value owner = documentKey(call.db(), document);
    if (owner.isNull()) raiseError(cp("Nie odnaleziono dokumentu księgowego ") + document.asString());
    const Value& id = call.arg("@P_ID_POZYCJI_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator operacji bankowej jest wymagany"));
    Stmt exists(call.db(), "SELECT count(*) FROM operacje_wb WHERE id_operacji_alt = ?");
    exists.bind(1, id);
    if (exists.step() && exists.integer(0) > 0)
        raiseError(cp("Operacja bankowa o identyfikatorze ") + id.asString() + cp(" już istnieje"));
    Stmt add(call.db(),
             "INSERT INTO operacje_wb (id_operacji_alt, id_dokumentu, lp, nazwa, komentarz, kwota_wn, kwota_ma, kurs,"
             " data_wystawienia, id_mpk, id_mpk_bank, transakcja, konto_rachunku)"
             " VALUES (?, ?, ?, ?, ?, coalesce(?, 0), coalesce(?, 0), ?, ?, ?, ?, ?, ?)");
    int position = 0;
    add.bind(++position, id);
    add.bind(++position, owner);
    for (const char* name : {"@P_LP", "@P_NAZWA", "@P_KOMENTARZ", "@P_KWOTA_WN", "@P_KWOTA_MA", "@P_KURS",
                             "@P_DATA_WYSTAWIENIA", "@P_ID_MPK", "@P_ID_MPK_BANK", "@P_TRANSAKCJA",
                             "@P_KONTO_RACHUNKU"})
        add.bind(++position, call.arg(name));
    add.run();

    const std::string account = text::trim(call.arg("@P_KONTO_RACHUNKU").asString());
    if (account.empty()) return;
    Stmt bank(call.db(),
              "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, konto, kwota_wn, kwota_ma, mpk, komentarz,"
              " transakcja, data_wystawienia, id_ksiegowania_rk, auto)"
              " VALUES (?1, ?2, ?3, coalesce(?4, 0), coalesce(?5, 0),"
              " (SELECT symbol FROM mpz WHERE id_mpz = ?6), ?7, ?8, ?9, ?1, 'B')");
    bank.bindAll({id, owner, Value(account), call.arg("@P_KWOTA_WN"), call.arg("@P_KWOTA_MA"),
                  call.arg("@P_ID_MPK_BANK"), call.arg("@P_NAZWA"), call.arg("@P_TRANSAKCJA"),
                  call.arg("@P_DATA_WYSTAWIENIA")});
    bank.run();
}

}  // namespace

void registerBankStatementProcedures(Catalogue& c) {
    c.addProcedure("API_SPRAWDZ_RACHUNEK_BANKOWY_FIRMY",
                   "@PID_FIRMY dec(10), @PRACHUNEK str(40), @MPZ str(10), @PID_RACHUNKU guid io,"
                   " @DODANO_RACHUNEK str(1) io",
                   checkCompanyAccount);
    c.addProcedure("USUN_KSIEGOWANIA_Z_DOKUMENTU", "@ID_DOKUMENTU_ALT guid", deleteDocumentPostings);
    c.addProcedure("API_POWIAZANIA_WB", "@ID_KSIEGOWANIA_ALT guid, @ID_OPERACJI_ALT guid", linkToOperation);
    c.addProcedure("DODAJ_WYCIAG_BANKOWY",
                   "@P_ID_POZYCJI_ALT guid, @P_ID_DOKUMENTU_ALT guid, @P_LP dec(5), @P_NAZWA str(50),"
                   " @P_KOMENTARZ str(90), @P_KWOTA_MA dec(18,2), @P_KWOTA_WN dec(18,2), @P_KONTO str(25),"
                   " @P_KURS dec(19), @P_DATA_WYSTAWIENIA datetime, @P_ID_MPK dec(10), @P_ID_MPK_BANK dec(10),"
                   " @P_TRANSAKCJA str(20), @P_PROCEDURA str(20), @P_ID_WPISU_MWO int, @P_IMPORT_PRZELEWOW str(1),"
                   " @P_KONTO_RACHUNKU str(25)",
                   addStatementOperation);
}

}  // namespace dravolen::accountingdb
