#pragma once
// The stored procedures an accounting database must have for the service,
// as the catalogue of its components declares them.
#include <string>

namespace dravolen::tools {

// Every procedure the service calls, once, in the order the catalogue first
// declares it, with the union of the parameters its components pass (SQL
// Server types, OUTPUT where a component reads the value back) and the
// components that call it; as the Markdown text of docs/procedures.md.
std::string ListaProcedur();

}  // namespace dravolen::tools
