// What the trade system reports of its invoices one at a time: the
// cancellation of a posted sales invoice, the e-invoice that belongs to a
// posted invoice, and the invoices issued to fiscal receipts.
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// The server's refusal of a Null in a column that takes none.
void requireValue(ProcCall& call, const char* param, const char* column, const char* table) {
    if (call.arg(param).isNull())
        raiseError(std::string("Cannot insert the value NULL into column '") + column + "', table '" + table +
                   "'; column does not allow nulls. INSERT fails.");
}

// Cancels the sales registers posted under the key. @STATUS answers "OK"
// when they are cancelled now, "ANUL" when they were cancelled before and
// "BRAK" when nothing is posted under the key.
void cancelInvoice(ProcCall& call) {
    const Value& key = call.arg("@ID_KLUCZ_OBCY");
    if (key.isNull()) raiseError(cp("Klucz obcy faktury jest wymagany"));
    Stmt find(call.db(), "SELECT count(*), coalesce(sum(anulowany = 0), 0) FROM rejestry_sprzedazy WHERE id_klucz_obcy = ?");
    find.bind(1, key);
    find.step();
    if (find.integer(0) == 0) {
        call.setOutput("@STATUS", Value("BRAK"));
        return;
    }
    if (find.integer(1) == 0) {
        call.setOutput("@STATUS", Value("ANUL"));
        return;
    }
    Stmt cancel(call.db(), "UPDATE rejestry_sprzedazy SET anulowany = 1 WHERE id_klucz_obcy = ?");
    cancel.bind(1, key);
    cancel.run();
    call.setOutput("@STATUS", Value("OK"));
}

// Looks for the company's posted, not cancelled sales register that the
// e-invoice belongs to: the one posted under the invoice's key, else the
// one with the register symbol and number. A register found is bound to
// the e-invoice (a repeated binding replaces the earlier one).
void checkEInvoice(ProcCall& call) {
    Stmt find(call.db(),
              "SELECT r.id_rejestru_alt FROM rejestry_sprzedazy r"
              "  LEFT JOIN slownik_rejestrow s ON s.id_rejestru = r.id_rejestru_slownik"
              " WHERE r.id_firmy IS ?1 AND r.anulowany = 0"
              "   AND (r.id_klucz_obcy = ?2 OR (s.symbol = ?3 AND r.numer = ?4))"
              " ORDER BY coalesce(r.id_klucz_obcy = ?2, 0) DESC, r.id_rejestru LIMIT 1");
    find.bindAll({call.arg("@P_ID_FIRMY"), call.arg("@P_ID_FAKTURY"), call.arg("@P_SYMBOL_REJESTRU"),
                  call.arg("@P_NUMER_REJESTRU")});
    if (!find.step()) {
        call.setOutput("@P_ZNALEZIONO", Value(false));
        return;
    }
    const Value registerId = find.value(0);
    requireValue(call, "@P_ID_EFAKTURY", "ID_EFAKTURY", "efaktury");
    Stmt bind(call.db(),
              "INSERT OR REPLACE INTO efaktury (id_efaktury, id_rejestru_alt, id_firmy, transakcja, znt,"
              " wartosc_brutto, data_wystawienia) VALUES (?, ?, ?, ?, ?, ?, ?)");
    bind.bindAll({call.arg("@P_ID_EFAKTURY"), registerId, call.arg("@P_ID_FIRMY"), call.arg("@P_TRANSAKCJA"),
                  call.arg("@P_ZNT"), call.arg("@P_WARTOSC_BRUTTO"), call.arg("@P_DATA_WYSTAWIENIA")});
    bind.run();
    call.setOutput("@P_ZNALEZIONO", Value(true));
}

// Stores one invoice issued to a fiscal receipt, with the values it names.
void addInvoiceToReceipt(ProcCall& call) {
    requireValue(call, "@ID_KLUCZ_OBCY", "ID_KLUCZ_OBCY", "faktury_do_paragonow");
    Stmt add(call.db(),
             "INSERT INTO faktury_do_paragonow (id_klucz_obcy, transakcja, nip, nazwa_kth, data_wystawienia_paragonu,"
             " data_wystawienia_faktury, wartosc_faktury) VALUES (?, ?, ?, ?, ?, ?, ?)");
    add.bindAll({call.arg("@ID_KLUCZ_OBCY"), call.arg("@TRANSAKCJA"), call.arg("@NIP"), call.arg("@NAZWA_KTH"),
                 call.arg("@DATA_WYSTAWIENIA_PARAGONU"), call.arg("@DATA_WYSTAWIENIA_FAKTURY"),
                 call.arg("@WARTOSC_FAKTURY")});
    add.run();
}

}  // namespace

void registerInvoiceRowProcedures(Catalogue& c) {
    c.addProcedure("API_ANULUJ_FA", "@ID_KLUCZ_OBCY guid, @STATUS str(5) io", cancelInvoice);
    c.addProcedure("API_KH_SPRAWDZ_EFAKTURE",
                   "@P_ID_FIRMY dec(10), @P_ID_FAKTURY guid, @P_ID_EFAKTURY guid, @P_TRANSAKCJA str(20), "
                   "@P_ZNT str(12), @P_WARTOSC_BRUTTO dec(18,2), @P_DATA_WYSTAWIENIA datetime, @P_ZNALEZIONO bit io, "
                   "@P_SYMBOL_REJESTRU str(6), @P_NUMER_REJESTRU dec(10)",
                   checkEInvoice);
    c.addProcedure("API_FAKTURA_DO_PARAGONU",
                   "@ID_KLUCZ_OBCY guid, @TRANSAKCJA str(20), @NIP str(13), @NAZWA_KTH str(70), "
                   "@DATA_WYSTAWIENIA_PARAGONU datetime, @DATA_WYSTAWIENIA_FAKTURY datetime, "
                   "@WARTOSC_FAKTURY dec(18,2)",
                   addInvoiceToReceipt);
}

}  // namespace dravolen::accountingdb
