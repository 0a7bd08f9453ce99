// The tax-free registers (TXF) with their positions, and the receipts they
// refer to with the receipts' positions; the comparison of a posted
// register with a call.
#include <string>

#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/register_rows.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }


// The row key of a receipt, or Null when there is none.
Value receiptKey(Db& db, const Value& receipt) {
    Stmt find(db, "SELECT id_paragonu FROM paragony_tax_free WHERE id_paragonu_alt = ?");
    find.bind(1, receipt);
    return find.step() ? find.value(0) : Value();
}

Value orZero(const Value& amount) { return amount.isNull() ? Value(0) : amount; }

void addReceipt(ProcCall& call) {
    const Value& id = call.arg("@P_ID_REJESTRU_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator paragonu jest wymagany"));
    if (!receiptKey(call.db(), id).isNull())
        raiseError(cp("Paragon o identyfikatorze ") + id.asString() + cp(" już istnieje"));
    insertFrom(call, "paragony_tax_free",
               {{"id_paragonu_alt", "@P_ID_REJESTRU_ALT"},
                {"id_firmy", "@P_ID_FIRMY"},
                {"id_kontrahenta", "@P_ID_KONTRAHENTA"},
                {"id_kontrahenta_wystawcy", "@P_ID_KONTRAHENTA_WYSTAWCY"},
                {"transakcja", "@P_TRANSAKCJA"},
                {"rok", "@P_ROK"},
                {"miesiac", "@P_MIESIAC"},
                {"komentarz", "@P_KOMENTARZ"},
                {"data_wystawienia", "@P_DATA_WYSTAWIENIA"},
                {"data_sprzedazy", "@P_DATA_SPRZEDAZY"},
                {"waluta", "@P_WALUTA"},
                {"rodzaj_paragonu", "@P_RODZAJ_PARAGONU"}},
               {{"kwota", orZero(call.arg("@P_KWOTA"))}});
}

void addReceiptPosition(ProcCall& call) {
    const Value& receipt = call.arg("@P_ID_REJESTRU_ALT");
    const Value key = receiptKey(call.db(), receipt);
    if (key.isNull()) raiseError(cp("Nie odnaleziono paragonu ") + receipt.asString());
    insertFrom(call, "pozycje_paragonu_tax_free",
               {{"id_pozycji_alt", "@P_ID_POZYCJI_ALT"},
                {"id_firmy", "@P_ID_FIRMY"},
                {"symbol_st_vat", "@P_SYMBOL_ST_VAT"},
                {"komentarz", "@P_KOMENTARZ"}},
               {{"id_paragonu", key},
                {"kwota_netto", orZero(call.arg("@P_KWOTA_NETTO"))},
                {"kwota_vat", orZero(call.arg("@P_KWOTA_VAT"))}});
}

const Columns kHeaderColumns = {
    {"id_rejestru_alt", "@ID_REJESTRU_ALT"},
    {"id_paragonu_alt", "@ID_REJESTRU_ALT_PARAGONU"},
    {"id_dokumentu_alt", "@ID_DOKUMENTU_ALT"},
    {"id_kontrahenta", "@ID_KONTRAHENTA"},
    {"id_mpz", "@ID_MPZ"},
    {"id_firmy", "@ID_FIRMY"},
    {"rok", "@ROK"},
    {"miesiac", "@MIESIAC"},
    {"id_rok", "@ID_ROK"},
    {"id_rejestru_sl", "@ID_REJESTRU_SL"},
    {"id_rejestru_slownik", "@ID_REJESTRU_SLOWNIK"},
    {"transakcja", "@TRANSAKCJA"},
    {"wyroznik", "@WYROZNIK"},
    {"id_prowizji", "@ID_PROWIZJI"},
    {"prowizja_procent", "@PROWIZJA_PROCENT"},
    {"prowizja_kwota", "@PROWIZJA_KWOTA"},
    {"prowizja_konto", "@PROWIZJA_KONTO"},
    {"prowizja_id_mpk", "@PROWIZJA_ID_MPK"},
    {"id_zwrot_vat", "@ID_ZWROT_VAT"},
    {"zwrot_vat_kwota", "@ZWROT_VAT_KWOTA"},
    {"zwrot_vat_konto", "@ZWROT_VAT_KONTO"},
    {"zwrot_vat_id_mpk", "@ZWROT_VAT_ID_MPK"},
    {"zwrot_vat_data", "@ZWROT_VAT_DATA"},
    {"data_przekr_granicy", "@DATA_PRZEKR_GRANICY"},
    {"data_wydruku_tax_free", "@DATA_WYDRUKU_TAX_FREE"},
    {"data_ob_podatk_wg", "@DATA_OB_PODATK_WG"},
    {"data_ob_podatk", "@DATA_OB_PODATK"},
    {"komentarz", "@KOMENTARZ"},
};

// The register header in the accounting document it names, for a receipt
// that is posted. A register without a number gets the next one of its
// register and fiscal year, handed back in @NUMER.
void addHeader(ProcCall& call) {
    checkNewHeader(call, "rejestry_tax_free");
    const Value& receipt = call.arg("@ID_REJESTRU_ALT_PARAGONU");
    if (receiptKey(call.db(), receipt).isNull()) raiseError(cp("Nie odnaleziono paragonu ") + receipt.asString());
    const Value number = headerNumber(call, "rejestry_tax_free", "id_rok", "@ID_ROK");
    insertFrom(call, "rejestry_tax_free", kHeaderColumns,
               {{"numer", number}, {"kwota_brutto", orZero(call.arg("@KWOTA_BRUTTO"))}});
    call.setOutput("@NUMER", number);
}

// One position of a posted register; the register's totals follow it.
void addPosition(ProcCall& call) {
    addPositionRow(call, "rejestry_tax_free", "pozycje_rejestru_tax_free",
                   {{"id_pozycji_alt", "@ID_POZYCJI_ALT"},
                    {"id_firmy", "@ID_FIRMY"},
                    {"symbol_st_vat", "@SYMBOL_ST_VAT"},
                    {"id_konta_vat", "@ID_KONTA_VAT"},
                    {"komentarz", "@KOMENTARZ"},
                    {"id_rok", "@ID_ROK"}},
                   nullptr);
}

// 1: the register agrees; -1: its transaction or gross amount differ; -2:
// the totals of its positions differ; 0: not posted.
void compareRegister(ProcCall& call) {
    Stmt find(call.db(),
              "SELECT coalesce(transakcja, '') = coalesce(?2, '') COLLATE PL_CI"
              "   AND kwota_brutto = coalesce(?3, 0),"
              "       kwota_netto = coalesce(?4, 0) AND kwota_vat = coalesce(?5, 0)"
              "  FROM rejestry_tax_free WHERE id_rejestru_alt = ?1");
    find.bindAll({call.arg("@ID_REJESTRU_ALT"), call.arg("@TRANSAKCJA"), call.arg("@KWOTA"),
                  call.arg("@KWOTA_NETTO"), call.arg("@KWOTA_VAT")});
    call.setReturn(comparisonAnswer(find));
}

}  // namespace

void registerTaxFreeRegisterProcedures(Catalogue& c) {
    c.addProcedure("API_SPRAWDZ_REJESTR_TAX_FREE",
                   "@ID_REJESTRU_ALT guid, @TRANSAKCJA str(20), @KWOTA dec(18,2), @KWOTA_NETTO dec(18,2), "
                   "@KWOTA_VAT dec(18,2)",
                   compareRegister);
    c.addProcedure("API_DODAJ_REJESTR_TAX_FREE_PARAGON",
                   "@P_ID_REJESTRU_ALT guid, @P_ID_FIRMY dec(10), @P_ID_KONTRAHENTA str(100), "
                   "@P_ID_KONTRAHENTA_WYSTAWCY str(100), @P_TRANSAKCJA str(20), @P_ROK dec(4), @P_MIESIAC dec(2), "
                   "@P_KOMENTARZ str(30), @P_DATA_WYSTAWIENIA datetime, @P_DATA_SPRZEDAZY datetime, "
                   "@P_KWOTA dec(18,2), @P_WALUTA dec(18,2), @P_RODZAJ_PARAGONU str(5)",
                   addReceipt);
    c.addProcedure("API_DODAJ_REJESTR_TAX_FREE_PARAGON_POZYCJE",
                   "@P_ID_POZYCJI_ALT guid, @P_ID_REJESTRU_ALT guid, @P_ID_FIRMY dec(10), @P_SYMBOL_ST_VAT str(4), "
                   "@P_KWOTA_NETTO dec(18,2), @P_KWOTA_VAT dec(18,2), @P_KOMENTARZ str(30)",
                   addReceiptPosition);
    c.addProcedure("API_DODAJ_REJESTR_TAX_FREE",
                   "@ID_REJESTRU_ALT guid, @ID_REJESTRU_ALT_PARAGONU guid, @ID_DOKUMENTU_ALT guid, "
                   "@ID_KONTRAHENTA str(100), @ID_MPZ dec(10), @ID_FIRMY dec(10), @ROK dec(4), @MIESIAC dec(2), "
                   "@ID_REJESTRU_SL guid, @ID_REJESTRU_SLOWNIK dec(10), @NUMER dec(10) io, @TRANSAKCJA str(20), "
                   "@WYROZNIK str(5), @KWOTA_BRUTTO dec(18,2), @ID_PROWIZJI guid, @PROWIZJA_PROCENT dec(18,2), "
                   "@PROWIZJA_KWOTA dec(18,2), @PROWIZJA_KONTO str(25), @PROWIZJA_ID_MPK dec(10), "
                   "@ID_ZWROT_VAT guid, @ZWROT_VAT_KWOTA dec(18,2), @ZWROT_VAT_KONTO str(25), "
                   "@ZWROT_VAT_ID_MPK dec(10), @ZWROT_VAT_DATA datetime, @DATA_PRZEKR_GRANICY datetime, "
                   "@DATA_WYDRUKU_TAX_FREE datetime, @DATA_OB_PODATK_WG str(5), @DATA_OB_PODATK datetime, "
                   "@KOMENTARZ str(30), @ID_ROK int",
                   addHeader);
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_TAX_FREE",
                   "@ID_POZYCJI_ALT guid, @ID_REJESTRU_ALT guid, @ID_FIRMY dec(10), @SYMBOL_ST_VAT str(4), "
                   "@KWOTA_NETTO dec(18,2), @ID_KONTA_VAT int, @KWOTA_VAT dec(18,2), @KOMENTARZ str(30), "
                   "@ID_ROK int",
                   addPosition);
}

}  // namespace dravolen::accountingdb
