// The cancellation of warehouse postings: for every foreign key of the
// packet, API_ANULUJ_DM in a transaction of its own, its status written
// into the row's BLAD, the packet given back. A row of the loop the sales
// invoice cancellation shares, whose rows are of the same kind.
#include "documents/metody_dokumentow.h"

namespace dravolen::documents {
namespace {

void AnulujKlucz(service::TKsiegowanie& m, const sales::ParametryPakietuFaktur& /*p*/) {
    sales::AnulujKluczWiersza(m, "spAnulujDM_3_6_0");
}

// Both fields are checked before the first key is cancelled: a packet
// without them fails the call with nothing cancelled.
const std::initializer_list<const char*> kPolaAnulowania = {"ID_KLUCZ_OBCY", "BLAD"};

}  // namespace

const sales::OpisWierszyFaktur kAnulowanieDM = {"HurtDokumentMagazynowyAnuluj",
                                                "Wystąpił błąd podczas anulowania pozycji -> ",
                                                "Wystąpił błąd podczas anulowania pozycji 2-> ",
                                                true,
                                                false,
                                                "    pDane:",
                                                nullptr,
                                                AnulujKlucz,
                                                &kPolaAnulowania};

}  // namespace dravolen::documents
