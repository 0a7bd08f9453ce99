#pragma once
// The provider "odbc": the service's connection values served through the
// ODBC driver manager by a SQL Server driver (FreeTDS unless the port
// setting ODBC_DRIVER names another).
#include <string>

#include "platform/odbc/connection_keywords.h"

namespace dravolen::odbc {

// Registers (or re-registers) the provider "odbc" in the data access layer.
void registerOdbcProvider(const DriverSettings& settings);
// The same with FreeTDS's defaults for everything but the driver.
void registerOdbcProvider(const std::string& driver);

}  // namespace dravolen::odbc
