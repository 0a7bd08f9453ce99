// The components of the data module beside the catalogue: the shared client
// dataset and the accounting-document query.
#include <gtest/gtest.h>

#include "platform/ado/screen_cursor.h"
#include "service/pakiety.h"
#include "tests/support/service_fixture.h"

using namespace dravolen;
using dravolen::testing::ServiceTest;

namespace {

class Components : public ServiceTest {};

// The row is stored with an upper-case identifier and looked up in lower case, so the comparison
// must ignore case.
TEST_F(Components, DocumentQueryReadsTheHeaderByItsGuidInAnyLetterCase) {
    control().exec(
        "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, data_wystawienia, rok, miesiac) "
        "VALUES ('{0F8FAD5B-D9CB-469F-A165-70867728950E}', 1, 1, 46027.0, 2026, 1)");
    modul().ZalogujUzytkownika(kLogin);
    auto& q = *modul().qryDokumentKsiegowy;
    // In ADO a command timeout of zero means waiting without a limit.
    EXPECT_EQ(q.commandTimeout, 0);
    // The query is closed before each new parameter value, then opened again to run with it.
    q.close();
    q.setParam("id_dokumentu_alt", Value("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    q.OtworzZKursorem();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("id_mpz").asInt32(), 1);
    EXPECT_EQ(q.fieldByName("rok").asInt32(), 2026);
    EXPECT_EQ(q.fieldByName("miesiac").asInt32(), 1);
    EXPECT_EQ(q.fieldByName("data_wystawienia").asDate().days, 46027.0);
    q.close();

    // An identifier that matches nothing is no error: the query opens and is at its end.
    q.setParam("id_dokumentu_alt", Value("{00000000-0000-0000-0000-000000000000}"));
    q.OtworzZKursorem();
    EXPECT_TRUE(q.eof());
    q.close();
    modul().ZamknijPolaczenie();
}

// The cursor is global state. It is set to Wait first because a query that merely reset it to the
// default would otherwise pass too.
TEST_F(Components, DocumentQueryFailureRestoresTheCursor) {
    // Without a session the open fails; the cursor from before stays.
    ado::setScreenCursor(ado::ScreenCursor::Wait);
    auto& q = *modul().qryDokumentKsiegowy;
    q.setParam("id_dokumentu_alt", Value("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
    // No login was made in this test, so there is no connection to open the query on.
    EXPECT_ANY_THROW(q.OtworzZKursorem());
    EXPECT_EQ(ado::screenCursor(), ado::ScreenCursor::Wait);
}

TEST_F(Components, SharedDatasetNamesItselfInFieldErrors) {
    // A packet with the single field A, so that the dataset is open and the lookup fails on the
    // name alone.
    service::WczytajPakiet(modul().cds,
                           u"<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           u"<FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                           u"<ROW A=\"1\"/></ROWDATA></DATAPACKET>");
    try {
        (void)modul().cds.FieldByName("BRAK");
        // Records the failure and returns from the test; it does not throw, so the handler below
        // is not entered.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "cds: Field 'BRAK' not found");
    }
}

}  // namespace
