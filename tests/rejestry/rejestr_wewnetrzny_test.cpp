// The internal register posting: the refusals, the re-posting, the fault
// walk over every write of every version, and the compensation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rejestry/wewnetrzny_fixture.h"

using dravolen::Value;
using namespace dravolen::testing;

namespace {

// Each test posts an internal register through wyslij and checks the result from several sides:
// the answer (hr, wynik, blad, bladCom), the row counts in stan(), the recorded database calls and
// the log. Most tests walk several method versions against one database, so an iteration first
// empties the tables whose rows could affect it. A usual case posts a valid register, notes the
// counts, clears the journal, then sends a changed or sabotaged call. The clearing must come
// before the call under test, because assertions on recorded calls would otherwise count the
// preparation too.
class RejestrWewnetrzny : public WewnetrznyTest {};

// Refused before the login: nothing reaches the database, nothing is logged.
TEST_F(RejestrWewnetrzny, EmptyRegisterIdentifierIsRefusedBeforeTheLogin) {
    for (const char* metoda : kWersjeWewnetrzne) {
        SCOPED_TRACE(metoda);
        auto p = rejestrWewnetrzny(metoda);
        p["pID_REJESTRU_ALT"] = Value("");
        // Cleared after the parameters are built, so the journal can hold nothing but the traces
        // of this one call.
        control().clear();
        Wywolanie o = wyslij(metoda, p);
        // The refusal travels in the answer: the call itself succeeds with hr 0, while wynik and
        // blad carry the reason. The next test covers refusals that fail the call instead.
        EXPECT_EQ(o.hr, 0);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, "Identyfikator rejestru nie może by pusty ");
        EXPECT_TRUE(control().journal().empty());
        EXPECT_EQ(wierszeLogu(kontekstWewnetrzny(metoda)), 0);
    }
}

// Both refusals come back through hr and bladCom, not through wynik and blad. The kind is sent as
// "wwx" and quoted as "WWX", so it is upper-cased before the message is built.
TEST_F(RejestrWewnetrzny, WrongKindAndEmptyPacketFailTheCallItself) {
    for (const char* metoda : kWersjeWewnetrzne) {
        SCOPED_TRACE(metoda);
        auto p = rejestrWewnetrzny(metoda, "wwx");
        Wywolanie o = wyslij(metoda, p);
        EXPECT_NE(o.hr, 0);
        EXPECT_EQ(o.bladCom, "Niepoprawny rodzaj rejestru -> \"WWX\"");
        EXPECT_FALSE(modul().conn.connected());
        // Built anew with the default kind, because the bad kind of the first half would hide the
        // refusal of the empty packet.
        p = rejestrWewnetrzny(metoda);
        p["pPozycje"] = Value(pakietWewnetrzny({}));
        o = wyslij(metoda, p);
        EXPECT_NE(o.hr, 0);
        EXPECT_EQ(o.bladCom, "Nie można zaksięgować rejestru bez pozycji");
        EXPECT_FALSE(modul().conn.connected());
        EXPECT_EQ(stan(), (Stan{0, 0, 0, 0}));
    }
}

// A key posted before: refused with 90001 by the first version and by any
// pAKTUALIZUJ but exactly "T".
TEST_F(RejestrWewnetrzny, KeyPostedBeforeIsRefusedUnlessExactlyT) {
    struct Przypadek {
        const char* metoda;
        // nullptr leaves the parameters as the builder made them; other values are written to
        // pAKTUALIZUJ. The lower-case "t" shows that the comparison is case-sensitive.
        const char* aktualizuj;
    } przypadki[] = {{kWew_1, nullptr}, {kWew_11_4_0, "N"}, {kWew_11_4_0, "t"}, {kWew_13_4_0, "X"}};
    for (const auto& c : przypadki) {
        SCOPED_TRACE(std::string(c.metoda) + " " + (c.aktualizuj ? c.aktualizuj : ""));
        // Registers and keys both go, since a key left by the previous case would make the first
        // posting below fail. Documents stay, which is why the counts are compared with a snapshot
        // and not with fixed numbers.
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        ASSERT_EQ(wyslij(c.metoda, rejestrWewnetrzny(c.metoda)).wynik, 0);
        // Taken between the two postings: equal counts afterwards mean that the refused call
        // neither added a row nor removed one.
        const Stan przed = stan();
        auto p = rejestrWewnetrzny(c.metoda);
        if (c.aktualizuj) p["pAKTUALIZUJ"] = Value(c.aktualizuj);
        Wywolanie o = wyslij(c.metoda, p);
        EXPECT_EQ(o.wynik, 90001);
        EXPECT_EQ(o.blad, std::string("Zapis o takim kluczu został zaksięgowany -> ") + kKluczWew);
        EXPECT_EQ(stan(), przed);
        // Neither the successful first posting nor the 90001 refusal writes a log line, unlike the
        // refusals answered with -1 further down.
        EXPECT_EQ(wierszeLogu(kontekstWewnetrzny(c.metoda)), 0);
    }
}

// A re-posting deletes the earlier register and books the new one into the
// earlier document when the profit centre is the same; under another one
// the document is looked up afresh.
TEST_F(RejestrWewnetrzny, RePostingReplacesTheRegisterAndKeepsItsDocument) {
    struct Przypadek {
        const char* metoda;
        bool inneCentrum;  // the earlier register was booked under another profit centre
    } przypadki[] = {{kWew_11_4_0, false}, {kWew_13_4_0, false}, {kWew_11_4_0, true}};
    // Inserted once for the whole loop; it gives the UPDATE below a second profit centre to point
    // the earlier register at.
    control().exec("INSERT INTO mpz (id_mpz, id_firmy, symbol) VALUES (2, 1, 'MPZ2')");
    for (const auto& c : przypadki) {
        SCOPED_TRACE(std::string(c.metoda) + (c.inneCentrum ? " other centre" : ""));
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        // Documents are emptied as well, because this test expects exact counts, including the
        // single document shared by both postings.
        control().exec("DELETE FROM dok_ksieg");
        Wywolanie pierwszy = wyslij(c.metoda, rejestrWewnetrzny(c.metoda));
        ASSERT_EQ(pierwszy.wynik, 0);
        // Kept from the first answer, as it is the value the document lookup of the re-posting has
        // to receive.
        const Value dokument = pierwszy.wyjscia["pID_DOKUMENTU_ALT"];
        // The stored row is changed directly while the re-posting still sends its usual pMPZ, so
        // the two centres differ without a change to the call.
        if (c.inneCentrum) control().exec("UPDATE rejestry_wewnetrzne SET id_mpz = 2");
        auto p = rejestrWewnetrzny(c.metoda);
        p["pAKTUALIZUJ"] = Value("T");
        // The scaled value has four decimal places: 1780000 / 10000 = 178. The amount read back
        // below therefore comes from the second posting, as the builder's own amount is 177.
        p["pKWOTA"] = Value(dravolen::Currency::fromScaled(1780000));
        control().clear();
        Wywolanie o = wyslij(c.metoda, p);
        EXPECT_EQ(o.blad, "");
        EXPECT_EQ(o.wynik, 0);  // no 90002 for a re-posting
        EXPECT_EQ(control().calls("USUN_REJESTR_WEW_KRAJ").size(), 1u);
        auto szukanie = control().calls("API_ZWROC_DOKUMENT_NR_OBCY");
        ASSERT_EQ(szukanie.size(), 1u);
        // With the same centre the lookup is given the earlier document's identifier. With another
        // centre it is given Null and has to find the document by the remaining data.
        EXPECT_EQ(tekstDziennika(szukanie[0].param("@ID_DOKUMENTU_ALT")),
                  c.inneCentrum ? "NULL" : tekstDziennika(dokument));
        // The same document answers the call's data either way.
        EXPECT_EQ(tekstDziennika(o.wyjscia["pID_DOKUMENTU_ALT"]), tekstDziennika(dokument));
        // One register with its two positions, as after a single posting. Booking beside the old
        // register instead of replacing it would raise these counts.
        EXPECT_EQ(stan(), (Stan{1, 2, 1, 1}));
        EXPECT_EQ(tekstDziennika(jedna("SELECT kwota FROM rejestry_wewnetrzne")), "178");
        // The replacement carries number 1 again, so deleting and booking anew does not move the
        // numbering on.
        EXPECT_EQ(tekstDziennika(jedna("SELECT numer FROM rejestry_wewnetrzne")), "1");
        // No document is created even when the lookup starts without an identifier; it finds the
        // one already there.
        EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
    }
}

// The earlier register is deleted only after every read-only refusal has
// passed: a refused re-posting leaves it as it was.
struct Odmowa {
    // Becomes the last part of the test name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* nazwa;
    // The single parameter overwritten with wartosc; the rest of the re-posting stays valid, so no
    // other check can be the one that refuses.
    const char* parametr;
    const char* wartosc;
    // Compared as a whole with the answer, including the quoted symbol at the end.
    const char* blad;
};

// TEST_P needs a fixture that also derives from WithParamInterface, hence a class beside
// RejestrWewnetrzny on the same base.
class RefusedRePosting : public WewnetrznyTest, public ::testing::WithParamInterface<Odmowa> {};

TEST_P(RefusedRePosting, KeepsTheRegisterPostedBefore) {
    const Odmowa& c = GetParam();
    // The first version is left out because it refuses a key posted before in any case and so has
    // no re-posting to test.
    for (const char* metoda : {kWew_11_4_0, kWew_13_4_0}) {
        SCOPED_TRACE(metoda);
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        ASSERT_EQ(wyslij(metoda, rejestrWewnetrzny(metoda)).wynik, 0);
        const Stan przed = stan();
        auto p = rejestrWewnetrzny(metoda);
        p["pAKTUALIZUJ"] = Value("T");
        p[c.parametr] = Value(c.wartosc);
        control().clear();
        // Read just before the call, so the check below counts this refusal alone: exactly one
        // line more.
        const int linie = wierszeLogu(kontekstWewnetrzny(metoda));
        Wywolanie o = wyslij(metoda, p);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.blad);
        EXPECT_EQ(stan(), przed);
        // Equal counts could also come from deleting a register and booking it again; the absence
        // of any deletion call rules that out.
        EXPECT_TRUE(control().calls("USUN_REJESTR_WEW_KRAJ").empty());
        EXPECT_EQ(wierszeLogu(kontekstWewnetrzny(metoda)), linie + 1);
    }
}

// Two rows for each dictionary: a symbol that is not there, and one that is there under another
// type. In the second kind the message ends with the symbol and then the expected type: WWU sent
// for a WWK posting gives "WWU,WWK".
INSTANTIATE_TEST_SUITE_P(
    Odmowy, RefusedRePosting,
    ::testing::Values(Odmowa{"RegisterSymbol", "pSYMBOL_REJESTRU", "WWX",
                             "Nie odnaleziono w słowniku rejestru o podanym symbolu -> WWX"},
                      Odmowa{"RegisterOfAnotherKind", "pSYMBOL_REJESTRU", "WWU",
                             "W słowniku znaleziono rejestr o podanym symbolu, ale jest niezgodny z podanym typem -> "
                             "WWU,WWK"},
                      Odmowa{"DocumentSymbol", "pSYMBOL_DOKUMENTU", "XX",
                             "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX"},
                      Odmowa{"DocumentOfAnotherType", "pSYMBOL_DOKUMENTU", "FWU",
                             "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym typem -> "
                             "FWU,WWK"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// A re-posting never posts a key twice: the deletion goes by the caller's
// register identifier, and a key that another register still carries
// afterwards ends the call; a failed deletion ends it too.
TEST_F(RejestrWewnetrzny, RePostingThatLeavesTheKeyPostedWritesNothing) {
    // No register is posted under this identifier, so a deletion by it leaves the first register,
    // and the key it carries, in place.
    constexpr const char* kInny = "{7E100000-0000-4000-8000-000000000002}";
    struct Przypadek {
        const char* nazwa;
        const char* rejestr;     // pID_REJESTRU_ALT of the re-posting
        // nullptr lets the deletion run normally; then the key still being posted is what ends the
        // call.
        const char* odmowaUsuwania;  // injected failure of the deletion
        // A std::string because the text is joined at run time from the identifier and the key; it
        // must match blad in full.
        std::string blad;
    } przypadki[] = {
        {"AnotherRegisterCarriesTheKey", kInny, nullptr,
         std::string("Błąd podczas usuwania rejestru -> ") + kInny +
             " Zapis o takim kluczu został zaksięgowany -> " + kKluczWew},
        {"DeletionFails", kRejestrWew, "odmowa usuwania",
         std::string("Błąd podczas usuwania rejestru -> ") + kRejestrWew + " odmowa usuwania"},
    };
    for (const char* metoda : {kWew_11_4_0, kWew_13_4_0}) {
        for (const auto& c : przypadki) {
            SCOPED_TRACE(std::string(metoda) + " " + c.nazwa);
            control().exec("DELETE FROM rejestry_wewnetrzne");
            control().exec("DELETE FROM klucze_obce");
            ASSERT_EQ(wyslij(metoda, rejestrWewnetrzny(metoda)).wynik, 0);
            const Stan przed = stan();
            control().clear();
            // Armed only after the first posting has succeeded, so the preparation cannot run into
            // the failure.
            if (c.odmowaUsuwania) control().injectFailure("USUN_REJESTR_WEW_KRAJ", 1, c.odmowaUsuwania);
            auto p = rejestrWewnetrzny(metoda);
            p["pAKTUALIZUJ"] = Value("T");
            p["pID_REJESTRU_ALT"] = Value(c.rejestr);
            Wywolanie o = wyslij(metoda, p);
            EXPECT_EQ(o.wynik, -1);
            EXPECT_EQ(o.blad, c.blad);
            EXPECT_EQ(stan(), przed);
            // Together with the equal counts this proves that the surviving register is the
            // original one and not a replacement under kInny.
            EXPECT_EQ(ile("SELECT count(*) FROM rejestry_wewnetrzne WHERE id_rejestru_alt = ?", {Value(kRejestrWew)}), 1);
            EXPECT_TRUE(control().calls("DODAJ_REJESTR_WEW_KRAJ").empty());
            // Both cases stop at the deletion step, in the middle of the re-posting, so the test
            // also checks that no transaction stays open.
            EXPECT_TRUE(transakcjeDziennika(control()).wszystkieZamkniete);
        }
    }
}

// An unknown profit centre is refused before any write; an empty one
// books with no profit centre.
TEST_F(RejestrWewnetrzny, UnknownProfitCentreIsRefusedAndAnEmptyOneIsNull) {
    for (const char* metoda : kWersjeWewnetrzne) {
        SCOPED_TRACE(metoda);
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        // All three tables are emptied because the refusal below is checked against zero counts,
        // documents included.
        control().exec("DELETE FROM dok_ksieg");
        auto p = rejestrWewnetrzny(metoda);
        p["pMPZ"] = Value("MPZ9");
        control().clear();
        Wywolanie o = wyslij(metoda, p);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, "Nie odnaleziono MPZ o podanym symbolu (MPZ9)");
        EXPECT_EQ(stan(), (Stan{0, 0, 0, 0}));
        // Zero counts alone would also fit a write that was rolled back; a journal without BEGIN
        // shows that no transaction was started.
        for (const auto& e : control().journal()) EXPECT_NE(e.op, "BEGIN") << e.name;
        // The same parameters can be sent again because the refused call booked nothing, so the
        // key is still free. Only the profit centre changes between the two calls.
        p["pMPZ"] = Value("");
        o = wyslij(metoda, p);
        EXPECT_EQ(o.blad, "");
        EXPECT_EQ(o.wynik, 0);
        // An empty symbol ends up as a database Null in both the register and its document, not as
        // an empty value or a zero.
        EXPECT_TRUE(jedna("SELECT id_mpz FROM rejestry_wewnetrzne").isNull());
        EXPECT_TRUE(jedna("SELECT id_mpz FROM dok_ksieg").isNull());
    }
}

// One write of the posting and what its failure answers.
struct Zapis {
    const char* procedura;  // WWK; the positions and the header of WWU have their own
    // Which call of the procedure within one posting fails, counted from 1. The account procedure
    // runs three times: call 1 for the net account, calls 2 and 3 for VAT accounts.
    int nr;
    // Completed with the injected message: net account failure gives "Błąd podczas tworzenia konta
    // netto -> odmowa SPRAWDZ_UTWORZ_KONTO".
    const char* prefiks;
    const char* kod;  // the import-error row of the first version; nullptr: none
};

// Rows follow the posting from the accounts through the document and the header to the key and the
// two positions. The later the failing row, the more earlier writes have to be undone. A new write
// in the posting needs a row here, or its failure goes untested.
const Zapis kZapisy[] = {
    {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta netto -> ", "[3]"},
    {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta vat -> ", "[4]"},
    {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta vat -> ", "[4]"},
    {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> ", nullptr},
    {"DODAJ_REJESTR_WEW_KRAJ", 1, "Błąd podczas dodawania rejestru wewnętrznego -> ", "[5]"},
    {"API_DODAJ_KLUCZE_OBCE", 1, "Błąd podczas dodawania rejestru wewnętrznego -> ", "[5]"},
    {"DODAJ_POZYCJE_REJESTRU_WEW_KRAJ", 1, "Błąd podczas dodawania rejestru wewnętrznego -> ", "[5]"},
    {"DODAJ_POZYCJE_REJESTRU_WEW_KRAJ", 2, "Błąd podczas dodawania rejestru wewnętrznego -> ", "[5]"},
};

// Parameterised by method version; the kinds and the writes are looped over inside the test, so
// one failing version is reported separately from the others.
class InternalFaultWalk : public WewnetrznyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(InternalFaultWalk, EveryFailedWriteLeavesNothingOfTheCallButWhatBladReports) {
    const std::string metoda = GetParam();
    const std::string kontekst = kontekstWewnetrzny(metoda);
    for (const char* rodzaj : {"WWK", "WWU"}) {
        for (const Zapis& z : kZapisy) {
            std::string procedura = z.procedura;
            // For WWU the last four characters are cut and "UE" is appended, keeping the
            // underscore: DODAJ_REJESTR_WEW_KRAJ becomes DODAJ_REJESTR_WEW_UE. Procedures without
            // the "_KRAJ" ending, such as API_DODAJ_KLUCZE_OBCE, are shared by both kinds.
            if (std::string(rodzaj) == "WWU" && procedura.ends_with("_KRAJ"))
                procedura = procedura.substr(0, procedura.size() - 4) + "UE";
            SCOPED_TRACE(procedura + " #" + std::to_string(z.nr));
            // Only the import errors need emptying, as their rows are counted exactly. Registers
            // and documents need no cleaning, because each step must itself end with nothing left.
            control().exec("DELETE FROM log_import_bledy");
            control().clear();
            const std::string komunikat = "odmowa " + procedura;
            control().injectFailure(procedura, z.nr, komunikat);
            const int linie = wierszeLogu(kontekst);
            Wywolanie o = wyslij(metoda, rejestrWewnetrzny(metoda, rodzaj));
            ASSERT_EQ(o.hr, 0) << o.bladCom;
            EXPECT_EQ(o.wynik, -1);
            // The failing call must also be the last of its procedure. Fewer calls mean the write
            // was not reached, more mean the posting went on after the failure; in both cases the
            // table no longer matches the posting.
            ASSERT_EQ(control().calls(procedura).size(), static_cast<size_t>(z.nr)) << "the walk is out of step";
            EXPECT_EQ(o.blad, z.prefiks + komunikat);
            // The document this call created is gone again with the register.
            EXPECT_EQ(stan(), (Stan{0, 0, 0, 0}));
            EXPECT_EQ(wierszeLogu(kontekst), linie + 1);
            // The log holds Windows-1250 text, so the expected line is converted before the
            // search. A log line carries the context in brackets and then the same text as blad.
            EXPECT_NE(log().find(cp(("(" + kontekst + ") - " + o.blad).c_str())), std::string::npos);
            auto bledy = control().query("SELECT blad FROM log_import_bledy");
            // The stored row is blad with the code appended directly, for example a text ending in
            // "odmowa SPRAWDZ_UTWORZ_KONTO[3]". Later versions write no row, and neither does the
            // first one when the document step fails.
            if (metoda == kWew_1 && z.kod) {
                ASSERT_EQ(bledy.rows.size(), 1u);
                EXPECT_EQ(dravolen::text::cp1250ToUtf8(bledy.rows[0][0].asString()), o.blad + z.kod);
            } else {
                EXPECT_TRUE(bledy.rows.empty());
            }
            EXPECT_TRUE(transakcjeDziennika(control()).wszystkieZamkniete);
            EXPECT_FALSE(modul().conn.connected());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Wersje, InternalFaultWalk, ::testing::ValuesIn(kWersjeWewnetrzne),
                         [](const auto& info) { return std::string(info.param); });

// A failed position of a register booked into a document found by its
// data: the register goes, the document and its other register stay.
TEST_F(RejestrWewnetrzny, FoundDocumentStaysWhenAPositionFails) {
    constexpr const char* kDokument = "{7E400000-0000-4000-8000-000000000001}";
    constexpr const char* kInny = "{7E100000-0000-4000-8000-000000000009}";
    for (const char* metoda : kWersjeWewnetrzne) {
        SCOPED_TRACE(metoda);
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg");
        // Prepared before any posting, so both registers are booked into a document that neither
        // call created.
        dokumentZDanymi(kDokument);
        auto inny = rejestrWewnetrzny(metoda);
        inny["pID_REJESTRU_ALT"] = Value(kInny);
        // The other register needs its own key as well as its own identifier: with a shared key
        // the call under test would be refused as already posted and never reach its positions.
        inny["pID_KLUCZ_OBCY"] = Value(kInny);
        ASSERT_EQ(wyslij(metoda, inny).wynik, 0);
        control().clear();
        control().injectFailure("DODAJ_POZYCJE_REJESTRU_WEW_KRAJ", 1, "odmowa");
        Wywolanie o = wyslij(metoda, rejestrWewnetrzny(metoda));
        EXPECT_EQ(o.wynik, -1);
        // The document holds the other register: kept, and nothing added to blad.
        EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru wewnętrznego -> odmowa");
        // The empty-document deletion is called even for a found document. The document survives
        // because it still holds the other register.
        EXPECT_EQ(control().calls("API_USUN_PUSTY_DOKUMENT").size(), 1u);
        // The failed call still answers the identifier of the document it had found.
        EXPECT_EQ(tekstDziennika(o.wyjscia["pID_DOKUMENTU_ALT"]), kDokument);
        // These rows are those of the other register: one register with two positions, its key and
        // the prepared document.
        EXPECT_EQ(stan(), (Stan{1, 2, 1, 1}));
        EXPECT_EQ(ile("SELECT count(*) FROM rejestry_wewnetrzne WHERE id_rejestru_alt = ?", {Value(kInny)}), 1);
    }
}

// A header refused because another caller's register has the identifier:
// that register stays, only what this call made goes.
TEST_F(RejestrWewnetrzny, RefusedHeaderLeavesTheOtherCallersRegister) {
    for (const char* metoda : kWersjeWewnetrzne) {
        SCOPED_TRACE(metoda);
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg");
        ASSERT_EQ(wyslij(metoda, rejestrWewnetrzny(metoda)).wynik, 0);
        const Stan przed = stan();
        auto p = rejestrWewnetrzny(metoda);
        // A new key gets the call past the check for posted keys, so the clash of register
        // identifiers is met only when the header is written.
        p["pID_KLUCZ_OBCY"] = Value("{7E200000-0000-4000-8000-000000000002}");
        p["pMIESIAC"] = Value(4);  // another period: a document of its own
        control().clear();
        Wywolanie o = wyslij(metoda, p);
        EXPECT_EQ(o.wynik, -1);
        // Only the beginning is compared, because the rest is the database's own text for the
        // duplicate.
        EXPECT_EQ(o.blad.rfind("Błąd podczas dodawania rejestru wewnętrznego -> ", 0), 0u) << o.blad;
        EXPECT_EQ(stan(), przed);
        // The register deletion must not be called: it goes by identifier, and here that
        // identifier belongs to the other caller's register.
        EXPECT_TRUE(control().calls("USUN_REJESTR_WEW_KRAJ").empty());
        // The document made for the other period is removed by this call, which brings the counts
        // back to the snapshot.
        ASSERT_EQ(control().calls("API_USUN_PUSTY_DOKUMENT").size(), 1u);
    }
}

// A failed position whose compensating deletion fails too: the first
// version drops that failure, later versions fail the call with it and
// leave the empty-document deletion out.
TEST_F(RejestrWewnetrzny, FailedCompensatingDeletion) {
    for (const char* metoda : kWersjeWewnetrzne) {
        SCOPED_TRACE(metoda);
        const bool pierwsza = std::string(metoda) == kWew_1;
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg");
        control().clear();
        // The second position fails so that the first one is already stored; the leftover checked
        // below is therefore one register with one position.
        control().injectFailure("DODAJ_POZYCJE_REJESTRU_WEW_KRAJ", 2, "odmowa pozycji");
        control().injectFailure("USUN_REJESTR_WEW_KRAJ", 1, "odmowa usuwania");
        const int linie = wierszeLogu(kontekstWewnetrzny(metoda));
        Wywolanie o = wyslij(metoda, rejestrWewnetrzny(metoda));
        // The first version answers with the original position error. Later versions replace it
        // with the deletion error and report it through hr and bladCom, so the caller does not see
        // the position error there.
        if (pierwsza) {
            EXPECT_EQ(o.hr, 0);
            EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru wewnętrznego -> odmowa pozycji");
        } else {
            EXPECT_NE(o.hr, 0);
            EXPECT_EQ(o.bladCom, "odmowa usuwania");
        }
        EXPECT_EQ(control().calls("API_USUN_PUSTY_DOKUMENT").size(), pierwsza ? 1u : 0u);
        EXPECT_EQ(stan().rejestry, 1);  // as the failed deletion left it
        EXPECT_EQ(stan().pozycje, 1);
        // One log line is written in both variants, whichever way the failure is reported.
        EXPECT_EQ(wierszeLogu(kontekstWewnetrzny(metoda)), linie + 1);
        EXPECT_FALSE(modul().conn.connected());
    }
}

// A compensation whose deletion answers no document hands no Null
// identifier to the empty-document deletion.
TEST_F(RejestrWewnetrzny, NullDocumentOfTheDeletionIsNotDeleted) {
    for (const char* metoda : {kWew_11_4_0, kWew_13_4_0}) {
        SCOPED_TRACE(metoda);
        control().exec("DELETE FROM rejestry_wewnetrzne");
        control().exec("DELETE FROM klucze_obce");
        control().clear();
        control().injectFailure("DODAJ_POZYCJE_REJESTRU_WEW_KRAJ", 1, "odmowa");
        dravolen::accountingdb::ForcedAnswer brak;
        // All three outputs are given as Null, imitating a deletion that found nothing to report
        // on.
        brak.outputs = {{"@P_NUMER_REJESTRU", Value()}, {"@P_ID_DOKUMENTU_ALT", Value()}, {"@P_ID_MPZ", Value()}};
        control().forceAnswer("USUN_REJESTR_WEW_KRAJ", 1, brak);
        Wywolanie o = wyslij(metoda, rejestrWewnetrzny(metoda));
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru wewnętrznego -> odmowa");
        EXPECT_TRUE(control().calls("API_USUN_PUSTY_DOKUMENT").empty());
        // The Null also reaches the caller: the answer names no document after the compensation.
        EXPECT_TRUE(o.wyjscia["pID_DOKUMENTU_ALT"].isNull());
    }
}

// A purchase register that a domestic register names must be posted.
TEST_F(RejestrWewnetrzny, UnknownPurchaseRegisterIsRefusedByTheHeader) {
    auto p = rejestrWewnetrzny(kWew_13_4_0);
    // A well-formed identifier with no purchase register behind it, so the lookup refuses it and
    // not a format check.
    p["pID_REJESTRU_ZAKUPU"] = Value("{7E300000-0000-4000-8000-0000000000FF}");
    Wywolanie o = wyslij(kWew_13_4_0, p);
    EXPECT_EQ(o.wynik, -1);
    // The prefix is that of a failed header write, so the refusal is raised there and the posting
    // must undo what it did before. The zero counts cover the document too.
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru wewnętrznego -> Nie odnaleziono rejestru zakupu "
                      "{7E300000-0000-4000-8000-0000000000FF}");
    EXPECT_EQ(stan(), (Stan{0, 0, 0, 0}));
}

TEST_F(RejestrWewnetrzny, ParameterDumpOf13_4_0UnderTestowanie) {
    // The lower-case "t" is enough to switch the dump on, so this setting ignores case, unlike
    // pAKTUALIZUJ.
    writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=t\r\nCZY_DEBUGOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=N\r\n");
    object->Release();
    // The old object is released and a new one created after the file is written, so that the call
    // runs on an object that started under these settings.
    object = new dravolen::service::KsiegowanieObiekt();
    auto p = rejestrWewnetrzny(kWew_13_4_0);
    p["pID_KLUCZ_OBCY"] = Value();
    p["pAKTUALIZUJ"] = Value("N");
    wyslij(kWew_13_4_0, p);  // a Null key is not booked; the dump comes first
    // Converted to UTF-8 so that the log can be compared with the literals of this source.
    const std::string l = dravolen::text::cp1250ToUtf8(log());
    // The spacing is part of the expectation: some names are followed by a space after the colon
    // and some are not. A Null prints as [NULL], an empty value as nothing, the amount with a
    // decimal comma and dates with their time. The text stops at the XML declaration, so the
    // content of the packet is not fixed here.
    const std::string oczekiwany =
        "PARAMETRY:\r\n    pLogin: test\r\n    pRODZAJ:WWK\r\n    pID_REJESTRU_ALT:" + std::string(kRejestrWew) +
        "\r\n    pID_KLUCZ_OBCY: [NULL]\r\n    pSYMBOL_DOKUMENTU:FWK\r\n    pMIESIAC: 3\r\n    pROK: 2026\r\n"
        "    pDATA_WYSTAWIENIA_DOK: 2026-03-10 00:00:00\r\n    pSYMBOL_REJESTRU: WWK\r\n    pMPZ: MPZ1\r\n"
        "    pID_FIRMY: 1\r\n    pTRANSAKCJA: WW/1/2026\r\n    pWYROZNIK: W\r\n    pID_KONTRAHENTA: K0001\r\n"
        "    pKOMENTARZ: Rejestr WW/1/2026\r\n    pDATA_WYSTAWIENIA: 2026-03-08 00:00:00\r\n"
        "    pDATA_SPRZEDAZY: 2026-03-07 00:00:00\r\n    pKWOTA: 177,00\r\n    pWERYFIKACJA: N\r\n"
        "    pAKTUALIZUJ: N\r\n    pID_REJESTRU_ZAKUPU:\r\n    pPozycje: <?xml";
    // Searched for and not compared as a whole, since the same call may write further lines after
    // the dump.
    EXPECT_NE(l.find("(HurtRejestrWewnetrznyDodaj_13_4_0) - " + oczekiwany), std::string::npos) << l;
    // The earlier versions write no dump.
    ASSERT_EQ(wyslij(kWew_11_4_0, rejestrWewnetrzny(kWew_11_4_0)).wynik, 0);
    EXPECT_EQ(wierszeLogu("HurtRejestrWewnetrznyDodaj_11_5_0"), 0);
}

}  // namespace
