#pragma once
// The one command that deletes the stray postings of a register: a local
// cursor over the postings filed under the register's identifier and
// profit centre, each deleted by USUN_KSIEGOWANIE, stopping with the
// clean-up error at the first that does not answer 0. The two values travel
// as the command's parameters :ID_REJESTRU_ALT (uniqueidentifier) and :MPZ
// (character text). The embedded accounting database knows both forms.
#include <string>

#include "platform/text/codepage.h"

namespace dravolen::service {

enum class BladPozarejestrowych {
    Numer700013,  // versions up to 11_5_0: error number 700013
    Kod70013,     // version 12_1_0: "[70013]" before the text, severity 16, state 1
};

// The clean-up error as the command raises it (UTF-8 here).
inline std::string TrescBleduPozarejestrowych(BladPozarejestrowych forma) {
    const std::string tresc = "Błąd podczas usuwania księgowań pozarejestrowych";
    return forma == BladPozarejestrowych::Kod70013 ? "[70013]" + tresc : tresc;
}

// The command text in Windows-1250.
inline const std::string& PolecenieUsunieciaPozarejestrowych(BladPozarejestrowych forma) {
    auto zbuduj = [](BladPozarejestrowych f) {
        const std::string zglosBlad =
            f == BladPozarejestrowych::Kod70013
                ? "    RAISERROR(N'" + TrescBleduPozarejestrowych(f) + "', 16, 1);\r\n    RETURN;\r\n"
                : "    THROW 700013, N'" + TrescBleduPozarejestrowych(f) + "', 1;\r\n";
        return text::utf8ToCp1250(
            "DECLARE @ID_KSIEGOWANIA_ALT uniqueidentifier, @WYNIK int;\r\n"
            "DECLARE ksiegowania_pozarejestrowe CURSOR LOCAL FORWARD_ONLY READ_ONLY FOR\r\n"
            "  SELECT ID_KSIEGOWANIA_ALT FROM KH_KSIEGOWANIA\r\n"
            "   WHERE ID_KLUCZ_OBCY = :ID_REJESTRU_ALT AND MPZ = :MPZ;\r\n"
            "OPEN ksiegowania_pozarejestrowe;\r\n"
            "FETCH NEXT FROM ksiegowania_pozarejestrowe INTO @ID_KSIEGOWANIA_ALT;\r\n"
            "WHILE @@FETCH_STATUS = 0\r\n"
            "BEGIN\r\n"
            "  EXEC @WYNIK = USUN_KSIEGOWANIE @ID_KSIEGOWANIA_ALT = @ID_KSIEGOWANIA_ALT;\r\n"
            "  IF @WYNIK <> 0\r\n"
            "  BEGIN\r\n"
            "    CLOSE ksiegowania_pozarejestrowe;\r\n"
            "    DEALLOCATE ksiegowania_pozarejestrowe;\r\n" +
            zglosBlad +
            "  END;\r\n"
            "  FETCH NEXT FROM ksiegowania_pozarejestrowe INTO @ID_KSIEGOWANIA_ALT;\r\n"
            "END;\r\n"
            "CLOSE ksiegowania_pozarejestrowe;\r\n"
            "DEALLOCATE ksiegowania_pozarejestrowe;\r\n");
    };
    static const std::string numer = zbuduj(BladPozarejestrowych::Numer700013);
    static const std::string kod = zbuduj(BladPozarejestrowych::Kod70013);
    return forma == BladPozarejestrowych::Kod70013 ? kod : numer;
}

}  // namespace dravolen::service
