#pragma once
// One position of a purchase register (rows of the packet Dane), read by
// field name from the current row of the posting's own dataset. A field
// that is read must exist in the packet. ID_MPK_NETTO and ID_MPK_VAT are
// written by the posting.
#include <string_view>

#include "platform/datasets/client_dataset.h"
#include "service/pakiety.h"

namespace dravolen::registers {

class WierszPozycjiZakupu {
  public:
    explicit WierszPozycjiZakupu(datasets::TClientDataSet& cds) : cds_(&cds) {}

    const Value& KWOTA_NETTO() const { return pole("KWOTA_NETTO"); }
    const Value& KWOTA_VAT() const { return pole("KWOTA_VAT"); }
    const Value& KONTO_NETTO() const { return pole("KONTO_NETTO"); }
    const Value& KONTO_VAT() const { return pole("KONTO_VAT"); }
    const Value& MPK() const { return pole("MPK"); }
    const Value& MPK_VAT() const { return pole("MPK_VAT"); }
    const Value& ID_MPK_NETTO() const { return pole("ID_MPK_NETTO"); }
    const Value& ID_MPK_VAT() const { return pole("ID_MPK_VAT"); }
    const Value& ID_FIRMY() const { return pole("ID_FIRMY"); }
    const Value& SYMBOL_ST_VAT() const { return pole("SYMBOL_ST_VAT"); }
    const Value& SRODKI_TRWALE() const { return pole("SRODKI_TRWALE"); }
    const Value& WYROZNIK() const { return pole("WYROZNIK"); }
    const Value& TOWAR_USLUGA() const { return pole("TOWAR_USLUGA"); }
    const Value& MIESIAC_ODLICZENIA() const { return pole("MIESIAC_ODLICZENIA"); }
    const Value& ROK_ODLICZENIA() const { return pole("ROK_ODLICZENIA"); }
    const Value& CZY_VAT_ODWROCONY() const { return pole("CZY_VAT_ODWROCONY"); }

    void UstawID_MPK_NETTO(const Value& id) { service::ZapiszPoleWiersza(*cds_, "ID_MPK_NETTO", id); }
    void UstawID_MPK_VAT(const Value& id) { service::ZapiszPoleWiersza(*cds_, "ID_MPK_VAT", id); }

  private:
    const Value& pole(std::string_view nazwa) const { return cds_->FieldByName(nazwa); }
    datasets::TClientDataSet* cds_;
};

}  // namespace dravolen::registers
