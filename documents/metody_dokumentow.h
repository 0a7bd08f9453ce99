#pragma once
// Bodies of the document posting methods of IKsiegowanie: the rows of the
// methods posted by one procedure (service/jedna_procedura.h) and the
// engines whose parameters come by name (service/interface/parametry_metod.h).
#include "documents/aktualizacja_transakcji.h"
#include "documents/bilans_otwarcia.h"
#include "documents/dokument_magazynowy_krokowo.h"
#include "documents/dokument_z_ksiegowaniami.h"
#include "documents/faktury_rozliczeniowe.h"
#include "documents/kompensaty.h"
#include "documents/noty_opakowan.h"
#include "documents/wyciag_bankowy.h"
#include "sales/pakiety_faktur.h"
#include "service/interface/parametry_metod.h"
#include "service/jedna_procedura.h"

namespace dravolen::documents {
// HurtDokumentMagazynowyAnuluj: rows of WierszAnulowania, a key each.
extern const sales::OpisWierszyFaktur kAnulowanieDM;
}  // namespace dravolen::documents

namespace dravolen::service::metody {

// The cash report.
const WierszJednejProcedury& WierszRaportuKasowego();
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRaportKasowyDodaj, WierszRaportuKasowego())

// The warehouse documents posted by one procedure, the sibling system's included.
enum class WersjaDokumentuMagazynowegoHurt { V13_5_0, V16_6_0, Vamtel };
const WierszJednejProcedury& WierszDokumentuMagazynowegoHurt(WersjaDokumentuMagazynowegoHurt wersja);
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtDokumentMagazynowyDodaj_13_5_0,
                                WierszDokumentuMagazynowegoHurt(WersjaDokumentuMagazynowegoHurt::V13_5_0))
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtDokumentMagazynowyDodaj_16_6_0,
                                WierszDokumentuMagazynowegoHurt(WersjaDokumentuMagazynowegoHurt::V16_6_0))
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(VamtelDokumentMagazynowyDodaj,
                                WierszDokumentuMagazynowegoHurt(WersjaDokumentuMagazynowegoHurt::Vamtel))

// The cancellation of warehouse postings, key by key.
DRAVOLEN_CIALO_METODY(HurtDokumentMagazynowyAnuluj, sales::ParametryPakietuFaktur, sales::WyjsciaPakietuFaktur,
                      sales::PrzejdzWierszeFaktur, documents::kAnulowanieDM)

// Returnable-packaging notes.
DRAVOLEN_CIALO_METODY(HurtNotyOpakowanZwrotnychDodaj, documents::ParametryNotyOpakowan,
                      documents::WyjsciaDokumentuMagazynowego, documents::DodajNoteOpakowan,
                      "HurtNotyOpakowanZwrotnychDodaj")

// The opening balance, a posting per call.
DRAVOLEN_CIALO_METODY(HurtDodajBilansOtwarcia, documents::ParametryBilansuOtwarcia,
                      documents::WyjsciaDokumentuMagazynowego, documents::DodajBilansOtwarcia,
                      "HurtDodajBilansOtwarcia")

// Compensations and their cancellation.
DRAVOLEN_CIALO_METODY(HurtKompensatyDodaj, documents::ParametryKompensaty, documents::WyjsciaDokumentuMagazynowego,
                      documents::DodajKompensate, "HurtKompensatyDodaj")

// Documents with postings and purchase-price corrections: one engine, a row each.
DRAVOLEN_CIALO_METODY(HurtDokumentZKsiegowaniamiDodaj, documents::ParametryDokumentuZKsiegowaniami,
                      documents::WyjsciaDokumentuZKsiegowaniami, documents::DodajDokumentZKsiegowaniami,
                      documents::kDokumentZKsiegowaniami)
DRAVOLEN_CIALO_METODY(HurtKorektyCenZakupuDodaj, documents::ParametryDokumentuZKsiegowaniami,
                      documents::WyjsciaDokumentuZKsiegowaniami, documents::DodajDokumentZKsiegowaniami,
                      documents::kKorektaCenZakupu)

// Transaction updates of booked postings.
DRAVOLEN_CIALO_METODY(HurtAktualizujTransakcje, documents::ParametryAktualizacjiTransakcji,
                      documents::WyjsciaAktualizacjiTransakcji, documents::AktualizujTransakcje,
                      "HurtAktualizujTransakcje")

// Card payments and the payment split.
const WierszJednejProcedury& WierszPlatnosciKartami();
const WierszJednejProcedury& WierszPodzialuZaplat();
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtPlatnosciKartami, WierszPlatnosciKartami())
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtPodzialZaplat, WierszPodzialuZaplat())

// The bank statements.
DRAVOLEN_CIALO_METODY(DodajWyciagBankowy_3_0_0, documents::ParametryWyciaguBankowego,
                      documents::WyjsciaWyciaguBankowego, documents::DodajWyciagBankowyIZwroc,
                      documents::MetodaWyciagu::ZKsiegowan)
DRAVOLEN_CIALO_METODY(HurtWyciagBankowyDodaj, documents::ParametryWyciaguBankowego,
                      documents::WyjsciaWyciaguBankowego, documents::DodajWyciagBankowyIZwroc,
                      documents::MetodaWyciagu::WedlugRodzajuObslugi)

// The warehouse documents, step by step: each version a row of the engine.
#define DRAVOLEN_DM_KROKOWO(Metoda, wiersz)                                                            \
    DRAVOLEN_CIALO_METODY(Metoda, documents::ParametryDokumentuMagazynowego,                          \
                          documents::WyjsciaDokumentuMagazynowego, documents::DodajDokumentMagazynowyIZwroc, \
                          documents::wiersz)
DRAVOLEN_DM_KROKOWO(HurtDokumentMagazynowyDodaj, kDM_1)
DRAVOLEN_DM_KROKOWO(HurtDokumentMagazynowyDodaj_8_2_0, kDM_8_2_0)
DRAVOLEN_DM_KROKOWO(HurtDokumentMagazynowyDodaj_9_6_0, kDM_9_6_0)
DRAVOLEN_DM_KROKOWO(HurtDokumentMagazynowyDodaj_10_1_0, kDM_10_1_0)
DRAVOLEN_DM_KROKOWO(HurtDokumentMagazynowyDodaj_10_4_0, kDM_10_4_0)
DRAVOLEN_DM_KROKOWO(HurtDokumentMagazynowyDodaj_13_3_0, kDM_13_3_0)
#undef DRAVOLEN_DM_KROKOWO

// The postings of a settlement invoice.
DRAVOLEN_CIALO_METODY(HurtKsiegowaniaFaktRozlDodaj, documents::ParametryFakturyRozliczeniowej,
                      documents::WyjsciaFakturyRozliczeniowej, documents::DodajKsiegowaniaFakturyRozliczeniowej,
                      "HurtKsiegowaniaFaktRozlDodaj")

}  // namespace dravolen::service::metody
