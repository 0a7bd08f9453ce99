// The list of procedures in docs/ is what the catalogue declares, so that
// it stays true as components are added.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tools/lista_procedur.h"

namespace {

TEST(ListaProcedur, DocsHoldTheListTheCatalogueGives) {
    const std::string list = dravolen::tools::ListaProcedur();
    EXPECT_EQ(dravolen::testing::readFile(std::string(DRAVOLEN_SOURCE_DIR) + "/docs/procedures.md"), list)
        << "docs/procedures.md is out of date: build/tools/dravolen-procedures > docs/procedures.md";
}

// A procedure declared by several components is listed once, with the
// parameters of all of them and OUTPUT where any reads the value back.
TEST(ListaProcedur, AProcedureIsListedOnceWithTheUnionOfItsParameters) {
    const std::string list = dravolen::tools::ListaProcedur();
    auto section = [&](const std::string& name) {
        const auto at = list.find("\n## " + name + "\n");
        if (at == std::string::npos) return std::string();
        EXPECT_EQ(list.find("\n## " + name + "\n", at + 1), std::string::npos) << name << " listed twice";
        return list.substr(at + 1, list.find("\n## ", at + 1) - at - 1);
    };
    EXPECT_EQ(section("POBIERZ_WD"),
              "## POBIERZ_WD\n\n- `@NAZWA varchar(100)`\n- `@ID_FIRMY decimal(10)`\n- `@WARTOSC varchar(200) OUTPUT`\n"
              "- `@GRUPA varchar(50)`\n- `@ID_MPZ decimal(10)`\n- `@CALA_FIRMA varchar(1)`\n\nCalled by: `spPobierzWD`.\n");
    const std::string potwierdz = section("API_POTWIERDZ_KOREKTE_REJESTRU_VAT");
    EXPECT_NE(potwierdz.find("- `@P_DATA_POTW_KOR_KLIENT datetime`\n"), std::string::npos) << potwierdz;
    EXPECT_NE(potwierdz.find("Called by: `spPotwierdzKorekteRejestruVAT_3_6_0`, `spPotwierdzKorekteRejestruVAT_9_1_0`"),
              std::string::npos)
        << potwierdz;
}

}  // namespace
