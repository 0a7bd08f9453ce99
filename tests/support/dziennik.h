#pragma once
// A journal table: the calls a posting makes, in order, each with its
// parameters as the component sends them, compared with the journal of the
// test database. A value is the journal's text of it; "NULL" is Null and
// "*" takes any value that is not Null (a new identifier).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "accountingdb/test_control.h"
#include "platform/text/codepage.h"

namespace dravolen::testing {

struct WywolanieDziennika {
    std::string procedura;
    std::vector<std::pair<std::string, std::string>> parametry;
};

inline std::string tekstDziennika(const Value& v) { return v.isNull() ? "NULL" : text::cp1250ToUtf8(v.debugText()); }

// The procedure calls of the journal, without those of the login.
inline std::vector<accountingdb::JournalEntry> wywolaniaProcedur(accountingdb::TestControl control) {
    std::vector<accountingdb::JournalEntry> wynik;
    for (auto& e : control.journal())
        if (e.kind == "call" && e.name != "ZWROC_UZYTKOWNIKA" && e.name != "CONTEXT_INFO_USTAW") wynik.push_back(e);
    return wynik;
}

inline void porownajZDziennikiem(const std::vector<accountingdb::JournalEntry>& dziennik,
                                 const std::vector<WywolanieDziennika>& tabela) {
    ASSERT_EQ(dziennik.size(), tabela.size());
    for (std::size_t n = 0; n < tabela.size(); ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + ": " + tabela[n].procedura);
        ASSERT_EQ(dziennik[n].name, tabela[n].procedura);
        const auto& wyslane = dziennik[n].params;
        ASSERT_EQ(wyslane.size(), tabela[n].parametry.size());
        for (std::size_t i = 0; i < wyslane.size(); ++i) {
            const auto& [nazwa, wartosc] = tabela[n].parametry[i];
            EXPECT_EQ(wyslane[i].first, nazwa);
            if (wartosc == "*")
                EXPECT_FALSE(wyslane[i].second.isNull()) << nazwa;
            else
                EXPECT_EQ(tekstDziennika(wyslane[i].second), wartosc) << nazwa;
        }
    }
}

// The most calls made inside one transaction, and whether every
// transaction that began has ended.
struct Transakcje {
    int najwiecejWywolan = 0;
    bool wszystkieZamkniete = true;
};
inline Transakcje transakcjeDziennika(accountingdb::TestControl control) {
    Transakcje t;
    int otwarte = 0, wywolania = 0;
    for (const auto& e : control.journal()) {
        if (e.op == "BEGIN") ++otwarte, wywolania = 0;
        if (e.op == "COMMIT" || e.op == "ROLLBACK") otwarte = 0;
        if (e.kind == "call" && otwarte > 0) t.najwiecejWywolan = std::max(t.najwiecejWywolan, ++wywolania);
    }
    t.wszystkieZamkniete = otwarte == 0;
    return t;
}

}  // namespace dravolen::testing
