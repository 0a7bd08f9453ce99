#pragma once
// The interface protocol: the numbers this service serves, and the rule by
// which a database's protocol and a caller's are accepted.
#include <optional>
#include <string>

namespace dravolen::service {

class TKsiegowanie;

// The interface protocol number of this service: the highest it serves.
inline constexpr int WersjaProtokoluCOM = 24;
// The lowest protocol the service serves.
inline constexpr int MinimalnaWersjaProtokoluCOM = 1;
// Database protocols inside that range that the service does not serve.
inline constexpr int NieobslugiwaneProtokolyBazy[] = {2, 3};

// The database's entry for the service: its protocol and minimum protocol,
// each missing when the database answers Null.
struct ProtokolBazy {
    std::optional<int> wersja;
    std::optional<int> minimum;
};

// The verdict of the protocol check, by the first rule that applies.
enum class WerdyktProtokolu {
    BrakWpisow,              // the database has no entry
    NiezgodneWersje,         // a protocol outside the served range
    NieobslugiwanyProtokol,  // a database protocol the service does not serve
    Zgodny,
};

WerdyktProtokolu OcenProtokol(const ProtokolBazy& baza, int protokolProgramu);
// The error text of a verdict (Windows-1250); empty for Zgodny.
std::string KomunikatProtokolu(WerdyktProtokolu werdykt, const ProtokolBazy& baza, int protokolProgramu);

// Reads the database's entry for the service (API_WERSJA_PROTOKOLU) on the
// open connection; a database failure is raised.
ProtokolBazy OdczytajProtokolBazy(TKsiegowanie& m);

}  // namespace dravolen::service
