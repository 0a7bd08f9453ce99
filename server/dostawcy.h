#pragma once
// The database providers of the library: registered where the library is
// put together, so that the data module sees only the data-access layer
// and chooses a provider by its name.
#include "platform/config/port_settings.h"

namespace dravolen::service {

// Registers the provider the settings name ("embedded" with its data
// folder, or "odbc" with its driver) in the data-access layer.
void ZarejestrujDostawcow(const config::PortSettings& ustawienia);

}  // namespace dravolen::service
