// The sales register posted by one procedure, DODAJ_REJESTR_SPRZEDAZY_HURT:
// the header values and the packets of the register as text, booked into
// the same tables as the step-by-step posting, through the very
// procedures that posting calls one by one. Its database log of the call,
// log_hurt_rejestry_sprzedazy_dodaj, keeps every value as it came.
//
// The two correction confirmation dates come crossed: @P_DATA_POTW_KOR
// holds the customer's confirmation date and @P_DATA_POTW_KOR_KLIENT the
// date of the correction's confirmation, as the service sends them.
//
// Answers: 0 a new register; 90002 a register replaced under its key
// (@P_AKTUALIZUJ "T"); 90001 the key is posted already and @P_AKTUALIZUJ is
// not "T". Anything it cannot book raises an error, and nothing of the call
// stays.
#include <string>
#include <utility>
#include <vector>

#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/inner_call.h"
#include "platform/ado/param_values.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

// Message literals are written in UTF-8 and pass through here into code page 1250 before the
// values of the call are appended to them.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

using Args = InnerArgs;
using Inner = InnerCall;

// The comparison ignores case, so "t" counts as "T"; other texts count as no.
bool isT(const Value& flag) { return text::upperAscii(flag.asString()) == "T"; }

// A field of the current row. A packet without the field is refused with
// the dataset's own error, as the step-by-step posting's readers refuse it.
const Value& field(const datasets::TClientDataSet& rows, std::string_view name) { return rows.FieldByName(name); }

// Fills rows from a packet of the call. A parsing error comes back as the procedure's own error
// with what in front of it, so the caller can tell which of the four packets was malformed.
void load(datasets::TClientDataSet& rows, const Value& packet, const char* what) {
    try {
        loadPacketArgument(rows, packet);
    } catch (const std::exception& e) {
        raiseError(cp(what) + e.what());
    }
}

// Pairs of posting parameter and packet field, read by postings() for each row. Since field()
// refuses a missing field, a postings packet must carry all of these, even where the value is
// Null. The document, key, profit centre and register link are absent here because they come from
// the call, not from the row.
constexpr std::pair<const char*, const char*> kPostingFields[] = {
    {"@ID_KSIEGOWANIA_ALT", "ID_KSIEGOWANIA_ALT"}, {"@KONTO", "KONTO"}, {"@KWOTA_WN", "KWOTA_WN"},
    {"@KWOTA_MA", "KWOTA_MA"}, {"@MPK", "MPK"}, {"@KOMENTARZ", "KOMENTARZ"}, {"@WYROZNIK", "WYROZNIK"},
    {"@TRANSAKCJA", "TRANSAKCJA"}, {"@KOREKTA", "KOREKTA"}, {"@TERMIN_ZAPLATY", "TERMIN_ZAPLATY"},
    {"@DATA_WYSTAWIENIA", "DATA_WYSTAWIENIA"}, {"@ID_KSIEGOWANIA_RK", "ID_KSIEGOWANIA_RK"}, {"@AUTO", "AUTO"}};

// Books one register for one call. run() first settles rs_, fiscalYear_ and profitCentre_, and the
// helpers below rely on them, so none of them may be called before that. The writes go through
// inner procedure calls, except for store(), which writes its values directly.
class HurtPosting {
  public:
    explicit HurtPosting(ProcCall& call) : call_(call) {}

    // The order of the writes is fixed by the inner procedures. The header refuses an unknown
    // accounting document, so the document comes first. The key procedure and store() update the
    // header's row, and a position looks up its register, so all of these need the header to
    // exist.
    void run() {
        const std::string kind = text::upperAscii(a("@P_TYP_DOKUMENTU").asString());
        // From here on everything that is not RS is handled as RSW, so other kinds have to be
        // stopped at this point. The kind was upper-cased above, so "rsw" passes.
        if (kind != "RS" && kind != "RSW")
            raiseError(cp("Niepoprawny rodzaj rejestru -> \"") + kind + "\"");
        rs_ = kind == "RS";
        // Checked ahead of the search for an earlier register: in SQL a comparison with Null
        // matches no row, so a call without a key would look like a new register.
        const Value key = a("@P_ID_KLUCZ_OBCY");
        if (key.isNull()) raiseError(cp("Klucz obcy jest wymagany"));
        fiscalYear_ = Inner(call_, "ZWROC_ID_ROK", {{"@ID_FIRMY", a("@P_ID_FIRMY")}, {"@ROK", a("@P_ROK_EWIDENCJI")},
                                                    {"@MIESIAC", a("@P_MIESIAC_EWIDENCJI")}})["@ID_ROK"];
        // ZWROC_ID_ROK answers Null for a missing year instead of raising an error, so the refusal
        // is made here. A month outside an existing year is already refused inside that procedure.
        if (fiscalYear_.isNull())
            raiseError(cp("Nie odnaleziono roku obrotowego ") + a("@P_ROK_EWIDENCJI").debugText());
        // Required, unlike the cost centres: an empty or unknown symbol gives Null and ends the
        // call. The lookup falls back to the cost centre dictionary when no profit centre has the
        // symbol.
        profitCentre_ = centre(a("@P_MPZ"));
        if (profitCentre_.isNull()) raiseError(cp("Nie odnaleziono MPZ o podanym symbolu (") + a("@P_MPZ").asString() + ")");
        Value registerId = a("@P_ID_REJESTRU_ALT");
        Value number, document = a("@P_ID_DOKUMENTU_ALT");
        int answer = kAdded;
        // The key, not the register identifier sent by the caller, decides whether this is a new
        // register or a replacement.
        if (Value earlier = postedRegister(key); !earlier.isNull()) {
            // Up to this point only lookups have run, so the refusal leaves nothing to undo and is
            // given as a return code rather than an error.
            if (a("@P_AKTUALIZUJ").asString() != "T") {
                call_.setReturn(kAlreadyPosted);
                return;
            }
            // The old register has to go before the new one is written: the header procedure
            // refuses an identifier that exists, and the key procedure refuses a key that still
            // carries a register in this profit centre and company.
            Inner deleted(call_, rs_ ? "USUN_REJESTR_SPRZEDAZY" : "USUN_REJESTR_SPRZEDAZY_WEW",
                          {{"@ID_REJESTRU_ALT", earlier}, {"@ID_ROK", fiscalYear_}});
            if (deleted.returned() != 0) raiseError(cp("Błąd podczas usuwania rejestru ") + earlier.asString());
            // The replacement keeps the identity of the old register: its identifier overrides the
            // one the caller sent, and its number is reused. The old accounting document is kept
            // only when the caller named none.
            registerId = earlier;
            number = deleted["@NUMER_REJESTRU"];
            if (document.isNull()) document = deleted["@ID_DOKUMENTU_ALT"];
            answer = kReplaced;
        }
        // Reached with Null only for a new register whose caller left the identifier open. Its
        // number stays Null too, and the header procedure then takes the next one: 42 when the
        // highest of that register and year is 41, or 1 when there is none.
        if (registerId.isNull()) registerId = newGuid(call_.db());
        const Value dictionary = registerDictionary(kind);
        // The same symbol for both centres reuses the identifier already found. Otherwise an empty
        // or unknown cost centre leaves Null on the header and does not stop the posting.
        const Value costCentre = a("@P_MPK").asString() == a("@P_MPZ").asString() ? profitCentre_ : centre(a("@P_MPK"));
        document = accountingDocument(document, kind);
        // Kept in a variable because its @NUMER output, the number kept or newly given, goes into
        // the closing message.
        Inner header(call_, rs_ ? "DODAJ_REJESTR_SPRZEDAZY" : "DODAJ_REJESTR_SPRZEDAZY_WEW", headerArgs(registerId, document, costCentre, dictionary, number));
        // Besides adding the key row, this procedure writes the key onto the header.
        Inner(call_, "API_DODAJ_KLUCZE_OBCE", {{"@ID_KLUCZ_OBCY", key}, {"@ID_REJESTRU_ALT", registerId},
                                               {"@MPZ", a("@P_MPZ")}, {"@ID_FIRMY", a("@P_ID_FIRMY")}});
        store(registerId);
        positions(registerId);
        // The postings packet is read only when the flag asks for it; without the flag its content
        // is not even parsed.
        if (isT(a("@P_OBSLUGA_KSIEGOWAN"))) postings(registerId, document, key);
        // Comes after the postings, so that a posting booked by this same call can already be
        // found and moved.
        updates(registerId);
        related(registerId);
        call_.setOutput("@P_ID_REJESTRU_ALT", registerId);
        call_.setOutput("@P_KOMUNIKAT_Z_KSIEGOWAN",
                        Value(cp("Zaksięgowano rejestr ") + registerId.asString() + cp(" pod numerem ") +
                              header["@NUMER"].debugText()));
        call_.setReturn(answer);
    }

  private:
    const Value& a(const char* name) const { return call_.arg(name); }

    // Identifier of a centre by its symbol. An empty symbol answers Null without a lookup, and an
    // unknown one answers Null as well; the caller decides whether that is an error.
    Value centre(const Value& symbol) {
        if (symbol.asString().empty()) return Value();
        return Inner(call_, "API_ZWROC_ID_MPZ", {{"@ID_FIRMY", a("@P_ID_FIRMY")}, {"@MPZ", symbol}})["@ID_MPZ"];
    }

    // The register that carries the key in this company and profit centre.
    Value postedRegister(const Value& key) {
        // The conditions match those by which API_DODAJ_KLUCZE_OBCE refuses a key, so a register
        // found here is one that would block the new key row. IS lets a Null company match a Null
        // company, which = would not. Key rows without a register are passed over, and the lowest
        // id wins among several.
        Stmt find(call_.db(),
                  "SELECT id_rejestru_alt FROM klucze_obce WHERE id_klucz_obcy = ? AND mpz = ? AND id_firmy IS ?"
                  " AND id_rejestru_alt IS NOT NULL ORDER BY id LIMIT 1");
        find.bind(1, key).bind(2, a("@P_MPZ")).bind(3, a("@P_ID_FIRMY"));
        return find.step() ? find.value(0) : Value();
    }

    // The dictionary files RS registers under the kind "S", while RSW goes under its own name.
    Value registerDictionary(const std::string& kind) {
        Inner found(call_, "API_ZWROC_ID_REJESTRU", {{"@ID_FIRMY", a("@P_ID_FIRMY")}, {"@SYMBOL", a("@P_SYMBOL_REJESTRU")},
                                                     {"@RODZAJ", Value(rs_ ? std::string("S") : kind)}});
        // Both 0, no such symbol, and 2, the symbol under another kind only, end here with the
        // same message.
        if (found["@ILOSC"].asInt() != 1)
            raiseError(cp("Nie odnaleziono w słowniku rejestru o podanym symbolu -> ") + a("@P_SYMBOL_REJESTRU").asString());
        return found["@ID_REJESTRU"];
    }

    // The caller's document when it exists, else the document of the
    // period in the currency, else a new one.
    Value accountingDocument(const Value& asked, const std::string& kind) {
        // A document asked for but not yet existing skips the search by period: it is created
        // further down under the very identifier the caller gave. The search is for calls that
        // name none.
        if (!asked.isNull()) {
            Stmt exists(call_.db(), "SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?");
            exists.bind(1, asked);
            if (exists.step() && exists.integer(0) > 0) return asked;
        } else {
            // No preferred document is passed, so when several match, the procedure answers the
            // oldest.
            Inner found(call_, "API_ZWROC_DOKUMENT_WALUTA",
                        {{"@P_ID_FIRMY", a("@P_ID_FIRMY")}, {"@P_ID_MPZ", profitCentre_},
                         {"@P_SYMBOL_DOKUMENTU", a("@P_SYMBOL_DOKUMENTU")}, {"@P_DATA_WYSTAWIENIA", a("@P_DATA_WYSTAWIENIA_DOK")},
                         {"@P_ROK", a("@P_ROK_EWIDENCJI")}, {"@P_MIESIAC", a("@P_MIESIAC_EWIDENCJI")},
                         {"@P_NR_OBCY", Value(std::string())}, {"@P_SYMBOL_WALUTY", a("@P_SYMBOL_WALUTY")}});
            if (!found["@P_ID_DOKUMENTU_ALT"].isNull()) return found["@P_ID_DOKUMENTU_ALT"];
        }
        const Value id = asked.isNull() ? newGuid(call_.db()) : asked;
        // The document type receives the register kind itself, "RS" or "RSW", not the "S" used for
        // the dictionary. The procedure gives the document its number within symbol and period.
        Inner(call_, "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
              {{"@ID_DOKUMENTU_ALT", id}, {"@ID_FIRMY", a("@P_ID_FIRMY")}, {"@ID_MPZ", profitCentre_},
               {"@DATA_WYSTAWIENIA", a("@P_DATA_WYSTAWIENIA_DOK")}, {"@SYMBOL_DOKUMENTU", a("@P_SYMBOL_DOKUMENTU")},
               {"@TYP_DOKUMENTU", Value(kind)}, {"@ROK", a("@P_ROK_EWIDENCJI")}, {"@MIESIAC", a("@P_MIESIAC_EWIDENCJI")},
               {"@SYMBOL_WALUTY", a("@P_SYMBOL_WALUTY")}, {"@KURS", a("@P_KURS_KSIEG")},
               {"@OPIS", Value(std::string())}, {"@NR_OBCY", Value(std::string())}});
        return id;
    }

    // Builds the arguments common to both header procedures, then adds those that only the RS one
    // declares. With day 3 in @P_DATA_POTW_KOR and day 7 in @P_DATA_POTW_KOR_KLIENT, the header
    // gets 7 in @DATA_POTW_KOR and, for RS, 3 in @P_DATA_POTW_KOR_KLIENT; an RSW header does not
    // take the 3.
    Args headerArgs(const Value& id, const Value& document, const Value& costCentre, const Value& dictionary,
                    const Value& number) {
        Args h = {{"@ID_REJESTRU_ALT", id}, {"@ID_ROK", fiscalYear_}, {"@ID_DOKUMENTU_ALT", document},
                  {"@ID_MPZ", profitCentre_}, {"@ID_MPK", costCentre}, {"@ID_FIRMY", a("@P_ID_FIRMY")},
                  {"@ID_REJESTRU_SLOWNIK", dictionary}, {"@NUMER", number}, {"@TRANSAKCJA", a("@P_TRANSAKCJA")},
                  {"@WYROZNIK", a("@P_WYROZNIK")}, {"@KOREKTA", a("@P_KOREKTA")}, {"@KONTO", a("@P_KONTO_BRUTTO")},
                  {"@ROK", a("@P_ROK_EWIDENCJI")}, {"@MIESIAC", a("@P_MIESIAC_EWIDENCJI")},
                  {"@KOMENTARZ", a("@P_KOMENTARZ")}, {"@DATA_WYSTAWIENIA", a("@P_DATA_WYSTAWIENIA")},
                  {"@DATA_SPRZEDAZY", a("@P_DATA_SPRZEDAZY")}, {"@DATA_OB_PODATK", a("@P_DATA_OB_PODATK")},
                  // The crossed pairing of the two confirmation dates.
                  {"@DATA_POTW_KOR", a("@P_DATA_POTW_KOR_KLIENT")}, {"@TERMIN_ZAPLATY", a("@P_TERMIN_ZAPLATY")},
                  {"@KWOTA", a("@P_KWOTA_BRUTTO")}, {"@OKR_DATY_OB_PODATK", a("@P_OKR_DATY_OB_PODATK")},
                  {"@WALUTA", a("@P_WALUTA_BRUTTO")}, {"@P_KURS_KSIEG", a("@P_KURS_KSIEG")},
                  {"@P_KURS_VAT", a("@P_KURS_VAT")}};
        if (rs_) {
            h.emplace_back("@P_DATA_POTW_KOR_KLIENT", a("@P_DATA_POTW_KOR"));
            // The call carries this flag as text, the header procedure declares a bit, hence the
            // conversion.
            const Value zafiskalizowany(isT(a("@P_ZAFISKALIZOWANY")));
            h.emplace_back("@P_RSK_ZAFISKALIZOWANY", zafiskalizowany);
        }
        return h;
    }

    // The seller on the header; the values the step-by-step tables have no
    // column for in the register's own row of rejestry_sprzedazy_hurt.
    void store(const Value& id) {
        // The header procedures take no seller, so it is set on the row they have just inserted.
        Stmt seller(call_.db(), "UPDATE rejestry_sprzedazy SET sprzedawca = ? WHERE id_rejestru_alt = ?");
        seller.bind(1, a("@P_SPRZEDAWCA")).bind(2, id);
        seller.run();
        // A replaced register keeps its identifier, so a row left from its earlier posting must
        // give way, hence OR REPLACE. The last two columns keep their packets as raw text, in
        // addition to the rows that related() and updates() book from them.
        Stmt rest(call_.db(),
                  "INSERT OR REPLACE INTO rejestry_sprzedazy_hurt (id_rejestru_alt, weryfikacja, symbol_rodzaju_faktury,"
                  " korekta_zbiorcza, data_dostawy, rodzaj_platnosci, typ_faktury, dane_xml, transakcje_powiazane,"
                  " ksiegowania_do_aktualizacji) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        rest.bindAll({id, a("@P_WERYFIKACJA"), a("@P_SYMBOL_RODZAJU_FAKTURY"), a("@P_KOREKTA_ZBIORCZA"),
                      a("@P_DATA_DOSTAWY"), a("@P_RODZAJ_PLATNOSCI"), a("@P_TYP_FAKTURY"), a("@P_DANE_XML"),
                      a("@P_TRANSAKCJE_POWIAZANE"), a("@P_KSIEGOWANIA_DO_AKTUALIZACJI")});
        rest.run();
    }

    // Makes sure an account exists in the fiscal year of the posting, creating it when missing. A
    // blank number is an error there, so callers with an optional account must test it first.
    void account(const Value& number) {
        Inner(call_, "SPRAWDZ_UTWORZ_KONTO", {{"@PID_FIRMY", a("@P_ID_FIRMY")}, {"@PKONTO", number},
                                              {"@PROK", a("@P_ROK_EWIDENCJI")}, {"@PMIESIAC", a("@P_MIESIAC_EWIDENCJI")}});
    }

    // A position's cost centre: the profit centre under its own symbol,
    // Null when empty, else looked up.
    Value positionCentre(const Value& symbol) {
        if (!symbol.isNull() && symbol.asString() == a("@P_MPZ").asString()) return profitCentre_;
        return centre(symbol);
    }

    // Books the rows of the positions packet. The header is already written when an empty packet
    // is refused here; the error takes it back with the rest of the call.
    void positions(const Value& id) {
        datasets::TClientDataSet rows;
        load(rows, a("@P_POZYCJE"), "Niepoprawny pakiet pozycji -> ");
        if (rows.RecordCount() == 0) raiseError(cp("Nie można zaksięgować rejestru bez pozycji"));
        account(a("@P_KONTO_BRUTTO"));
        // Positions in a currency other than PLN get an identifier of their own in @P_ID_POZA_REJ;
        // for PLN it stays Null.
        const bool pln = text::upperAscii(a("@P_SYMBOL_WALUTY").asString()) == "PLN";
        for (rows.First(); !rows.Eof(); rows.Next()) {
            account(field(rows, "KONTO_NETTO"));
            // The VAT account may be left empty, while an empty net account fails in the line
            // above.
            if (!field(rows, "KONTO_VAT").asString().empty()) account(field(rows, "KONTO_VAT"));
            // Each call also raises the header's totals: two rows with net 100.00 and 50.00 add
            // 150.00 to kwota_netto. Both identifiers are generated here, so a replaced register
            // gets new ones for its positions.
            Inner(call_, rs_ ? "DODAJ_POZYCJE_REJESTRU_SPRZEDAZY" : "DODAJ_POZYCJE_REJESTRU_SPRZEDAZY_WEW",
                  {{"@ID_POZYCJI_ALT", newGuid(call_.db())}, {"@ID_ROK", fiscalYear_}, {"@ID_VAT", newGuid(call_.db())},
                   {"@ID_REJESTRU_ALT", id}, {"@ID_MPK", positionCentre(field(rows, "MPK_NETTO"))},
                   {"@ID_FIRMY", a("@P_ID_FIRMY")}, {"@ID_MPK_VAT", positionCentre(field(rows, "MPK_VAT"))},
                   {"@SYMBOL_ST_VAT", field(rows, "SYMBOL_ST_VAT")}, {"@KONTO_NETTO", field(rows, "KONTO_NETTO")},
                   {"@KWOTA_NETTO", field(rows, "KWOTA_NETTO")}, {"@KONTO_VAT", field(rows, "KONTO_VAT")},
                   {"@KWOTA_VAT", field(rows, "KWOTA_VAT")}, {"@KOMENTARZ", field(rows, "KOMENTARZ_NETTO")},
                   {"@KOMENTARZ_VAT", field(rows, "KOMENTARZ_VAT")}, {"@P_WALUTA_NETTO", field(rows, "WALUTA_NETTO")},
                   {"@P_WALUTA_VAT", field(rows, "WALUTA_VAT")}, {"@P_WYROZNIK", Value(std::string("D"))},
                   {"@P_ID_POZA_REJ", pln ? Value() : newGuid(call_.db())}});
        }
    }

    // Books the rows of the postings packet, all under the same document, key and profit centre. A
    // row may reuse the identifier of a posting left by the register just deleted, since key and
    // profit centre agree; an identifier in use otherwise is refused.
    void postings(const Value& id, const Value& document, const Value& key) {
        datasets::TClientDataSet rows;
        load(rows, a("@P_KSIEGOWANIA"), "Niepoprawny pakiet księgowań -> ");
        // The flag promised postings, so a packet without rows is an error, not an empty job.
        if (rows.RecordCount() == 0) raiseError(cp("Ksiegowania nie zawierają pozycji"));
        for (rows.First(); !rows.Eof(); rows.Next()) {
            account(field(rows, "KONTO"));
            Args posting = {{"@ID_DOKUMENTU_ALT", document}, {"@ID_KLUCZ_OBCY", key}, {"@MPZ", a("@P_MPZ")},
                            {"@P_ID_POWIAZANIA", id}};
            // The row's fields go under their own names.
            for (const auto& [parameter, name] : kPostingFields) posting.emplace_back(parameter, field(rows, name));
            Inner(call_, "API_DODAJ_KSIEGOWANIE_RS", posting);
        }
    }

    // The postings of an RS register moved to its transaction.
    void updates(const Value& id) {
        const Value& packet = a("@P_KSIEGOWANIA_DO_AKTUALIZACJI");
        // The packet is optional: Null or empty text means nothing to move. For RSW it is ignored
        // here, though store() has kept its text.
        if (!rs_ || packet.isNull() || packet.asWString().empty()) return;
        datasets::TClientDataSet rows;
        load(rows, packet, "Niepoprawny pakiet księgowań do aktualizacji -> ");
        // A packet without rows is accepted here, unlike positions and postings, but a row naming
        // an unknown posting raises an error and so undoes the whole call.
        for (rows.First(); !rows.Eof(); rows.Next())
            Inner(call_, "API_AKTUALIZUJ_TRANSAKCJE_RS",
                  {{"@P_ID_REJESTRU_ALT", id}, {"@P_TRANSAKCJA", a("@P_TRANSAKCJA")},
                   {"@P_ID_KSIEGOWANIA", field(rows, "ID_KSIEGOWANIA")}, {"@P_MIESIAC", a("@P_MIESIAC_EWIDENCJI")},
                   {"@P_ROK", a("@P_ROK_EWIDENCJI")}});
    }

    // Links the register's transaction to the others named in the packet. This applies to both
    // kinds, and the packet may be missing or have no rows.
    void related(const Value& id) {
        const Value& packet = a("@P_TRANSAKCJE_POWIAZANE");
        if (packet.isNull() || packet.asWString().empty()) return;
        datasets::TClientDataSet rows;
        load(rows, packet, "Niepoprawny pakiet transakcji powiązanych -> ");
        for (rows.First(); !rows.Eof(); rows.Next())
            Inner(call_, "API_DODAJ_TRANSAKCJE_POWIAZANE",
                  {{"@P_ID_REJESTRU_ALT", id}, {"@P_TRANSAKCJA_POWIAZANA", field(rows, "TRANSAKCJA_POWIAZANA")},
                   {"@P_TRANSAKCJA_AKTUALNA", a("@P_TRANSAKCJA")}, {"@P_ID_FIRMY", a("@P_ID_FIRMY")}});
    }

    // Borrowed from the caller; the object lives only for the length of one call.
    ProcCall& call_;
    bool rs_ = true;
    // Looked up once in run() and never Null after its checks, so the helpers use them without
    // testing.
    Value fiscalYear_, profitCentre_;
};

// Every value of the call as it came, one row per call.
void logHurtCall(ProcCall& call) {
    // Column names, placeholders and values grow together in one loop, which keeps them in the
    // same order. A new logged value needs an entry in the list, a declared parameter and a table
    // column of the same name.
    std::string columns, marks;
    std::vector<Value> values;
    for (const char* name :
         {"@p_id_rejestru_alt", "@p_id_klucz_obcy", "@p_typ_dokumentu", "@p_id_dokumentu_alt", "@p_symbol_dokumentu",
          "@p_rok_ewidencji", "@p_miesiac_ewidencji", "@p_data_wystawienia_dok", "@p_id_firmy", "@p_mpz", "@p_mpk",
          "@p_symbol_rejestru", "@p_transakcja", "@p_wyroznik", "@p_korekta", "@p_konto_brutto", "@p_komentarz",
          "@p_data_wystawienia", "@p_data_sprzedazy", "@p_data_ob_podatk", "@p_data_potw_kor",
          "@p_data_potw_kor_klient", "@p_termin_zaplaty", "@p_kwota_brutto", "@p_waluta_brutto", "@p_symbol_waluty",
          "@p_kurs_ksieg", "@p_kurs_vat", "@p_okr_daty_ob_podatk", "@p_obsluga_ksiegowan", "@p_weryfikacja",
          "@p_aktualizuj", "@p_symbol_rodzaju_faktury", "@p_sprzedawca", "@p_zafiskalizowany", "@p_pozycje",
          "@p_ksiegowania", "@p_transakcje_powiazane", "@p_ksiegowania_do_aktualizacji", "@p_data_dostawy",
          "@p_korekta_zbiorcza"}) {
        // Skips the three characters "@p_", so "@p_mpz" fills the column mpz. The names come from
        // the list above, and what the caller sent is only ever bound.
        columns += (columns.empty() ? "" : ", ") + std::string(name + 3);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(call.arg(name));
    }
    Stmt add(call.db(), "INSERT INTO log_hurt_rejestry_sprzedazy (" + columns + ") VALUES (" + marks + ")");
    // Placeholders count from 1, the vector from 0.
    for (size_t i = 0; i < values.size(); ++i) add.bind(static_cast<int>(i) + 1, values[i]);
    add.run();
}

// The parameters of the four components of the posting procedure, the
// widest of each.
constexpr const char* kHurtParams =
    "@P_ID_REJESTRU_ALT guid, @P_ID_KLUCZ_OBCY guid, @P_TYP_DOKUMENTU str(3), @P_ID_DOKUMENTU_ALT guid,"
    " @P_SYMBOL_DOKUMENTU str(4), @P_ROK_EWIDENCJI dec(4), @P_MIESIAC_EWIDENCJI dec(2), @P_DATA_WYSTAWIENIA_DOK datetime,"
    " @P_ID_FIRMY dec(10), @P_MPZ str(10), @P_MPK str(10), @P_SYMBOL_REJESTRU str(6), @P_TRANSAKCJA str(20),"
    " @P_WYROZNIK str(5), @P_KOREKTA str(20), @P_KONTO_BRUTTO str(25), @P_KOMENTARZ str(90),"
    " @P_DATA_WYSTAWIENIA datetime, @P_DATA_SPRZEDAZY datetime, @P_DATA_OB_PODATK datetime, @P_DATA_POTW_KOR datetime,"
    " @P_DATA_POTW_KOR_KLIENT datetime, @P_TERMIN_ZAPLATY datetime, @P_KWOTA_BRUTTO dec(18,2),"
    " @P_WALUTA_BRUTTO dec(18,2), @P_SYMBOL_WALUTY str(3), @P_KURS_KSIEG dec(19), @P_KURS_VAT dec(19),"
    " @P_OKR_DATY_OB_PODATK str(5), @P_OBSLUGA_KSIEGOWAN str(1), @P_WERYFIKACJA str(1), @P_AKTUALIZUJ str(1),"
    " @P_SYMBOL_RODZAJU_FAKTURY str(5), @P_SPRZEDAWCA str(30), @P_ZAFISKALIZOWANY str(1), @P_KOREKTA_ZBIORCZA str(1),"
    " @P_POZYCJE wstr(max), @P_KSIEGOWANIA wstr(max), @P_TRANSAKCJE_POWIAZANE wstr(max),"
    " @P_KSIEGOWANIA_DO_AKTUALIZACJI wstr(max), @P_DATA_DOSTAWY datetime, @P_RODZAJ_PLATNOSCI str(30),"
    " @P_TYP_FAKTURY str(2), @P_KOMUNIKAT_Z_KSIEGOWAN str(1000) io, @P_DANE_XML wstr(max)";

}  // namespace

// Registers the posting and its log as two separate procedures; the posting does not write the log
// itself. Several log parameters are wider than those of the posting, such as 40 characters for
// the transaction against 20.
void registerSalesRegisterHurtProcedures(Catalogue& c) {
    // A new HurtPosting is made for each call, so no year, centre or kind carries over from an
    // earlier one.
    c.addProcedure("DODAJ_REJESTR_SPRZEDAZY_HURT", kHurtParams, [](ProcCall& call) { HurtPosting(call).run(); });
    c.addProcedure(
        "log_hurt_rejestry_sprzedazy_dodaj",
        "@p_id_rejestru_alt guid, @p_id_klucz_obcy guid, @p_typ_dokumentu str(10), @p_id_dokumentu_alt guid,"
        " @p_symbol_dokumentu str(10), @p_rok_ewidencji int, @p_miesiac_ewidencji int, @p_data_wystawienia_dok datetime,"
        " @p_id_firmy int, @p_mpz str(10), @p_mpk str(10), @p_symbol_rejestru str(10), @p_transakcja str(40),"
        " @p_wyroznik str(5), @p_korekta str(40), @p_konto_brutto str(25), @p_komentarz str(90),"
        " @p_data_wystawienia datetime, @p_data_sprzedazy datetime, @p_data_ob_podatk datetime,"
        " @p_data_potw_kor datetime, @p_data_potw_kor_klient datetime, @p_termin_zaplaty datetime,"
        " @p_kwota_brutto dec(18,2), @p_waluta_brutto dec(18,2), @p_symbol_waluty str(3), @p_kurs_ksieg dec(19),"
        " @p_kurs_vat dec(19), @p_okr_daty_ob_podatk str(5), @p_obsluga_ksiegowan str(1), @p_weryfikacja str(1),"
        " @p_aktualizuj str(1), @p_symbol_rodzaju_faktury str(10), @p_sprzedawca str(50), @p_zafiskalizowany str(1),"
        " @p_pozycje str(max), @p_ksiegowania str(max), @p_transakcje_powiazane str(max),"
        " @p_ksiegowania_do_aktualizacji str(max), @p_data_dostawy datetime, @p_korekta_zbiorcza str(1)",
        logHurtCall);
}

}  // namespace dravolen::accountingdb
