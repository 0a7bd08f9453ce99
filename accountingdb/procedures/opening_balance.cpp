// The posting check of the opening balance: whether a posting id is booked
// already, and with the values the caller brings.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {
namespace {

// The compared columns and the parameters that bring them; texts Null as
// empty, amounts Null as 0.
struct ComparedColumn {
    const char* column;
    const char* param;
    const char* empty;
};
constexpr ComparedColumn kCompared[] = {
    {"konto", "@PKONTO", "''"},         {"mpk", "@PMPK", "''"},
    {"kwota_wn", "@PKWOTA_WN", "0"},    {"kwota_ma", "@PKWOTA_MA", "0"},
    {"komentarz", "@PKOMENTARZ", "''"}, {"wyroznik", "@PWYROZNIK", "''"},
    {"transakcja", "@PTRANSAKCJA", "''"}, {"korekta", "@PKOREKTA", "''"},
    {"termin_zaplaty", "@PTERMIN_ZAPLATY", "NULL"}, {"data_wystawienia", "@PDATA_WYSTAWIENIA", "NULL"}};

Value flag(bool set) { return Value(std::string(set ? "T" : "N")); }

// The posting is found by its id alone: the id is the posting's wherever
// it is booked, and a new month's document has no id yet (Null). A posting
// booked in another document than the one named differs from the call.
void checkPostings(ProcCall& call) {
    const Value& document = call.arg("@PID_DOKUMENTU_ALT");
    bool documentFound = false;
    if (!document.isNull()) {
        Stmt find(call.db(), "SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?");
        find.bind(1, document);
        documentFound = find.step() && find.integer(0) > 0;
    }
    std::string same = "(d.id_dokumentu_alt IS ?2 OR ?2 IS NULL)";
    for (const ComparedColumn& c : kCompared)
        same += std::string(" AND coalesce(k.") + c.column + ", " + c.empty + ") IS coalesce(?, " + c.empty + ")";
    Stmt find(call.db(), "SELECT " + same +
                             " FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                             " WHERE k.id_ksiegowania_alt = ?1");
    find.bind(1, call.arg("@PID_KSIEGOWANIA_ALT"));
    find.bind(2, document);
    int position = 2;
    for (const ComparedColumn& c : kCompared) find.bind(++position, call.arg(c.param));
    const bool found = find.step();
    call.setOutput("@PNIE_ODNALEZIONO_DOKUMENTU", flag(!documentFound));
    call.setOutput("@PNIE_ODNALEZIONO_KSIEGOWANIA", flag(!found));
    call.setOutput("@PNIEZGODNE_KSIEGOWANIE", flag(found && find.integer(0) == 0));
}

}  // namespace

void registerOpeningBalanceProcedures(Catalogue& c) {
    c.addProcedure("API_SPRAWDZ_ZAPISY",
                   "@PID_DOKUMENTU_ALT guid, @PID_KSIEGOWANIA_ALT guid, @PKONTO str(25), @PMPK str(10),"
                   " @PKWOTA_WN dec(18,2), @PKWOTA_MA dec(18,2), @PKOMENTARZ str(30), @PWYROZNIK str(5),"
                   " @PTRANSAKCJA str(20), @PKOREKTA str(20), @PTERMIN_ZAPLATY datetime, @PDATA_WYSTAWIENIA datetime,"
                   " @PNIE_ODNALEZIONO_DOKUMENTU str(1) io, @PNIE_ODNALEZIONO_KSIEGOWANIA str(1) io,"
                   " @PNIEZGODNE_KSIEGOWANIE str(1) io",
                   checkPostings);
}

}  // namespace dravolen::accountingdb
