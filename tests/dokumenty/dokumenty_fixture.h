#pragma once
// The document postings called through IDispatch by name over the demo
// database, with small builders of their data packets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/text/oledate.h"
#include "tests/support/service_fixture.h"
#include "tests/support/wywolanie.h"

namespace dravolen::testing {

inline DateTime dzien(int y, int m, int d) {
    text::OleDate out = 0;
    text::encodeDate({y, m, d, 0, 0, 0, 0}, out);
    return DateTime{out};
}

// A data packet of text fields (and the money fields named), one ROW per
// map of attributes; an attribute left out is Null.
inline std::string pakiet(const std::vector<std::string>& pola, const std::vector<std::string>& kwoty,
                          const std::vector<std::map<std::string, std::string>>& wiersze) {
    std::string f;
    for (const auto& p : pola) f += "<FIELD attrname=\"" + p + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
    for (const auto& k : kwoty) f += "<FIELD attrname=\"" + k + "\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>";
    std::string r;
    for (const auto& w : wiersze) {
        r += "<ROW";
        for (const auto& [nazwa, wartosc] : w) r += " " + nazwa + "=\"" + wartosc + "\"";
        r += "/>";
    }
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + f +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + r + "</ROWDATA></DATAPACKET>";
}

class DokumentyTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        control().clear();
    }
    Wywolanie wywolaj(const std::string& metoda, const std::map<std::string, Value>& argumenty) {
        return testing::wywolaj(object, metoda, argumenty);
    }
    std::int64_t ile(const std::string& sql, const std::vector<Value>& params = {}) {
        return control().query(sql, params).rows.at(0).at(0).asInt();
    }
    // The log lines written under a context.
    int logLines(const std::string& context) {
        const std::string text = log(), mark = "(" + context + ") - ";
        int n = 0;
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++n;
        return n;
    }
    // The transaction commands of the journal, in order.
    std::vector<std::string> transakcje() {
        std::vector<std::string> ops;
        for (const auto& e : control().journal())
            if (e.kind == "command") ops.push_back(e.op);
        return ops;
    }
};

}  // namespace dravolen::testing
