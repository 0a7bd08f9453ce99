#pragma once
// What the application-server operations of the data module do with its
// three providers, each a read-only provider over one stored procedure:
// their parameters, their rows as a data packet, an execution, and a delta
// that nothing resolves.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ado/types.h"
#include "platform/value/value.h"
#include "service/ksiegowanie.h"

namespace dravolen::service {

// The provider of this name (without regard to case); "Provider not
// exported: <name>" for any other.
const TDataSetProvider& DostawcaWedlugNazwy(const TKsiegowanie& m, std::string_view nazwa);

// One parameter of a provider's stored procedure, with its value.
struct ParametrDostawcy {
    ado::ParamSpec opis;
    Value wartosc;
};
using WartosciParametrow = std::vector<std::pair<std::string, Value>>;

// The parameters of the provider's stored procedure in their order, with
// the values of its last execution (Null before any).
std::vector<ParametrDostawcy> ParametryDostawcy(const TDataSetProvider& dostawca);

// Logs in with the values the object holds, opens the stored procedure
// with these parameter values (by name, "@" optional; the others Null) and
// gives its rows as a data packet: all (ile < 0), none (0) or the first ile;
// wyslane: the rows in the packet. The connection is closed at the end.
std::string RekordyDostawcy(TKsiegowanie& m, const TDataSetProvider& dostawca, const WartosciParametrow& wartosci,
                            int ile, int& wyslane);

// The same login and parameters, the stored procedure executed without
// rows; answers its parameters after the execution.
std::vector<ParametrDostawcy> WykonajDostawce(TKsiegowanie& m, const TDataSetProvider& dostawca,
                                              const WartosciParametrow& wartosci);

// A delta packet (Windows-1250) for a provider that resolves nothing: every
// change is refused, nothing is written. Answers the number of refused
// changes, at most maksBledow + 1 when maksBledow is not negative (the
// update stops once more errors than that are found); an empty text is an
// empty delta.
int OdrzucZmiany(std::string_view delta, int maksBledow);

}  // namespace dravolen::service
