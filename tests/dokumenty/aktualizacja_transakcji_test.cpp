// Transaction updates: the database lists the postings a packet names, the
// service updates each, a failed row keeps its error, and the list goes
// back to the caller.
#include "platform/datasets/client_dataset.h"
#include "tests/dokumenty/dokumenty_fixture.h"

namespace dravolen::testing {
namespace {

// Sends packets of new posting values through HurtAktualizujTransakcje and checks the outcome in
// the recorded procedure calls, in the packet that comes back in Dane, and in the ksiegowania
// rows. aktualizacje builds the packet, aktualizuj sends it, wiersze turns the answer into pairs
// of id and error, and pole reads one column back from the database. SetUp seeds three postings
// and clears the record last, so the calls counted later come from the update itself. A failure or
// a closed month has to be arranged before aktualizuj runs.
constexpr const char* kK1 = "{8A012C06-0000-4000-8000-000000000011}";
constexpr const char* kK2 = "{8A012C06-0000-4000-8000-000000000012}";
constexpr const char* kK3 = "{8A012C06-0000-4000-8000-000000000013}";
// SetUp never inserts this id, so a packet naming it shows what happens to a posting the database
// does not know.
constexpr const char* kObcy = "{8A012C06-0000-4000-8000-000000000019}";

// The update packet: a row per posting with its new values.
std::string aktualizacje(const std::vector<std::string>& ids) {
    // There is no BLAD field here, yet wiersze reads one: the error column belongs to the list
    // that goes back, not to the packet sent.
    std::string f = "<FIELD attrname=\"ID_KSIEGOWANIA_ALT\" fieldtype=\"string\" WIDTH=\"38\"/>"
                    "<FIELD attrname=\"TRANSAKCJA\" fieldtype=\"string\" WIDTH=\"20\"/>"
                    "<FIELD attrname=\"KONTO\" fieldtype=\"string\" WIDTH=\"25\"/>"
                    "<FIELD attrname=\"DATA\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"MPK\" fieldtype=\"string\" WIDTH=\"10\"/>";
    std::string r;
    // Counts positions in the packet, not postings updated. For {kK1, kObcy, kK2} the last row
    // carries NOWA/3 and 202-3 although it is the second one updated.
    int n = 0;
    for (const auto& id : ids) {
        ++n;
        // Ids are pasted in unescaped, so they must not hold characters that XML reserves in
        // attributes.
        r += "<ROW ID_KSIEGOWANIA_ALT=\"" + id + "\" TRANSAKCJA=\"NOWA/" + std::to_string(n) + "\" KONTO=\"202-" +
             std::to_string(n) + "\" DATA=\"20260320T00:00:00000\" MPK=\"MPK1\"/>";
    }
    // With no ids the fields are still declared and ROWDATA is empty, which makes a readable
    // packet of zero rows.
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + f +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + r + "</ROWDATA></DATAPACKET>";
}

class AktualizacjaTransakcji : public DokumentyTest {
protected:
    void SetUp() override {
        DokumentyTest::SetUp();
        // Three booked postings of one document of March 2026.
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, typ, symbol, rok, miesiac, numer)"
            " VALUES ('{8A012C06-0000-4000-8000-0000000000D0}', 1, 'DP', 'WZ', 2026, 3, 1)");
        // The document is found by typ alone, so a second 'DP' document would give two postings
        // per id.
        for (const char* id : {kK1, kK2, kK3})
            control().exec("INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, konto, transakcja)"
                           " SELECT ?, id_dokumentu, '201-1', 'STARA' FROM dok_ksieg WHERE typ = 'DP'",
                           {Value(id)});
        // Must stay last: the tests index and count recorded calls from zero.
        control().clear();
    }
    Wywolanie aktualizuj(const std::string& dane) {
        return wywolaj("HurtAktualizujTransakcje",
                       {{"plogin", Value("test")}, {"pWersjaProtokolu", Value(24)}, {"Dane", Value(text::utf8ToUtf16(dane))}});
    }
    // The wide text is narrowed to Windows-1250 before loading, and BLAD is converted to UTF-8
    // afterwards so that Polish letters compare equal to the literals in the tests. An empty
    // second element means the row was updated.
    static std::vector<std::pair<std::string, std::string>> wiersze(const Wywolanie& w) {
        datasets::TClientDataSet cds;
        cds.LoadFromXml(text::utf16ToCp1250(w.wyjscia.at("Dane").asWString()));
        std::vector<std::pair<std::string, std::string>> out;
        for (cds.First(); !cds.Eof(); cds.Next())
            out.emplace_back(cds.FieldByName("ID_KSIEGOWANIA_ALT").asString(),
                             text::cp1250ToUtf8(cds.FieldByName("BLAD").asString()));
        return out;
    }
    // A column name cannot be bound as a parameter, so kolumna is joined into the SQL and should
    // be a literal; the id is bound. at(0) throws when the posting does not exist.
    std::string pole(const char* id, const char* kolumna) {
        return control().query(std::string("SELECT ") + kolumna + " FROM ksiegowania WHERE id_ksiegowania_alt = ?",
                               {Value(id)}).rows.at(0).at(0).asString();
    }
};

TEST_F(AktualizacjaTransakcji, EachListedPostingIsUpdatedAndTheListGoesBack) {
    const std::string dane = aktualizacje({kK1, kObcy, kK2});
    Wywolanie w = aktualizuj(dane);
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    // The packet as XML, declared in Windows-1250; the posting that is not booked is not listed.
    auto lista = control().calls("API_AKTUALIZUJ_TRANSAKCJE_XML");
    ASSERT_EQ(lista.size(), 1u);
    const std::string xml = lista[0].param("@P_XML").asString();
    // rfind from position 0 is a starts-with test. The packet sent names no encoding, so the
    // declaration is rewritten on the way to the database.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\" ", 0), 0u) << xml;
    EXPECT_NE(xml.find("NOWA/2"), std::string::npos);
    auto zmiany = control().calls("API_AKTUALIZUJ_TRANSAKCJE");
    ASSERT_EQ(zmiany.size(), 2u);
    EXPECT_EQ(zmiany[0].param("@P_ID_KSIEGOWANIA_ALT").asString(), kK1);
    EXPECT_EQ(zmiany[0].param("@P_TRANSAKCJA").asString(), "NOWA/1");
    EXPECT_EQ(zmiany[0].param("@P_KONTO").asString(), "202-1");
    EXPECT_EQ(zmiany[0].param("@P_DATA").asDate().days, dzien(2026, 3, 20).days);
    EXPECT_EQ(zmiany[0].param("@P_MPK").asString(), "MPK1");
    EXPECT_EQ(zmiany[1].param("@P_ID_KSIEGOWANIA_ALT").asString(), kK2);
    // NOWA/3, not NOWA/2: the skipped kObcy keeps its number, so new values follow their id and
    // not the order of updates.
    EXPECT_EQ(zmiany[1].param("@P_TRANSAKCJA").asString(), "NOWA/3");
    for (const auto& op : transakcje()) EXPECT_NE(op, "BEGIN");
    EXPECT_EQ(wiersze(w), (std::vector<std::pair<std::string, std::string>>{{kK1, ""}, {kK2, ""}}));
    // Booked: the new values are in the postings; the third stays as it was.
    EXPECT_EQ(pole(kK1, "transakcja"), "NOWA/1");
    EXPECT_EQ(pole(kK1, "konto"), "202-1");
    EXPECT_EQ(pole(kK2, "mpk"), "MPK1");
    EXPECT_EQ(pole(kK3, "transakcja"), "STARA");
}

TEST_F(AktualizacjaTransakcji, AFailedRowKeepsItsErrorAndTheOthersGoOn) {
    // Rows are updated in packet order, so the second call is the one for kK2.
    control().injectFailure("API_AKTUALIZUJ_TRANSAKCJE", 2, "odmowa");
    Wywolanie w = aktualizuj(aktualizacje({kK1, kK2, kK3}));
    // One refused row does not fail the call: the result stays 0 with no message, and the caller
    // learns of it from BLAD.
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    const std::string tekst = "Wystąpił błąd podczas aktualizacji transakcji -> odmowa";
    EXPECT_EQ(wiersze(w), (std::vector<std::pair<std::string, std::string>>{{kK1, ""}, {kK2, tekst}, {kK3, ""}}));
    EXPECT_TRUE(wycofanoTransakcje());
    EXPECT_NE(text::cp1250ToUtf8(log()).find(tekst), std::string::npos);
    EXPECT_EQ(pole(kK2, "transakcja"), "STARA");
    EXPECT_EQ(pole(kK3, "transakcja"), "NOWA/3");
}

TEST_F(AktualizacjaTransakcji, APostingOfAClosedMonthIsRefusedByTheDatabase) {
    // The seeded document belongs to month 3 of 2026 in company 1, so this closes the month of
    // kK1.
    control().exec("UPDATE rok_miesiace SET zamkniety = 1 WHERE miesiac = 3 AND id_rok IN"
                   " (SELECT id_rok FROM rok WHERE id_firmy = 1 AND rok = 2026)");
    Wywolanie w = aktualizuj(aktualizacje({kK1}));
    EXPECT_EQ(w.wynik, 0);
    ASSERT_EQ(wiersze(w).size(), 1u);
    EXPECT_NE(wiersze(w)[0].second.find("jest zamknięty"), std::string::npos) << wiersze(w)[0].second;
    EXPECT_EQ(pole(kK1, "transakcja"), "STARA");
}

TEST_F(AktualizacjaTransakcji, AnEmptyPacketOrNoListedPosting) {
    const std::string pusty = aktualizacje({});
    Wywolanie w = aktualizuj(pusty);
    // A packet without rows answers -1 and returns unchanged, whereas rows that match no booked
    // posting answer 0 with an empty list.
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Strumień jest pusty");
    EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("Dane").asWString()), pusty);
    Wywolanie nic = aktualizuj(aktualizacje({kObcy}));
    EXPECT_EQ(nic.wynik, 0);
    EXPECT_TRUE(wiersze(nic).empty());
}

TEST_F(AktualizacjaTransakcji, AnUnreadablePacketFailsTheCall) {
    Wywolanie w = aktualizuj("<nie pakiet");
    // Unreadable XML shows in hr and leaves the message empty, unlike the refusals above, and it
    // stops the call before the listing procedure runs.
    EXPECT_NE(w.hr, 0);
    EXPECT_EQ(w.blad, "");
    EXPECT_TRUE(control().calls("API_AKTUALIZUJ_TRANSAKCJE_XML").empty());
}

}  // namespace
}  // namespace dravolen::testing
