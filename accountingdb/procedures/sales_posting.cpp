// The procedures that the step-by-step sales posting writes and looks up
// with: fiscal year, profit and cost centres, the register dictionary, the
// accounting document, accounts, the register header with its key, its
// positions, its postings and the posting updates.
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/register_rows.h"
#include "accountingdb/procedures/sales_register_tables.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

bool found(Stmt& query) { return query.step() && query.integer(0) > 0; }

// Binds the values of a statement in the order of its placeholders.
class Binder {
  public:
    explicit Binder(Stmt& stmt) : stmt_(stmt) {}
    void operator()(const Value& v) { stmt_.bind(++position_, v); }

  private:
    Stmt& stmt_;
    int position_ = 0;
};

// The fiscal year of a company, or Null when the company has none for it.
Value fiscalYear(Db& db, const Value& company, const Value& year) {
    Stmt find(db, "SELECT id_rok FROM rok WHERE id_firmy = ? AND rok = ?");
    find.bind(1, company).bind(2, year);
    return find.step() ? find.value(0) : Value();
}

// The fiscal year of a company; a month given must be one of its months.
void returnFiscalYear(ProcCall& call) {
    Value year = fiscalYear(call.db(), call.arg("@ID_FIRMY"), call.arg("@ROK"));
    const Value& month = call.arg("@MIESIAC");
    if (!year.isNull() && !month.isNull())
        requireFiscalMonth(call.db(), call.arg("@ID_FIRMY"), call.arg("@ROK"), month);
    call.setOutput("@ID_ROK", year);
}

// Profit and cost centres are looked up by one procedure: the profit-centre
// dictionary first, then the cost centres.
void returnCentre(ProcCall& call) {
    Value id;
    for (const char* sql : {"SELECT id_mpz FROM mpz WHERE id_firmy = ? AND symbol = ?",
                            "SELECT id_mpk FROM mpk WHERE id_firmy = ? AND symbol = ?"}) {
        Stmt find(call.db(), sql);
        find.bind(1, call.arg("@ID_FIRMY")).bind(2, call.arg("@MPZ"));
        if (find.step()) {
            id = find.value(0);
            break;
        }
    }
    call.setOutput("@ID_MPZ", id);
}

// @ILOSC 0: no register of the symbol; 2: the symbol exists for another
// kind only; 1: found, with its identifier.
void returnRegisterDictionary(ProcCall& call) {
    Stmt find(call.db(),
              "SELECT id_rejestru, rodzaj = ?3 COLLATE PL_CI FROM slownik_rejestrow WHERE id_firmy "
              "= ?1 AND symbol = ?2"
              " ORDER BY 2 DESC, id_rejestru LIMIT 1");
    find.bind(1, call.arg("@ID_FIRMY")).bind(2, call.arg("@SYMBOL")).bind(3, call.arg("@RODZAJ"));
    if (!find.step()) {
        call.setOutput("@ID_REJESTRU", Value());
        call.setOutput("@ILOSC", Value(0));
    } else if (find.integer(1) == 1) {
        call.setOutput("@ID_REJESTRU", find.value(0));
        call.setOutput("@ILOSC", Value(1));
    } else {
        call.setOutput("@ID_REJESTRU", Value());
        call.setOutput("@ILOSC", Value(2));
    }
}

// The accounting documents of a company, profit centre, symbol, period,
// foreign number and currency: @P_ILOSC their count, @P_ID_DOKUMENTU_ALT the
// caller's document when it is one of them, else the oldest; Null when
// there is none.
void returnCurrencyDocument(ProcCall& call) {
    Stmt find(
        call.db(),
        "SELECT id_dokumentu_alt FROM dok_ksieg WHERE id_firmy = ? AND id_mpz IS ? AND symbol = ?"
        " AND rok = ? AND miesiac = ? AND coalesce(nr_obcy, '') = coalesce(?, '') AND "
        "symbol_waluty = ?"
        " ORDER BY id_dokumentu");
    find.bindAll({call.arg("@P_ID_FIRMY"), call.arg("@P_ID_MPZ"), call.arg("@P_SYMBOL_DOKUMENTU"),
                  call.arg("@P_ROK"), call.arg("@P_MIESIAC"), call.arg("@P_NR_OBCY"),
                  call.arg("@P_SYMBOL_WALUTY")});
    const FoundDocument chosen = chooseDocument(find, call.arg("@P_ID_DOKUMENTU_ALT"));
    call.setOutput("@P_ID_DOKUMENTU_ALT", chosen.id);
    call.setOutput("@P_ILOSC", Value(chosen.count));
}

// Creates the account in the company's fiscal year when it is missing and
// answers its identifier.
void checkCreateAccount(ProcCall& call) {
    const std::string account = text::trim(call.arg("@PKONTO").asString());
    if (account.empty()) raiseError(cp("Numer konta nie może być pusty"));
    Value year = fiscalYear(call.db(), call.arg("@PID_FIRMY"), call.arg("@PROK"));
    if (year.isNull())
        raiseError(cp("Nie odnaleziono roku obrotowego ") + call.arg("@PROK").debugText() +
                   cp(" firmy ") + call.arg("@PID_FIRMY").debugText());
    if (!call.arg("@PMIESIAC").isNull())
        requireFiscalMonth(call.db(), call.arg("@PID_FIRMY"), call.arg("@PROK"), call.arg("@PMIESIAC"));
    Stmt find(call.db(), "SELECT id_konta FROM konta WHERE id_rok = ? AND konto = ?");
    find.bind(1, year).bind(2, Value(account));
    if (find.step()) {
        call.setOutput("@PID_KONTA", find.value(0));
        return;
    }
    Stmt add(call.db(), "INSERT INTO konta (id_firmy, id_rok, konto) VALUES (?, ?, ?)");
    add.bind(1, call.arg("@PID_FIRMY")).bind(2, year).bind(3, Value(account));
    add.run();
    call.setOutput("@PID_KONTA", Value(call.db().lastInsertId()));
}

// A new accounting document, numbered within its symbol and period.
void addAccountingDocument(ProcCall& call) {
    const Value& id = call.arg("@ID_DOKUMENTU_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator dokumentu księgowego jest wymagany"));
    requireFiscalMonth(call.db(), call.arg("@ID_FIRMY"), call.arg("@ROK"), call.arg("@MIESIAC"));
    Stmt exists(call.db(), "SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    exists.bind(1, id);
    if (found(exists))
        raiseError(cp("Dokument księgowy o identyfikatorze ") + id.asString() +
                   cp(" już istnieje"));
    Stmt number(call.db(),
                "SELECT coalesce(max(numer), 0) + 1 FROM dok_ksieg WHERE id_firmy = ? AND symbol = "
                "? AND rok = ?"
                " AND miesiac = ?");
    number.bindAll({call.arg("@ID_FIRMY"), call.arg("@SYMBOL_DOKUMENTU"), call.arg("@ROK"),
                    call.arg("@MIESIAC")});
    number.step();
    Stmt add(call.db(),
             "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, "
             "data_wystawienia, rok, miesiac,"
             " numer, nr_obcy, symbol_waluty, kurs, opis, nr_rap, symbol_kasy, data_zamkniecia_rk,"
             " id_rachunku_wb, numer_wb) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    add.bindAll({id, call.arg("@ID_FIRMY"), call.arg("@ID_MPZ"), call.arg("@TYP_DOKUMENTU"),
                 call.arg("@SYMBOL_DOKUMENTU"), call.arg("@DATA_WYSTAWIENIA"), call.arg("@ROK"),
                 call.arg("@MIESIAC"), number.value(0), call.arg("@NR_OBCY"), call.arg("@SYMBOL_WALUTY"),
                 call.arg("@KURS"), call.arg("@OPIS"), call.arg("@NR_RAP"), call.arg("@SYMBOL_KASY"),
                 call.arg("@DATA_ZAMKNIECIA_RK"), call.arg("@ID_RACHUNKU_WB"), call.arg("@NUMER_WB")});
    add.run();
}

}  // namespace

// The register header of one kind. A register without a number gets the
// next one of its register and fiscal year, handed back in @NUMER. The
// header procedures of the kinds differ in their lists: a column whose
// parameter the procedure does not declare stays Null (the RSW header has
// no customer's confirmation date, only the one RS header procedure a
// shelf number, only the export header the customs dates).
void addSalesTypeHeader(ProcCall& call, const char* kind) {
    const Value& id = call.arg("@ID_REJESTRU_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator rejestru jest wymagany"));
    Stmt exists(call.db(), "SELECT count(*) FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?");
    exists.bind(1, id);
    if (found(exists))
        raiseError(cp("Rejestr o identyfikatorze ") + id.asString() + cp(" już istnieje"));
    const Value& document = call.arg("@ID_DOKUMENTU_ALT");
    Stmt hasDocument(call.db(), "SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    hasDocument.bind(1, document);
    if (!found(hasDocument))
        raiseError(cp("Nie odnaleziono dokumentu księgowego ") + document.asString());
    if (call.arg("@ID_ROK").isNull()) raiseError(cp("Rok obrotowy rejestru jest wymagany"));

    Value number = call.arg("@NUMER");
    if (number.isNull()) {
        Stmt next(call.db(),
                  "SELECT coalesce(max(numer), 0) + 1 FROM rejestry_sprzedazy WHERE "
                  "id_rejestru_slownik IS ?"
                  " AND id_rok = ?");
        next.bind(1, call.arg("@ID_REJESTRU_SLOWNIK")).bind(2, call.arg("@ID_ROK"));
        next.step();
        number = next.value(0);
    }
    Stmt add(
        call.db(),
        "INSERT INTO rejestry_sprzedazy (id_rejestru_alt, rodzaj, id_rok, id_firmy, id_mpz, id_mpk,"
        " id_rejestru_slownik, numer, id_dokumentu_alt, transakcja, wyroznik, korekta, konto, rok, "
        "miesiac,"
        " komentarz, data_wystawienia, data_sprzedazy, data_ob_podatk, data_potw_kor, "
        "termin_zaplaty, kwota,"
        " platnosc, okr_daty_ob_podatk, waluta, data_potw_kor_klient, kurs_ksieg, kurs_vat, "
        "zafiskalizowany, numer_polki, id_aplikacji, data_odprawy_celnej, data_potw_odprawy)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, coalesce(?, 0), "
        "?, ?, ?, ?, ?,"
        " ?, ?, ?, ?, ?, ?)");
    Binder next(add);
    auto declared = [&](const char* name) { return call.declares(name) ? call.arg(name) : Value(); };
    next(id);
    next(Value(kind));
    for (const char* name : {"@ID_ROK", "@ID_FIRMY", "@ID_MPZ", "@ID_MPK", "@ID_REJESTRU_SLOWNIK"})
        next(call.arg(name));
    next(number);
    for (const char* name :
         {"@ID_DOKUMENTU_ALT", "@TRANSAKCJA", "@WYROZNIK", "@KOREKTA", "@KONTO", "@ROK", "@MIESIAC",
          "@KOMENTARZ", "@DATA_WYSTAWIENIA", "@DATA_SPRZEDAZY", "@DATA_OB_PODATK", "@DATA_POTW_KOR",
          "@TERMIN_ZAPLATY", "@KWOTA", "@PLATNOSC", "@OKR_DATY_OB_PODATK", "@WALUTA", "@P_DATA_POTW_KOR_KLIENT",
          "@P_KURS_KSIEG", "@P_KURS_VAT", "@P_RSK_ZAFISKALIZOWANY", "@P_NUMER_POLKI", "@P_ID_APLIKACJI_GUID",
          "@DATA_ODPRAWY_CELNEJ", "@DATA_POTW_ODPRAWY"})
        next(declared(name));
    add.run();
    call.setOutput("@NUMER", number);
}

namespace {

// The register that carries a key, or Null when none does.
void registerOfKey(ProcCall& call) {
    Stmt find(call.db(),
              "SELECT id_rejestru_alt FROM klucze_obce WHERE id_klucz_obcy = ? AND id_rejestru_alt "
              "IS NOT NULL ORDER BY id LIMIT 1");
    find.bind(1, call.arg("@P_ID_KLUCZ_OBCY"));
    call.setOutput("@P_ID_REJESTRU_ALT", find.step() ? find.value(0) : Value());
}

// The key row of a posted register: the caller's key, profit centre and
// company, refused when the key carries a register there already.
void addForeignKey(ProcCall& call) {
    const Value& key = call.arg("@ID_KLUCZ_OBCY");
    if (key.isNull()) raiseError(cp("Klucz obcy jest wymagany"));
    const Value& registerId = call.arg("@ID_REJESTRU_ALT");
    if (!registerId.isNull()) {
        Stmt taken(
            call.db(),
            "SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ? AND mpz = ? AND id_firmy IS ?"
            " AND id_rejestru_alt IS NOT NULL");
        taken.bind(1, key).bind(2, call.arg("@MPZ")).bind(3, call.arg("@ID_FIRMY"));
        if (found(taken))
            raiseError(cp("Klucz obcy ") + key.asString() + cp(" jest już zaksięgowany"));
    }
    Stmt add(call.db(),
             "INSERT INTO klucze_obce (id_klucz_obcy, id_rejestru_alt, id_ksiegowania_alt, mpz, "
             "id_firmy)"
             " VALUES (?, ?, ?, ?, ?)");
    add.bindAll({key, registerId, call.arg("@ID_KSIEGOWANIA_ALT"), call.arg("@MPZ"), call.arg("@ID_FIRMY")});
    add.run();
    if (!registerId.isNull()) {
        Stmt mark(call.db(),
                  "UPDATE rejestry_sprzedazy SET id_klucz_obcy = ? WHERE id_rejestru_alt = ?");
        mark.bind(1, key).bind(2, registerId);
        mark.run();
    }
}

// One posting of an accounting document, filed under the caller's key and
// profit centre and linked to the register it belongs to.
void addRegisterPosting(ProcCall& call) {
    const Value& document = call.arg("@ID_DOKUMENTU_ALT");
    Stmt owner(call.db(), "SELECT id_dokumentu FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    owner.bind(1, document);
    if (!owner.step())
        raiseError(cp("Nie odnaleziono dokumentu księgowego ") + document.asString());
    const Value& id = call.arg("@ID_KSIEGOWANIA_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator księgowania jest wymagany"));
    refuseWarehouseKeyBookedElsewhere(call, owner.value(0), call.arg("@ID_KLUCZ_OBCY"));
    // The posting identifier is the table's key, as in the real database:
    // one that exists already is refused (a posting is changed by the
    // update procedures, never by a second insert). Only a posting left by
    // the deleted register of the same key and profit centre (a replaced
    // register) gives way to the new one.
    Stmt earlier(call.db(),
                 "SELECT rejestr_usuniety = 1 AND id_klucz_obcy IS ? AND mpz = ? FROM ksiegowania"
                 " WHERE id_ksiegowania_alt = ?");
    earlier.bind(1, call.arg("@ID_KLUCZ_OBCY")).bind(2, call.arg("@MPZ")).bind(3, id);
    if (earlier.step()) {
        if (earlier.integer(0) != 1)
            raiseError(cp("Księgowanie o identyfikatorze ") + id.asString() + cp(" już istnieje"));
        Stmt replace(call.db(), "DELETE FROM ksiegowania WHERE id_ksiegowania_alt = ?");
        replace.bind(1, id);
        replace.run();
    }
    Stmt add(
        call.db(),
        "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, mpz, konto, "
        "kwota_wn, kwota_ma,"
        " mpk, komentarz, wyroznik, transakcja, korekta, termin_zaplaty, data_wystawienia, "
        "id_ksiegowania_rk,"
        " auto, id_powiazania, id_kth_powiaz)"
        " VALUES (?, ?, ?, ?, ?, coalesce(?, 0), coalesce(?, 0), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Binder next(add);
    next(id);
    next(owner.value(0));
    for (const char* name :
         {"@ID_KLUCZ_OBCY", "@MPZ", "@KONTO", "@KWOTA_WN", "@KWOTA_MA", "@MPK", "@KOMENTARZ",
          "@WYROZNIK", "@TRANSAKCJA", "@KOREKTA", "@TERMIN_ZAPLATY", "@DATA_WYSTAWIENIA",
          "@ID_KSIEGOWANIA_RK", "@AUTO", "@P_ID_POWIAZANIA", "@P_ID_KTH_POWIAZ"})
        next(call.arg(name));
    add.run();
}

// Moves an existing posting to the register's transaction.
void updateRegisterTransaction(ProcCall& call) {
    const Value& posting = call.arg("@P_ID_KSIEGOWANIA");
    Stmt update(call.db(), "UPDATE ksiegowania SET transakcja = ? WHERE id_ksiegowania_alt = ?");
    update.bind(1, call.arg("@P_TRANSAKCJA")).bind(2, posting);
    update.run();
    if (call.db().changes() == 0)
        raiseError(cp("Nie odnaleziono księgowania ") + posting.asString());
}

}  // namespace

// One position of a register of the given kind; the register's net and
// VAT totals follow its positions.
void addSalesTypePosition(ProcCall& call, const char* kind) {
    const Value& registerId = call.arg("@ID_REJESTRU_ALT");
    Stmt owner(call.db(),
               "SELECT id_rejestru, rodzaj FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?");
    owner.bind(1, registerId);
    if (!owner.step()) raiseError(cp("Nie odnaleziono rejestru ") + registerId.asString());
    if (!text::equalsNoCase(owner.text(1), kind))
        raiseError(cp("Rejestr ") + registerId.asString() + cp(" jest innego rodzaju (") +
                   owner.text(1) + ")");
    const Value registerKey = owner.value(0);
    Stmt add(call.db(),
             "INSERT INTO pozycje_rejestru_sprzedazy (id_rejestru, id_pozycji_alt, id_vat, "
             "kwota_netto, kwota_vat,"
             " konto_netto, konto_vat, id_mpk_netto, id_mpk_vat, symbol_st_vat, komentarz_netto, "
             "komentarz_vat,"
             " waluta_netto, waluta_vat, wyroznik, id_poza_rej)"
             " VALUES (?, ?, ?, coalesce(?, 0), coalesce(?, 0), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Binder next(add);
    next(registerKey);
    for (const char* name :
         {"@ID_POZYCJI_ALT", "@ID_VAT", "@KWOTA_NETTO", "@KWOTA_VAT", "@KONTO_NETTO", "@KONTO_VAT",
          "@ID_MPK", "@ID_MPK_VAT", "@SYMBOL_ST_VAT", "@KOMENTARZ", "@KOMENTARZ_VAT",
          "@P_WALUTA_NETTO", "@P_WALUTA_VAT", "@P_WYROZNIK", "@P_ID_POZA_REJ"})
        next(call.arg(name));
    add.run();
    // The totals grow by the position's amounts: no rescan of the earlier
    // positions, so a register posts in time linear in its positions.
    Stmt totals(call.db(),
                "UPDATE rejestry_sprzedazy SET kwota_netto = kwota_netto + coalesce(?2, 0),"
                " kwota_vat = kwota_vat + coalesce(?3, 0) WHERE id_rejestru = ?1");
    totals.bind(1, registerKey).bind(2, call.arg("@KWOTA_NETTO")).bind(3, call.arg("@KWOTA_VAT"));
    totals.run();
}

namespace {

// The header lists: the longest component of each procedure.
constexpr const char* kHeaderCommon =
    "@ID_REJESTRU_ALT guid, @ID_ROK int, @ID_DOKUMENTU_ALT guid, @ID_MPZ dec(10), @ID_MPK dec(10), "
    "@ID_FIRMY dec(10),"
    " @ID_REJESTRU_SLOWNIK dec(10), ";
constexpr const char* kHeaderRS =
    "@TRANSAKCJA str(20), @WYROZNIK str(5), @KOREKTA str(20), @KONTO str(25), @ROK dec(4), "
    "@MIESIAC dec(2),"
    " @KOMENTARZ str(90), @DATA_WYSTAWIENIA datetime, @DATA_SPRZEDAZY datetime, @DATA_OB_PODATK "
    "datetime,"
    " @DATA_POTW_KOR datetime, @TERMIN_ZAPLATY datetime, @KWOTA dec(18,2), @PLATNOSC str(10),"
    " @OKR_DATY_OB_PODATK str(5), @WALUTA dec(18,2), @P_DATA_POTW_KOR_KLIENT datetime, "
    "@P_KURS_KSIEG dec(19),"
    " @P_KURS_VAT dec(19), @P_RSK_ZAFISKALIZOWANY bit";
constexpr const char* kHeaderRSW =
    "@NUMER dec(10) io, @TRANSAKCJA str(20), @WYROZNIK str(5), @KOREKTA str(20), @KONTO str(25), "
    "@ROK dec(4),"
    " @MIESIAC dec(2), @KOMENTARZ str(30), @DATA_WYSTAWIENIA datetime, @DATA_SPRZEDAZY datetime,"
    " @DATA_OB_PODATK datetime, @DATA_POTW_KOR datetime, @TERMIN_ZAPLATY datetime, @KWOTA "
    "dec(18,2),"
    " @WALUTA dec(18,2), @PLATNOSC str(10), @OKR_DATY_OB_PODATK str(5), @P_KURS_KSIEG dec(19), "
    "@P_KURS_VAT dec(19)";
constexpr const char* kPosition =
    "@ID_POZYCJI_ALT guid, @ID_ROK int, @ID_VAT guid, @ID_REJESTRU_ALT guid, @ID_MPK dec(10), "
    "@ID_FIRMY dec(10),"
    " @ID_MPK_VAT dec(10), @SYMBOL_ST_VAT str(4), @KONTO_NETTO str(25), @KWOTA_NETTO dec(18,2), "
    "@KONTO_VAT str(25),"
    " @KWOTA_VAT dec(18,2), @ROK dec(4), @KOMENTARZ str(30), @KOMENTARZ_VAT str(30), "
    "@P_WALUTA_NETTO dec(18,2),"
    " @P_WALUTA_VAT dec(18,2), @P_WYROZNIK str(1), @P_ID_POZA_REJ guid";

}  // namespace

void requireFiscalMonth(Db& db, const Value& company, const Value& year, const Value& month) {
    Stmt has(db,
             "SELECT count(*) FROM rok r JOIN rok_miesiace m ON m.id_rok = r.id_rok"
             " WHERE r.id_firmy = ? AND r.rok = ? AND m.miesiac = ?");
    has.bind(1, company).bind(2, year).bind(3, month);
    if (!found(has))
        raiseError(cp("Miesiąc ") + month.debugText() + cp(" nie należy do roku obrotowego ") + year.debugText() +
                   cp(" firmy ") + company.debugText());
}

void registerSalesPostingProcedures(Catalogue& c) {
    c.addProcedure("ZWROC_ID_ROK",
                   "@ID_FIRMY dec(10), @ROK dec(4), @MIESIAC dec(2), @ID_ROK int io",
                   returnFiscalYear);
    c.addProcedure("API_ZWROC_ID_MPZ", "@ID_FIRMY dec(10), @MPZ str(10), @ID_MPZ dec(10) out",
                   returnCentre);
    c.addProcedure(
        "API_ZWROC_ID_REJESTRU",
        "@ID_FIRMY dec(10), @SYMBOL str(6), @RODZAJ str(3), @ID_REJESTRU dec(10) io, @ILOSC int io",
        returnRegisterDictionary);
    c.addProcedure("API_ZWROC_DOKUMENT_WALUTA",
                   "@P_ID_FIRMY dec(10), @P_ID_MPZ dec(10), @P_SYMBOL_DOKUMENTU str(4), "
                   "@P_DATA_WYSTAWIENIA datetime,"
                   " @P_ROK dec(4), @P_MIESIAC dec(2), @P_NR_OBCY str(10), @P_SYMBOL_WALUTY str(3),"
                   " @P_ID_DOKUMENTU_ALT guid io, @P_ILOSC int io",
                   returnCurrencyDocument);

    c.addProcedure("SPRAWDZ_UTWORZ_KONTO",
                   "@PID_FIRMY dec(10), @PKONTO str(25), @PROK dec(4), @PMIESIAC dec(2), @PID_ROK "
                   "int, @PID_KONTA int io",
                   checkCreateAccount);
    c.addProcedure(
        "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
        "@ID_DOKUMENTU_ALT guid, @ID_FIRMY dec(10), @ID_MPZ dec(10), @DATA_WYSTAWIENIA datetime,"
        " @SYMBOL_DOKUMENTU str(4), @TYP_DOKUMENTU str(5), @ROK dec(4), @MIESIAC dec(2), @NR_RAP "
        "dec(5),"
        " @SYMBOL_KASY str(6), @DATA_ZAMKNIECIA_RK datetime, @SYMBOL_WALUTY str(3), @KURS dec(19),"
        " @ID_RACHUNKU_WB guid, @NUMER_WB str(10), @OPIS str(200), @NR_OBCY str(10)",
        addAccountingDocument);
    c.addProcedure("DODAJ_REJESTR_SPRZEDAZY",
                   std::string(kHeaderCommon) + "@NUMER dec(10) io, " + kHeaderRS,
                   [](ProcCall& call) { addSalesTypeHeader(call, "RS"); });
    c.addProcedure("DODAJ_REJESTR_SPRZEDAZY_NUMER",
                   std::string(kHeaderCommon) + "@NUMER dec(10), " + kHeaderRS,
                   [](ProcCall& call) { addSalesTypeHeader(call, "RS"); });
    // The one RS header procedure of the later versions, for new and kept numbers.
    c.addProcedure("DODAJ__REJESTR_SPRZEDAZY",
                   std::string(kHeaderCommon) + "@NUMER dec(10) io, " + kHeaderRS +
                       ", @P_NUMER_POLKI str(5), @P_ID_APLIKACJI_GUID guid",
                   [](ProcCall& call) { addSalesTypeHeader(call, "RS"); });
    c.addProcedure("API_KLUCZE_OBCE_ZWROC_ID_REJESTRU",
                   "@P_ID_KLUCZ_OBCY guid, @P_ID_REJESTRU_ALT guid io", registerOfKey);
    c.addProcedure("DODAJ_REJESTR_SPRZEDAZY_WEW", std::string(kHeaderCommon) + kHeaderRSW,
                   [](ProcCall& call) { addSalesTypeHeader(call, "RSW"); });
    c.addProcedure("API_DODAJ_KLUCZE_OBCE",
                   "@ID_KLUCZ_OBCY guid, @ID_REJESTRU_ALT guid, @ID_KSIEGOWANIA_ALT guid, @MPZ "
                   "str(10), @ID_FIRMY dec(10)",
                   addForeignKey);
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", kPosition,
                   [](ProcCall& call) { addSalesTypePosition(call, "RS"); });
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_SPRZEDAZY_WEW", kPosition,
                   [](ProcCall& call) { addSalesTypePosition(call, "RSW"); });
    c.addProcedure(
        "API_DODAJ_KSIEGOWANIE_RS",
        "@ID_DOKUMENTU_ALT guid, @ID_KSIEGOWANIA_ALT guid, @ID_KLUCZ_OBCY guid, @MPZ str(10), "
        "@KONTO str(25),"
        " @KWOTA_WN dec(18,2), @KWOTA_MA dec(18,2), @MPK str(10), @KOMENTARZ str(90), @WYROZNIK "
        "str(5),"
        " @TRANSAKCJA str(40), @KOREKTA str(40), @TERMIN_ZAPLATY datetime, @DATA_WYSTAWIENIA "
        "datetime,"
        " @ID_KSIEGOWANIA_RK guid, @AUTO str(5), @P_ID_POWIAZANIA guid, @P_ID_KTH_POWIAZ guid",
        addRegisterPosting);
    c.addProcedure(
        "API_AKTUALIZUJ_TRANSAKCJE_RS",
        "@P_ID_REJESTRU_ALT guid, @P_TRANSAKCJA str(20), @P_ID_KSIEGOWANIA guid, @P_MIESIAC dec(2),"
        " @P_ROK dec(4)",
        updateRegisterTransaction);
}

}  // namespace dravolen::accountingdb
