#pragma once
// The packet methods that hand the caller's invoices to the database row
// after row: the cancellation of sales invoices and the binding of
// e-invoices (one transaction per row, a failed row marked in its BLAD and
// the packet answered with the change log of the edits), and the invoices
// issued to fiscal receipts (no transactions, stopping at the first failure).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sales/korekty_vat.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::sales {

struct ParametryPakietuFaktur {
    std::u16string_view plogin;
    std::u16string_view dane;  // the caller's packet
    std::int32_t pID_FIRMY = 0;
};

struct OdpowiedzPakietu : OdpowiedzMetody {
    std::optional<std::u16string> dane;  // set only when every row was handled
};

// HurtRejestrSprzedazyAnuluj: rows of WierszAnulowania.
void AnulujFakturySprzedazy(service::TKsiegowanie& m, const ParametryPakietuFaktur& p, OdpowiedzPakietu& w);
// HurtWiazanieEFaktur: rows of WierszEFaktury.
void WiazEFaktury(service::TKsiegowanie& m, const ParametryPakietuFaktur& p, OdpowiedzPakietu& w);
// HurtZapiszFakturyDoParag: rows of WierszFakturyDoParagonu.
void ZapiszFakturyDoParagonow(service::TKsiegowanie& m, const ParametryPakietuFaktur& p, OdpowiedzMetody& w);

}  // namespace dravolen::sales
