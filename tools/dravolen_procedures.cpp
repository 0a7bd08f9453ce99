// dravolen-procedures: prints the stored procedures an accounting database
// must have for the service (docs/procedures.md is this output).
#include <exception>
#include <iostream>

#include "tools/lista_procedur.h"

int main() {
    try {
        std::cout << dravolen::tools::ListaProcedur();
    } catch (const std::exception& e) {
        std::cerr << "dravolen-procedures: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
