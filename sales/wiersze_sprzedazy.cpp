#include "sales/wiersze_sprzedazy.h"

#include "service/pakiety.h"

namespace dravolen::sales {

void WierszPakietu::zapisz(std::string_view nazwa, const Value& wartosc) {
    service::ZapiszPoleWiersza(*cds_, nazwa, wartosc);
}

}  // namespace dravolen::sales
