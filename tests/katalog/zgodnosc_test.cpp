// Every called component of the catalogue that the embedded database can
// serve has parameters the database's procedure declares, with the same
// type and direction: a call through the component never names a parameter
// the procedure lacks.
#include <gtest/gtest.h>

#include "accountingdb/procedures.h"
#include "platform/text/codepage.h"
#include "service/katalog/katalog_procedur.h"

using namespace dravolen;

TEST(CatalogueAgainstEmbeddedDatabase, EveryServedComponentFitsItsProcedure) {
    int served = 0;
    for (const auto& k : service::KatalogProcedur()) {
        if (!k.wywolywany) continue;
        const accountingdb::ProcedureDef* proc = accountingdb::catalogue().procedure(k.procedura);
        if (!proc) continue;  // not served by the embedded database yet
        ++served;
        for (const auto& p : k.parametry) {
            if (p.direction == ado::Direction::ReturnValue) continue;
            const ado::ParamSpec* found = nullptr;
            for (const auto& q : proc->params)
                if (text::equalsNoCase(q.name, p.name)) found = &q;
            ASSERT_NE(found, nullptr) << k.nazwa << ": " << k.procedura << " has no " << p.name;
            EXPECT_EQ(found->type, p.type) << k.nazwa << " " << p.name;
            EXPECT_EQ(found->direction, p.direction) << k.nazwa << " " << p.name;
        }
    }
    EXPECT_GT(served, 0);
}

// The sizes count as much as the names: a component's text wider than its
// procedure's is cut by the server, a decimal of higher precision does not
// fit it, one of another scale rounds elsewhere. A procedure that serves
// several components declares the widest of them.
TEST(CatalogueAgainstEmbeddedDatabase, EveryServedParameterFitsItsProceduresSize) {
    int compared = 0;
    for (const auto& k : service::KatalogProcedur()) {
        if (!k.wywolywany) continue;
        const accountingdb::ProcedureDef* proc = accountingdb::catalogue().procedure(k.procedura);
        if (!proc) continue;
        for (const auto& p : k.parametry) {
            if (p.direction == ado::Direction::ReturnValue) continue;
            for (const auto& q : proc->params) {
                if (!text::equalsNoCase(q.name, p.name)) continue;
                ++compared;
                EXPECT_LE(p.size, q.size) << k.nazwa << ": " << k.procedura << " " << p.name;
                EXPECT_EQ(p.scale, q.scale) << k.nazwa << ": " << k.procedura << " " << p.name;
            }
        }
    }
    EXPECT_GT(compared, 0);
}
