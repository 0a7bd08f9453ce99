// The application-server operations as a plain C client reaches them, over
// the raw vtable and through IDispatch: the three provider names, the rows
// of a provider's stored procedure as a data packet our loader reads back,
// its parameters, a delta that is refused row by row, and the runtime's
// error for a provider it does not know.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/error_info.h"
#include "platform/datasets/client_dataset.h"
#include "tests/frame/klient_serwera_aplikacji.h"
#include "tests/support/service_fixture.h"

namespace {

using dravolen::Value;
using dravolen::testing::OutText;
using dravolen::testing::Text;

constexpr const char* kZaksiegowane = "{C0000000-0000-4000-8000-0000000000C1}";
// SetUp inserts no posting with this id; the records test sends it to see the row left out.
constexpr const char* kNieznane = "{C0000000-0000-4000-8000-0000000000C9}";
// One failure has two codes: the vtable method returns E_UNEXPECTED itself, while Invoke reports a
// method that failed as DISP_E_EXCEPTION.
constexpr std::int32_t kEUnexpected = static_cast<std::int32_t>(0x8000FFFF);
constexpr std::int32_t kDispEException = static_cast<std::int32_t>(0x80020009);

std::string utf8(const char16_t* s) { return dravolen::text::utf16ToUtf8(s); }

// The parameter is the way a call travels, AS_VTABLE or AS_DISPATCH, so a TEST_P body runs once
// for each and has to hold for both. The TEST_F among them has no parameter and must not call
// way().
class AppServer : public dravolen::testing::ServiceTest, public ::testing::WithParamInterface<int> {
protected:
    // The base SetUp comes first, since object and control() are used right after it. The document
    // row precedes the posting that refers to it by number 90.
    void SetUp() override {
        ServiceTest::SetUp();
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu, id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, rok, miesiac,"
            " symbol_waluty) VALUES (90, '{D0000000-0000-4000-8000-0000000000FF}', 1, 1, 'KP', 'FV', 2026, 3, 'PLN')");
        control().exec(
            "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, mpz, konto, kwota_wn,"
            " transakcja) VALUES (?, 90, '{E0000000-0000-4000-8000-0000000000E1}', 'MPZ1', '201-1', 10, 'WZ/1')",
            {Value(kZaksiegowane)});
        // The operations log in with the values HurtZaloguj hands over.
        OutText blad;
        dravolen::com::LONG wynik = -1;
        ASSERT_EQ(object->HurtZaloguj(Text(u"localhost"), Text(u"ksiegi"), Text(u"ksiegowy"), &blad, &wynik), 0);
        ASSERT_EQ(wynik, 0);
        // The journal the tests inspect starts from here, while the inserted rows stay: the
        // records test needs the posting.
        control().clear();
    }
    // The cast to the interface comes before the one to void*, because the client reads the vtable
    // at exactly this address, and another base of the object could lie elsewhere.
    void* raw() { return static_cast<dravolen::service::IKsiegowanie*>(object); }
    int way() const { return GetParam(); }
    // The description of the thread's error object.
    static std::string errorText() {
        // Gives an empty text when the thread has no error object, so it can be streamed into any
        // failed assertion.
        dravolen::com::ErrorDetails e;
        return dravolen::com::takeErrorInfo(e) ? dravolen::text::utf16ToUtf8(e.description) : std::string();
    }
};

TEST_F(AppServer, QueryInterfaceAnswersTheSameObjectAndDispatchKnowsTheOperations) {
    void* appServer = nullptr;
    ASSERT_EQ(as_query_app_server(raw(), &appServer), 0);
    EXPECT_EQ(appServer, raw());
    object->Release();  // the reference QueryInterface added
    // The order is that of the DISPIDs, since the loop expects 20000000 + i for names[i]. One name
    // is in lower case to show that case does not matter.
    const char16_t* names[] = {u"AS_ApplyUpdates", u"as_getrecords",      u"AS_DataRequest", u"AS_GetProviderNames",
                               u"AS_GetParams",    u"AS_RowRequest",      u"AS_Execute"};
    for (int i = 0; i < 7; ++i) {
        std::int32_t dispid = 0;
        EXPECT_EQ(as_dispid(raw(), names[i], &dispid), 0) << utf8(names[i]);
        EXPECT_EQ(dispid, 20000000 + i) << utf8(names[i]);
    }
}

TEST_P(AppServer, ProviderNamesComeAsAnArrayOfTexts) {
    // Room for one name more than expected, so an extra provider would show in full.
    char16_t names[4][64];
    std::int32_t count = 0;
    ASSERT_EQ(as_provider_names(raw(), way(), names, 4, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(utf8(names[0]), "dspAktualizujTransakcjeXML_3_0_0");
    EXPECT_EQ(utf8(names[1]), "dsListaPotwierdzonychKorektXML");
    EXPECT_EQ(utf8(names[2]), "dsListaPotwierdzonychKorektXML_9_1_0");
}

TEST_P(AppServer, RecordsOfAProviderComeAsAPacketOurLoaderReads) {
    // Two rows are asked about: the posting SetUp inserted, and an id that is not in the table.
    // Only the first may come back, hence one record below.
    const std::string xml =
        std::string("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                    "<FIELD attrname=\"ID_KSIEGOWANIA_ALT\" fieldtype=\"string\" WIDTH=\"38\"/>"
                    "<FIELD attrname=\"TRANSAKCJA\" fieldtype=\"string\" WIDTH=\"20\"/>"
                    "<FIELD attrname=\"KONTO\" fieldtype=\"string\" WIDTH=\"25\"/>"
                    "<FIELD attrname=\"DATA\" fieldtype=\"dateTime\"/><FIELD attrname=\"MPK\" fieldtype=\"string\" "
                    "WIDTH=\"10\"/></FIELDS><PARAMS/></METADATA><ROWDATA>") +
        "<ROW ID_KSIEGOWANIA_ALT=\"" + kZaksiegowane +
        "\" TRANSAKCJA=\"FV/9/2026\" KONTO=\"202-2\" DATA=\"20260320T00:00:00000\" MPK=\"MPK1\"/>"
        "<ROW ID_KSIEGOWANIA_ALT=\"" + kNieznane + "\" TRANSAKCJA=\"FV/8/2026\"/></ROWDATA></DATAPACKET>";
    // Texts cross the interface as UTF-16, while the procedure has to receive the code page 1250
    // text again, equal to xml.
    const std::u16string wide = dravolen::text::cp1250ToUtf16(xml);
    char packet[8192];
    std::int32_t size = sizeof packet, records = 0;
    ASSERT_EQ(as_get_records(raw(), way(), u"dspAktualizujTransakcjeXML_3_0_0", u"@P_XML", wide.c_str(), &records,
                             packet, &size),
              0)
        << errorText();
    // This also rules out the -1 that marks an answer without bytes, before size serves as a
    // length.
    ASSERT_GT(size, 0);
    EXPECT_EQ(records, 1);
    auto asked = control().calls("API_AKTUALIZUJ_TRANSAKCJE_XML");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].param("@P_XML").asString(), xml);

    dravolen::datasets::TClientDataSet rows;
    rows.LoadFromXml(std::string(packet, static_cast<std::size_t>(size)));
    ASSERT_EQ(rows.RecordCount(), 1);
    // The five fields that were sent, and BLAD, which the procedure adds and leaves empty for a
    // row it accepts.
    EXPECT_EQ(rows.FieldCount(), 6);
    EXPECT_EQ(rows.FieldByName("ID_KSIEGOWANIA_ALT").asString(), kZaksiegowane);
    EXPECT_EQ(rows.FieldByName("TRANSAKCJA").asString(), "FV/9/2026");
    EXPECT_EQ(rows.FieldByName("KONTO").asString(), "202-2");
    EXPECT_EQ(rows.FieldByName("MPK").asString(), "MPK1");
    // The day number of 20 March 2026, counted from 30 December 1899.
    EXPECT_DOUBLE_EQ(rows.FieldByName("DATA").asDate().days, 46101.0);
    EXPECT_EQ(rows.FieldByName("BLAD").asString(), "");
    // The operation logged in by itself, and the connection must not stay open after it.
    EXPECT_FALSE(modul().conn.connected());
}

TEST_P(AppServer, ParamsAreThoseOfTheProvidersProcedure) {
    std::int32_t count = 0, direction = 0;
    char16_t last[64];
    ASSERT_EQ(as_get_params(raw(), way(), u"dsListaPotwierdzonychKorektXML", &count, last, &direction), 0);
    EXPECT_EQ(count, 3);  // @RETURN_VALUE, @P_ID_FIRMY, @P_XML
    EXPECT_EQ(utf8(last), "@P_XML");
    EXPECT_EQ(direction, 1);
    // The parameters are listed without running the procedure.
    EXPECT_TRUE(control().calls("API_LISTA_POTWIERDZONYCH_KOREKT_XML").empty());
}

TEST_P(AppServer, EveryChangeOfADeltaIsRefusedAndNothingIsWritten) {
    // Four rows but three changes: RowState 1 and 8 are the old and new values of one modified
    // row, 4 is an insertion and 2 a deletion.
    const std::string delta =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID_KSIEGOWANIA_ALT\" fieldtype=\"string\" WIDTH=\"38\"/>"
        "<FIELD attrname=\"BLAD\" fieldtype=\"string\" WIDTH=\"256\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW RowState=\"1\" ID_KSIEGOWANIA_ALT=\"{C0000000-0000-4000-8000-0000000000C1}\" BLAD=\"\"/>"
        "<ROW RowState=\"8\" BLAD=\"x\"/><ROW RowState=\"4\" ID_KSIEGOWANIA_ALT=\"{C0000000-0000-4000-8000-0000000000C2}\"/>"
        "<ROW RowState=\"2\" ID_KSIEGOWANIA_ALT=\"{C0000000-0000-4000-8000-0000000000C3}\"/></ROWDATA></DATAPACKET>";
    const std::int64_t postings = control().count("ksiegowania");
    struct Case {
        std::int32_t maxErrors, expected;
    };
    // Each change is refused, and the count stops once it exceeds maxErrors: 0 ends at the first
    // error, 1 at the second, while 5 lets all three be counted. With -1 there is no limit, so
    // that gives 3 too.
    for (Case c : {Case{-1, 3}, Case{0, 1}, Case{1, 2}, Case{5, 3}}) {
        SCOPED_TRACE(c.maxErrors);
        std::int32_t errors = 0, answered = 0;
        ASSERT_EQ(as_apply_updates(raw(), way(), u"dspAktualizujTransakcjeXML_3_0_0", delta.data(),
                                   static_cast<std::int32_t>(delta.size()), c.maxErrors, &errors, &answered),
                  0)
            << errorText();
        EXPECT_EQ(errors, c.expected);
        EXPECT_EQ(answered, 1);
    }
    // The refusal is made without any statement, so even the first change leaves no trace in the
    // journal.
    EXPECT_TRUE(control().journal().empty()) << "the database was not asked";
    EXPECT_EQ(control().count("ksiegowania"), postings);

    const std::string empty = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                              "<FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA/>"
                              "</DATAPACKET>";
    // Both start at -1, so the zeros below are values the call gave. A delta without rows is no
    // error; it has an empty result in place of a packet.
    std::int32_t errors = -1, answered = -1;
    ASSERT_EQ(as_apply_updates(raw(), way(), u"dsListaPotwierdzonychKorektXML", empty.data(),
                               static_cast<std::int32_t>(empty.size()), -1, &errors, &answered),
              0);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(answered, 0);

    // Text that breaks off inside a tag cannot be parsed, and the call as a whole fails instead of
    // counting an error.
    const std::string broken = "<DATAPACKET";
    EXPECT_EQ(as_apply_updates(raw(), way(), u"dsListaPotwierdzonychKorektXML", broken.data(),
                               static_cast<std::int32_t>(broken.size()), -1, &errors, &answered),
              way() == AS_VTABLE ? kEUnexpected : kDispEException);
}

TEST_P(AppServer, AnUnknownProviderIsRefusedWithTheRuntimesError) {
    const std::int32_t failed = way() == AS_VTABLE ? kEUnexpected : kDispEException;
    std::int32_t count = 0, direction = 0, records = 0, size = 16;
    char16_t last[64];
    char packet[16];
    EXPECT_EQ(as_get_params(raw(), way(), u"dspNieMa", &count, last, &direction), failed);
    // Only the direct call is checked for the thread's error object; Invoke has a structure of its
    // own for the details of an exception, which this client does not hand out.
    if (way() == AS_VTABLE) {
        EXPECT_EQ(errorText(), "Provider not exported: dspNieMa");
    }
    EXPECT_EQ(as_get_records(raw(), way(), u"dspNieMa", nullptr, nullptr, &records, packet, &size), failed);
    // The name is refused before the database is asked.
    EXPECT_TRUE(control().journal().empty());
}

// Runs the TEST_P bodies once for each way; the generator puts Vtable or Dispatch in the test's
// name in place of a bare index, so a failure tells which way it came.
INSTANTIATE_TEST_SUITE_P(Ways, AppServer, ::testing::Values(AS_VTABLE, AS_DISPATCH),
                         [](const auto& info) { return std::string(info.param == AS_VTABLE ? "Vtable" : "Dispatch"); });

}  // namespace
