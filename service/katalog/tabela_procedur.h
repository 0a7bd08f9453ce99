// The text of the stored-procedure catalogue, read by KatalogProcedur().
#pragma once

#include <string_view>

namespace dravolen::service {

std::string_view TabelaProcedur();

}  // namespace dravolen::service
