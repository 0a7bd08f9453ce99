#pragma once
// Registration of the service's class in the registry, and the look-up of the
// library that a class is registered with.
#include <string>

#include "platform/com/guid.h"
#include "platform/registry/registry.h"

namespace dravolen::service {

// Reads a string value of a key (an empty value name is the key's default
// value). A key that cannot be opened read-only is opened for writing, and
// created when missing, failures of that attempt swallowed. True when the
// value read is not empty.
bool CzytajRejestr(registry::Registry& rejestr, const std::string& klucz,
                   const std::string& nazwaWartosci, std::string& wartosc);

// The library file registered for a class (the default value of its
// InprocServer32 key); empty when nothing is found.
std::string ZwrocSciezkeSerweraCOM(registry::Registry& rejestr, const com::CLSID& klasa);

// Writes the class, its ProgID, its interface and type library, the
// application-server entries and the values "Sockets" and "Web".
void ZarejestrujKlase(registry::Registry& rejestr, const std::string& sciezkaBiblioteki);
// Removes "Sockets", then "Web", then the application-server entries, then
// the class and type-library entries; what is missing is ignored.
void WyrejestrujKlase(registry::Registry& rejestr);

}  // namespace dravolen::service
