// The document methods posted by one procedure: the warehouse documents of
// 13_5_0 and 16_6_0, the sibling system's warehouse document, the card
// payments and the payment split. Each hands its values, unchanged, to its
// one procedure, answers by its rule, and the procedure books what a later
// read finds.
#include "platform/datasets/client_dataset.h"
#include "tests/dokumenty/dokumenty_fixture.h"

namespace dravolen::testing {
namespace {

// kKlucz is the key the warehouse documents are booked and counted under; kDokument is the
// document of the card payments.
constexpr const char* kKlucz = "{6E8F1A04-0000-4000-8000-0000000000E1}";
constexpr const char* kDokument = "{6E8F1A04-0000-4000-8000-0000000000E2}";

// A warehouse packet of two documents (LP 1 and 2), balanced each.
std::string danePakietu(const char* mpk = "MPK1") {
    // The fixture's pakiet declares text and money fields only, and this packet also needs a whole
    // number and two dates, so it is put together by hand.
    std::string f = "<FIELD attrname=\"LP_DOKUMENTU\" fieldtype=\"i4\"/>"
                    "<FIELD attrname=\"DATA_WYSTAWIENIA_DOK\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"DATA_PLATNOSCI\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"KWOTA_WN\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                    "<FIELD attrname=\"KWOTA_MA\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>";
    for (const char* n : {"SYMBOL_DOKUMENTU", "MAGAZYN", "OPIS", "CZY_KSIEGOWAC_INDYWIDUALNIE", "KONTO", "MPK",
                          "KOMENTARZ", "TRANSAKCJA"})
        f += std::string("<FIELD attrname=\"") + n + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
    // The document number is also worked into the texts: lp 2 gives the warehouse MG2 and the
    // transaction WZ/2. The tests find the booked documents by these warehouse names.
    auto row = [&](int lp, const char* konto, const char* wn, const char* ma, const char* rowMpk) {
        return "<ROW LP_DOKUMENTU=\"" + std::to_string(lp) +
               "\" DATA_WYSTAWIENIA_DOK=\"20260312T00:00:00000\" DATA_PLATNOSCI=\"20260412T00:00:00000\" KWOTA_WN=\"" +
               wn + "\" KWOTA_MA=\"" + ma + "\" SYMBOL_DOKUMENTU=\"WZ\" MAGAZYN=\"MG" + std::to_string(lp) +
               "\" OPIS=\"\" CZY_KSIEGOWAC_INDYWIDUALNIE=\"N\" KONTO=\"" + konto + "\" MPK=\"" + rowMpk +
               "\" KOMENTARZ=\"linia\" TRANSAKCJA=\"WZ/" + std::to_string(lp) + "\"/>";
    };
    // Document 1 sets 100.00 on 201-1 against 700, document 2 sets 40.00 on 202-1 against 700. The
    // cost centre given goes to the two 700 rows alone; the other rows leave it empty. That makes
    // four postings, the number the tests count.
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + f +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + row(1, "201-1", "100.00", "0", "") +
           row(1, "700", "0", "100.00", mpk) + row(2, "202-1", "40.00", "0", "") + row(2, "700", "0", "40.00", mpk) +
           "</ROWDATA></DATAPACKET>";
}

// Holds one builder of valid arguments for each kind of method. The names differ between methods
// (Dane and pDane, pID_FIRMY and pIdFirmy, pAKTUALIZUJ and pAKTUALIZACJA) and must stay so,
// because the calls pass their arguments by name.
class JednaProceduraDokumentow : public DokumentyTest {
protected:
    std::map<std::string, Value> magazynowy(const std::string& wersja, const std::string& dane, const char* flaga = "N") {
        std::map<std::string, Value> a = {{"plogin", Value("test")},
                                          {"pWersjaProtokolu", Value(24)},
                                          {"Dane", Value(text::utf8ToUtf16(dane))},
                                          {"pID_FIRMY", Value(1)},
                                          {"pMPZ", Value("MPZ1")},
                                          {"pID_KLUCZ_OBCY", Value(kKlucz)},
                                          {"pAKTUALIZUJ", Value(flaga)},
                                          {"pSPRZEDAWCA", Value("Jan Sprzedawca")},
                                          {"pDokumentyPrzyjecia", Value("PZ/1;PZ/2")}};
        // Three arguments belong to the newer method alone. The message starts as "poprzedni" so
        // that a test can tell one left untouched from one overwritten or emptied.
        if (wersja == "16_6_0") {
            a["pTypDokumentuPowiazanego"] = Value("FV");
            a["pDataDokumentuPowiazanego"] = Value(dzien(2026, 3, 10));
            a["pKomunikatZKsiegowan"] = Value("poprzedni");
        }
        return a;
    }
    Wywolanie dm(const std::string& wersja, const std::map<std::string, Value>& a) {
        return wywolaj("HurtDokumentMagazynowyDodaj_" + wersja, a);
    }
    std::int64_t ksiegowaniaKlucza() {
        // The join keeps to DP documents, so postings under the key in a document of another type
        // would not be counted.
        return ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                   " WHERE d.typ = 'DP' AND k.id_klucz_obcy = ?",
                   {Value(kKlucz)});
    }
    std::map<std::string, Value> vamtel(const std::string& dane, const char* flaga = "N") {
        // There is no key among these arguments; the date, symbol and warehouse are given once for
        // the whole packet.
        return {{"plogin", Value("test")},      {"pDane", Value(text::utf8ToUtf16(dane))},
                {"pIdFirmy", Value(1)},         {"pMPZ", Value("MPZ1")},
                {"pDataWystawienia", Value(dzien(2026, 3, 12))}, {"pSymbolDokumentu", Value("WZ")},
                {"pMagazyn", Value("VT1")},     {"pAKTUALIZUJ", Value(flaga)}};
    }
    std::map<std::string, Value> karty(const char* flaga = "N") {
        // The packet is passed as a plain string here, not as UTF-16 like in the other builders.
        return {{"plogin", Value("test")},          {"pWersjaProtokolu", Value(24)},
                {"pDane", Value("<karty/>")},       {"pID_DOKUMENTU_ALT", Value(kDokument)},
                {"pID_FIRMY", Value(1)},            {"pMPZ", Value("MPZ1")},
                {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 12))}, {"pSYMBOL_DOKUMENTU", Value("WZ")},
                {"pROK", Value(2026)},              {"pMIESIAC", Value(3)},
                {"pAKTUALIZACJA", Value(flaga)},    {"pObciazeniaZbiorcze", Value("zbiorcze")}};
    }
    std::map<std::string, Value> podzial() {
        // The letter ł lies outside ASCII, so a lossy conversion on the way to the procedure would
        // show.
        return {{"plogin", Value("test")}, {"pIdFirmy", Value(1)}, {"pMPZ", Value("MPZ1")},
                {"pDane", Value(text::utf8ToUtf16("<podział/>"))}};
    }
    std::string dump(const std::string& kontekst) {
        // Cuts out the first dump of a context, from its PARAMETRY heading to the next blank line,
        // or to the end of the log if there is none. No dump gives an empty string. After several
        // calls of one method it is still the oldest dump that is returned.
        const std::string l = log();
        const size_t at = l.find("(" + kontekst + ") - PARAMETRY:");
        return at == std::string::npos ? std::string() : l.substr(at, l.find("\r\n\r\n", at) - at);
    }
};

TEST_F(JednaProceduraDokumentow, TheWarehouseVersionsSendEveryValueUnchangedAndTheProcedureBooksThePacket) {
    for (const std::string wersja : {"13_5_0", "16_6_0"}) {
        SCOPED_TRACE(wersja);
        // Both rounds book the same key; without emptying the postings the second would be
        // answered as a repeat.
        control().exec("DELETE FROM ksiegowania");
        control().clear();
        const std::string dane = danePakietu();
        Wywolanie w = dm(wersja, magazynowy(wersja, dane));
        ASSERT_EQ(w.hr, 0) << w.bladCom;
        EXPECT_EQ(w.wynik, 0);
        EXPECT_EQ(w.blad, "");
        auto calls = control().calls("DODAJ_DOKUMENT_MAGAZYNOWY_HURT");
        ASSERT_EQ(calls.size(), 1u);
        const auto& c = calls[0];
        // The packet is compared character for character, so parsing it and writing it anew on the
        // way would fail here.
        EXPECT_EQ(text::utf16ToUtf8(c.param("@P_DANE").asWString()), dane);
        const std::vector<std::pair<const char*, Value>> oczekiwane = {
            {"@P_ID_FIRMY", Value(1)},           {"@P_MPZ", Value("MPZ1")},
            {"@P_ID_KLUCZ_OBCY", Value(kKlucz)}, {"@P_AKTUALIZUJ", Value("N")},
            {"@P_SPRZEDAWCA", Value("Jan Sprzedawca")}, {"@P_DOKUMENTY_PRZYJECIA", Value("PZ/1;PZ/2")}};
        for (const auto& [nazwa, wartosc] : oczekiwane) EXPECT_EQ(c.param(nazwa).debugText(), wartosc.debugText()) << nazwa;
        if (wersja == "16_6_0") {
            EXPECT_EQ(c.param("@P_TYP_DOKUMENTU_POWIAZANEGO").asString(), "FV");
            EXPECT_EQ(c.param("@P_DATA_DOKUMENTU_POWIAZANEGO").asDate().days, dzien(2026, 3, 10).days);
            // The message is an output: the caller's "poprzedni" is not passed on, and the
            // procedure's own text comes back in its place.
            EXPECT_TRUE(c.param("@P_KOMUNIKAT_Z_KSIEGOWAN").isNull());
            EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("pKomunikatZKsiegowan").asWString()),
                      "Zaksięgowano dokumentów: 2, księgowań: 4");
        } else {
            // The older method does not send the parameter at all, which is different from sending
            // it as null.
            EXPECT_FALSE(c.hasParam("@P_TYP_DOKUMENTU_POWIAZANEGO"));
        }
        // The method is expected to issue no BEGIN of its own around the procedure.
        for (const auto& op : transakcje()) EXPECT_NE(op, "BEGIN");
        // Two DP documents of the warehouses, four postings under the key, the seller kept.
        EXPECT_EQ(ksiegowaniaKlucza(), 4);
        // nr_obcy takes the warehouse of the packet, and the two distinct documents show that the
        // rows were grouped by LP_DOKUMENTU and not booked into one.
        EXPECT_EQ(ile("SELECT count(DISTINCT d.id_dokumentu) FROM ksiegowania k JOIN dok_ksieg d"
                      " ON d.id_dokumentu = k.id_dokumentu WHERE k.id_klucz_obcy = ? AND d.nr_obcy IN ('MG1', 'MG2')",
                      {Value(kKlucz)}),
                  2);
        // Amounts are stored in ten-thousandths: 100.00 is 1000000 and 40.00 is 400000.
        EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ? AND konto = '700' AND mpk = 'MPK1'"
                      " AND kwota_ma IN (1000000, 400000)",
                      {Value(kKlucz)}),
                  2);
        // The sellers are not emptied between the rounds, so a count of 1 in the second one also
        // means that no second row was added for the key.
        EXPECT_EQ(ile("SELECT count(*) FROM sprzedawcy_dm WHERE id_klucz_obcy = ? AND sprzedawca = 'Jan Sprzedawca'",
                      {Value(kKlucz)}),
                  1);
    }
}

// The key is shared by both methods: what 13_5_0 booked, 16_6_0 replaces.
TEST_F(JednaProceduraDokumentow, AKeyPostedAgainAnswersTheProceduresCodesAndIsReplacedOnlyWithT) {
    ASSERT_EQ(dm("13_5_0", magazynowy("13_5_0", danePakietu())).wynik, 0);
    const std::int64_t dokumenty = control().count("dok_ksieg");
    Wywolanie juz = dm("13_5_0", magazynowy("13_5_0", danePakietu()));
    EXPECT_EQ(juz.wynik, 90001);
    // The code alone reports the repeat; unlike the settlement invoice, this method gives no text
    // with it.
    EXPECT_EQ(juz.blad, "");
    EXPECT_EQ(ksiegowaniaKlucza(), 4);
    EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
    Wywolanie ponownie = dm("16_6_0", magazynowy("16_6_0", danePakietu(), "T"));
    EXPECT_EQ(ponownie.wynik, 90002);
    // Still four postings: had the new ones been added to the old, there would be eight.
    EXPECT_EQ(ksiegowaniaKlucza(), 4);
}

TEST_F(JednaProceduraDokumentow, WhatTheProcedureRefusesAnswersMinusOneWithItsMessageAndNothingBooked) {
    // tekst is a part of the message, looked for behind the beginning that all the cases have in
    // common.
    struct Przypadek {
        const char* nazwa;
        std::string dane;
        const char* mpz;
        const char* tekst;
    };
    // The last packet is well formed but lacks a field the procedure reads, so it fails later than
    // the text that is no packet at all.
    const Przypadek przypadki[] = {
        {"unknown cost centre", danePakietu("NIEMA"), "MPZ1", "Nie odnaleziono MPK o podanym symbolu (NIEMA)"},
        {"unknown profit centre", danePakietu(), "NIEMA", "Nie odnaleziono MPZ o podanym symbolu (NIEMA)"},
        {"not a data packet", "to nie jest pakiet", "MPZ1", "Błędny pakiet dokumentu magazynowego: "},
        {"a packet without the issue date", pakiet({"LP_DOKUMENTU"}, {}, {{{"LP_DOKUMENTU", "1"}}}), "MPZ1",
         "Field 'DATA_WYSTAWIENIA_DOK' not found"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        control().clear();
        auto a = magazynowy("16_6_0", p.dane);
        // Set in all cases; for those that are not about the profit centre it is the valid MPZ1
        // again.
        a["pMPZ"] = Value(p.mpz);
        Wywolanie w = dm("16_6_0", a);
        ASSERT_EQ(w.hr, 0) << w.bladCom;
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad.rfind("Błąd podczas księgowania dokumentu magazynowego -> ", 0), 0u) << w.blad;
        EXPECT_NE(w.blad.find(p.tekst), std::string::npos) << w.blad;
        // The caller's message is left as it was; the open transaction is rolled back.
        EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("pKomunikatZKsiegowan").asWString()), "poprzedni");
        EXPECT_TRUE(wycofanoTransakcje());
        // The row with the unknown cost centre comes after one that could be booked, so empty
        // tables show that nothing booked before the refusal survives.
        EXPECT_EQ(control().count("ksiegowania"), 0);
        EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE typ = 'DP'"), 0);
    }
}

TEST_F(JednaProceduraDokumentow, TheAnswerIsTheReturnValueAndANullMessageComesBackEmpty) {
    // The answer is forced to a number that must come through unchanged, which shows that the
    // method does not map or filter the return value.
    control().forceAnswer("DODAJ_DOKUMENT_MAGAZYNOWY_HURT", 1, {.returnValue = 4711, .outputs = {}, .rows = {}});
    EXPECT_EQ(dm("13_5_0", magazynowy("13_5_0", danePakietu())).wynik, 4711);
    control().clear();
    // The forced output is null. The caller must then get an empty text, and not keep the
    // "poprzedni" that was passed in.
    control().forceAnswer("DODAJ_DOKUMENT_MAGAZYNOWY_HURT", 1,
                          {.returnValue = 7, .outputs = {{"@P_KOMUNIKAT_Z_KSIEGOWAN", Value()}}, .rows = {}});
    Wywolanie w = dm("16_6_0", magazynowy("16_6_0", danePakietu()));
    EXPECT_EQ(w.wynik, 7);
    EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("pKomunikatZKsiegowan").asWString()), "");
}

TEST_F(JednaProceduraDokumentow, TheUpdateFlagIsCheckedBeforeTheLogin) {
    // A small n, another letter and an empty text: the check is exact, and case matters.
    for (const char* flaga : {"n", "X", ""}) {
        SCOPED_TRACE(flaga);
        control().clear();
        Wywolanie w = dm("13_5_0", magazynowy("13_5_0", danePakietu(), flaga));
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, "Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\"");
        // An empty journal means that the database was not touched, not even to look up the user.
        EXPECT_TRUE(control().journal().empty());
        Wywolanie v = wywolaj("VamtelDokumentMagazynowyDodaj", vamtel(danePakietu(), flaga));
        EXPECT_EQ(v.wynik, -1);
        // Both methods give the same wording, so the text can be compared between them.
        EXPECT_EQ(v.blad, w.blad);
        EXPECT_TRUE(control().journal().empty());
    }
}

TEST_F(JednaProceduraDokumentow, TheDumpIsWrittenAlwaysAndALinkedDateOfNullIsEmpty) {
    // <x/> is no valid packet, and the result of the call is left unchecked: what matters is that
    // the dump is written whether or not the booking succeeds.
    auto a = magazynowy("16_6_0", "<x/>");
    a["pDataDokumentuPowiazanego"] = Value();
    dm("16_6_0", a);
    const std::string zrzut = dump("HurtDokumentMagazynowyDodaj_16_6_0");
    // The layout is matched to the character: the packet follows its colon without a space, the
    // other values with one.
    EXPECT_NE(zrzut.find("    pDane:<x/>\r\n"), std::string::npos) << zrzut;
    EXPECT_NE(zrzut.find("    pTypDokumentuPowiazanego: FV\r\n    pDataDokumentuPowiazanego: "), std::string::npos) << zrzut;
    // A null date is written as nothing after its name, not as a [NULL] mark, though the procedure
    // still receives a real null.
    EXPECT_EQ(zrzut.find("[NULL]"), std::string::npos) << zrzut;
    EXPECT_TRUE(control().calls("DODAJ_DOKUMENT_MAGAZYNOWY_HURT").at(0).param("@P_DATA_DOKUMENTU_POWIAZANEGO").isNull());
    // This dump stands under the name of the older method, so the search cannot hit the one
    // written above.
    dm("13_5_0", magazynowy("13_5_0", "<x/>"));
    EXPECT_NE(dump("HurtDokumentMagazynowyDodaj_13_5_0").find("    pDokumentyPrzyjecia: PZ/1;PZ/2"), std::string::npos);
}

TEST_F(JednaProceduraDokumentow, TheSiblingsDocumentIsBookedBetweenStartAndKoniec) {
    const std::string dane = danePakietu();
    Wywolanie w = wywolaj("VamtelDokumentMagazynowyDodaj", vamtel(dane));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0) << w.blad;
    auto calls = control().calls("DODAJ_DOKUMENT_MAGAZYNOWY_VAMTEL");
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<std::pair<const char*, Value>> oczekiwane = {
        {"@P_ID_FIRMY", Value(1)}, {"@P_MPZ", Value("MPZ1")}, {"@P_SYMBOL_DOKUMENTU", Value("WZ")},
        {"@P_MAGAZYN", Value("VT1")}, {"@P_AKTUALIZUJ", Value("N")}};
    for (const auto& [nazwa, wartosc] : oczekiwane)
        EXPECT_EQ(calls[0].param(nazwa).debugText(), wartosc.debugText()) << nazwa;
    // Dates are compared by their day number and not by their debug text.
    EXPECT_EQ(calls[0].param("@P_DATA_WYSTAWIENIA").asDate().days, dzien(2026, 3, 12).days);
    // The packet went in as UTF-16 and is read here as a plain string. It holds ASCII only, so the
    // two compare directly.
    EXPECT_EQ(calls[0].param("@P_DANE").asString(), dane);
    // One document of the warehouse with all four lines.
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.typ = 'DP' AND d.nr_obcy = 'VT1'"),
              4);
    const std::string l = log();
    const size_t start = l.find("(VamtelDokumentMagazynowyDodaj) - Start");
    ASSERT_NE(start, std::string::npos) << l;
    // The search begins at the Start line, so finding Koniec also proves the order of the two.
    EXPECT_NE(l.find("(VamtelDokumentMagazynowyDodaj) - Koniec", start), std::string::npos) << l;
    // No key was given, yet the same document sent again is recognised. With T it is replaced, and
    // the count of four below would be eight if the lines had been added.
    EXPECT_EQ(wywolaj("VamtelDokumentMagazynowyDodaj", vamtel(dane)).wynik, 90001);
    EXPECT_EQ(wywolaj("VamtelDokumentMagazynowyDodaj", vamtel(dane, "T")).wynik, 90002);
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.nr_obcy = 'VT1'"),
              4);
}

TEST_F(JednaProceduraDokumentow, AFailingSiblingsDocumentLogsStartAndTheFailureButNoKoniec) {
    // The procedure itself is made to fail, so the call has already passed the flag check and
    // written its Start line.
    control().injectFailure("DODAJ_DOKUMENT_MAGAZYNOWY_VAMTEL", 1, "dokument odrzucony");
    Wywolanie w = wywolaj("VamtelDokumentMagazynowyDodaj", vamtel(danePakietu()));
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Błąd podczas księgowania dokumentu magazynowego VamTel-a -> dokument odrzucony");
    EXPECT_TRUE(wycofanoTransakcje());
    const std::string l = log();
    EXPECT_NE(l.find("(VamtelDokumentMagazynowyDodaj) - Start"), std::string::npos);
    EXPECT_NE(l.find("VamTel-a -> dokument odrzucony"), std::string::npos);
    // A Start without a Koniec is how the log shows a call that did not finish.
    EXPECT_EQ(l.find("(VamtelDokumentMagazynowyDodaj) - Koniec"), std::string::npos);
}

TEST_F(JednaProceduraDokumentow, CardPaymentsGoToTheirProcedureAndAreKept) {
    Wywolanie w = wywolaj("HurtPlatnosciKartami", karty());
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0) << w.blad;
    auto calls = control().calls("API_PLATNOSCI_KARTAMI");
    ASSERT_EQ(calls.size(), 1u);
    // The packet goes to @P_KSIEGOWANIA, a name that differs from the method's pDane.
    const std::vector<std::pair<const char*, Value>> oczekiwane = {
        {"@P_ID_FIRMY", Value(1)},    {"@P_MPZ", Value("MPZ1")}, {"@P_ID_DOKUMENTU_ALT", Value(kDokument)},
        {"@P_SYMBOL_DOKUMENTU", Value("WZ")}, {"@P_ROK", Value(2026)}, {"@P_MIESIAC", Value(3)},
        {"@P_AKTUALIZACJA", Value("N")}, {"@P_KSIEGOWANIA", Value("<karty/>")}};
    for (const auto& [nazwa, wartosc] : oczekiwane)
        EXPECT_EQ(calls[0].param(nazwa).debugText(), wartosc.debugText()) << nazwa;
    EXPECT_EQ(calls[0].param("@P_DATA_WYSTAWIENIA_DOK").asDate().days, dzien(2026, 3, 12).days);
    // The packet is stored as it came; its content need not be a data packet for that.
    EXPECT_EQ(ile("SELECT count(*) FROM platnosci_kartami WHERE id_dokumentu_alt = ? AND ksiegowania = '<karty/>'",
                  {Value(kDokument)}),
              1);
    // The dump is written although TESTOWANIE is off, in the method's order.
    const std::string zrzut = dump("HurtPlatnosciKartami");
    // Three positions are taken from one dump and compared below, so the test fixes the order of
    // the lines and not just their presence. The packet comes last.
    const size_t id = zrzut.find("    pID_DOKUMENTU_ALT: "), zbiorcze = zrzut.find("    pObciazeniaZbiorcze: zbiorcze"),
                 dane = zrzut.find("    pDane: <karty/>");
    ASSERT_NE(id, std::string::npos) << zrzut;
    ASSERT_NE(zbiorcze, std::string::npos) << zrzut;
    ASSERT_NE(dane, std::string::npos) << zrzut;
    EXPECT_LT(id, zbiorcze);
    EXPECT_LT(zbiorcze, dane);
    // Posted again without the update flag: the database refuses it.
    Wywolanie znowu = wywolaj("HurtPlatnosciKartami", karty());
    // A repeat is an ordinary failure here, answered with -1 and a message, not with 90001 like
    // the warehouse documents. With T the same data is accepted and the answer is 0.
    EXPECT_EQ(znowu.wynik, -1);
    EXPECT_EQ(znowu.blad.rfind("Błąd podczas ksiegowania dokumentu: ", 0), 0u) << znowu.blad;
    EXPECT_EQ(wywolaj("HurtPlatnosciKartami", karty("T")).wynik, 0);
}

TEST_F(JednaProceduraDokumentow, CardPaymentsOfAMonthOutsideTheYearAreRefused) {
    auto a = karty();
    // The year stays 2026 and only the month is wrong, so the refusal comes from the month.
    a["pMIESIAC"] = Value(13);
    Wywolanie w = wywolaj("HurtPlatnosciKartami", a);
    EXPECT_EQ(w.wynik, -1);
    // The text is searched for anywhere in the message, because the method puts its own beginning
    // before what the database said.
    EXPECT_NE(w.blad.find("Miesiąc 13 nie należy do roku obrotowego"), std::string::npos) << w.blad;
    EXPECT_EQ(control().count("platnosci_kartami"), 0);
}

TEST_F(JednaProceduraDokumentow, ThePaymentSplitGoesToItsProcedureAndIsDumpedOnlyWhenTesting) {
    Wywolanie w = wywolaj("HurtPodzialZaplat", podzial());
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0) << w.blad;
    // The name of this procedure and its parameters are in small letters, and the test uses them
    // as they are.
    auto calls = control().calls("api_kh_podzial_zaplat");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param("@p_id_firmy").asInt32(), 1);
    EXPECT_EQ(calls[0].param("@p_mpz").asString(), "MPZ1");
    EXPECT_EQ(text::utf16ToUtf8(calls[0].param("@p_dane").asWString()), "<podział/>");
    EXPECT_EQ(ile("SELECT count(*) FROM podzial_zaplat WHERE id_firmy = 1 AND mpz = 'MPZ1'"), 1);
    // Testing is off up to this point, so the first call must have left no dump; otherwise the
    // check at the end could find the older one.
    EXPECT_EQ(dump("HurtPodzialZaplat"), "");
    // The small t shows that the setting is accepted in either case, unlike the update flag of the
    // warehouse methods.
    writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=t\r\nCZY_DEBUGOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=N\r\n");
    // The object is replaced after the settings change, so the second call runs in one created
    // with the new file in place. The member itself must point to it, since wywolaj calls through
    // that member.
    object->Release();
    object = new service::KsiegowanieObiekt();
    wywolaj("HurtPodzialZaplat", podzial());
    EXPECT_NE(dump("HurtPodzialZaplat").find("    pIdFirmy: 1\r\n    pMpz: MPZ1\r\n    pDane: "), std::string::npos)
        << log();
}

TEST_F(JednaProceduraDokumentow, TheTwoPaymentMethodsAnswerZeroWhateverTheProcedureReturnsAndMinusOneOnItsFailure) {
    struct Przypadek {
        const char* metoda;
        const char* procedura;
        const char* prefiks;
    };
    const Przypadek przypadki[] = {
        {"HurtPlatnosciKartami", "API_PLATNOSCI_KARTAMI", "Błąd podczas ksiegowania dokumentu: "},
        {"HurtPodzialZaplat", "api_kh_podzial_zaplat", "Wystąpił błąd podczas wykonywania metody: "},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.metoda);
        // The two methods take different arguments, so the set is chosen by the method's name.
        const auto a = std::string(p.metoda) == "HurtPodzialZaplat" ? podzial() : karty();
        control().clear();
        // The forced 55 has to be dropped and 0 answered; the warehouse methods hand such a value
        // on.
        control().forceAnswer(p.procedura, 1, {.returnValue = 55, .outputs = {}, .rows = {}});
        EXPECT_EQ(wywolaj(p.metoda, a).wynik, 0);
        control().clear();
        // Clearing first empties the journal, so the rollback checked below belongs to the failing
        // call.
        control().injectFailure(p.procedura, 1, "odmowa bazy");
        Wywolanie w = wywolaj(p.metoda, a);
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, std::string(p.prefiks) + "odmowa bazy");
        EXPECT_TRUE(wycofanoTransakcje());
    }
}

// The cancellation packet: a row per key, with or without its BLAD field.
std::string anulowanie(const std::vector<std::string>& klucze, bool zBledem = true) {
    // NUMER counts the rows from 1 in the order of the keys. No row carries BLAD, so it is Null
    // until the method fills it.
    std::string f = "<FIELD attrname=\"ID_KLUCZ_OBCY\" fieldtype=\"string\" WIDTH=\"38\"/>"
                    "<FIELD attrname=\"NUMER\" fieldtype=\"i4\"/>";
    // The method writes its result for each key into this field; leaving it out makes a packet the
    // method cannot answer in.
    if (zBledem) f += "<FIELD attrname=\"BLAD\" fieldtype=\"string\" WIDTH=\"255\"/>";
    std::string r;
    int nr = 0;
    for (const auto& k : klucze) r += "<ROW ID_KLUCZ_OBCY=\"" + k + "\" NUMER=\"" + std::to_string(++nr) + "\"/>";
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + f +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + r + "</ROWDATA></DATAPACKET>";
}

class AnulowanieDM : public JednaProceduraDokumentow {
protected:
    // SetUp books kKlucz and kDrugi, while kBez stays without postings and stands for a key that
    // is not found.
    static constexpr const char* kDrugi = "{6E8F1A04-0000-4000-8000-0000000000E3}";
    static constexpr const char* kBez = "{6E8F1A04-0000-4000-8000-0000000000E4}";
    void SetUp() override {
        JednaProceduraDokumentow::SetUp();
        for (const char* klucz : {kKlucz, kDrugi}) {
            // The same packet is booked under both keys, four postings each, so a test can cancel
            // one and see the other untouched.
            auto a = magazynowy("13_5_0", danePakietu());
            a["pID_KLUCZ_OBCY"] = Value(klucz);
            ASSERT_EQ(dm("13_5_0", a).wynik, 0);
        }
        // Without this the journal would still hold the commands and calls of the two bookings,
        // and the order of transactions could not be compared.
        control().clear();
    }
    Wywolanie anuluj(const std::string& dane) {
        return wywolaj("HurtDokumentMagazynowyAnuluj",
                       {{"plogin", Value("test")}, {"pWersjaProtokolu", Value(24)}, {"pDane", Value(text::utf8ToUtf16(dane))}});
    }
    std::int64_t ksiegowania(const char* klucz) {
        return ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ?", {Value(klucz)});
    }
    // BLAD of the answered packet's rows, in order.
    static std::vector<std::string> bledy(const Wywolanie& w) {
        datasets::TClientDataSet cds;
        // The answer is UTF-16 and is turned to code page 1250 for the data set; the texts read
        // from it are turned to UTF-8 for comparison.
        cds.LoadFromXml(text::utf16ToCp1250(w.wyjscia.at("pDane").asWString()));
        std::vector<std::string> out;
        for (cds.First(); !cds.Eof(); cds.Next())
            out.push_back(cds.FieldByName("BLAD").isNull() ? "" : text::cp1250ToUtf8(cds.FieldByName("BLAD").asString()));
        return out;
    }
};

TEST_F(AnulowanieDM, EachKeyIsCancelledInItsOwnTransactionAndAFailedOneIsMarked) {
    // The second call of the procedure fails, which is the one for kDrugi, with a key before it
    // and one after it.
    control().injectFailure("API_ANULUJ_DM", 2, "klucz zablokowany");
    Wywolanie w = anuluj(anulowanie({kKlucz, kDrugi, kBez}));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    // The call as a whole still answers 0 although a key failed; the failure is told by the
    // message and by the row's own mark.
    EXPECT_EQ(w.wynik, 0);
    const std::string tekst = "Wystąpił błąd podczas anulowania pozycji -> klucz zablokowany";
    EXPECT_EQ(w.blad, tekst);
    // OK marks a cancelled key and BRAK one without postings. The third row has an answer, so the
    // loop went on after the failure.
    EXPECT_EQ(bledy(w), (std::vector<std::string>{"OK", tekst, "BRAK"}));
    // The first key's postings left the ledger and it is recorded; the second stays booked.
    EXPECT_EQ(ksiegowania(kKlucz), 0);
    EXPECT_EQ(ksiegowania(kDrugi), 4);
    // The record keeps how many postings were removed, the four of the packet.
    EXPECT_EQ(ile("SELECT count(*) FROM anulowania_dm WHERE id_klucz_obcy = ? AND liczba_ksiegowan = 4", {Value(kKlucz)}), 1);
    std::vector<std::string> ops;
    for (const auto& op : transakcje())
        if (op != "NONE") ops.push_back(op);
    // One pair per key, in packet order. The ROLLBACK of the second comes after the COMMIT of the
    // first and cannot undo it, and the key without postings is committed as well.
    EXPECT_EQ(ops, (std::vector<std::string>{"BEGIN", "COMMIT", "BEGIN", "ROLLBACK", "BEGIN", "COMMIT"}));
    // Cancelled once more: the database answers that it was cancelled before.
    EXPECT_EQ(bledy(anuluj(anulowanie({kKlucz}))), (std::vector<std::string>{"ANUL"}));
}

TEST_F(AnulowanieDM, AnEmptyPacketAnswersItsTextAndLeavesThePacket) {
    const std::string dane = anulowanie({});
    Wywolanie w = anuluj(dane);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Strumień jest pusty");
    // On this refusal the caller gets the packet back unchanged, character for character.
    EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("pDane").asWString()), dane);
}

TEST_F(AnulowanieDM, APacketWithoutItsFieldsOrUnreadableFailsTheCallWithNothingCancelled) {
    // The first packet is readable but lacks BLAD, the second is not XML at all. Both must fail
    // before any key is worked on.
    for (const std::string& dane : {anulowanie({kKlucz, kDrugi}, false), std::string("<nie pakiet")}) {
        SCOPED_TRACE(dane);
        control().clear();
        Wywolanie w = anuluj(dane);
        // The failure comes back as a COM error with its description, not as -1 in the result like
        // the empty packet.
        EXPECT_NE(w.hr, 0);
        EXPECT_FALSE(w.bladCom.empty());
        EXPECT_TRUE(control().calls("API_ANULUJ_DM").empty());
        // The bookings of SetUp are still complete for the first key, the one that would have been
        // cancelled first.
        EXPECT_EQ(ksiegowania(kKlucz), 4);
    }
}

}  // namespace
}  // namespace dravolen::testing
