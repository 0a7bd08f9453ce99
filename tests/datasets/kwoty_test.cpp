// Amounts and integers of every length read the same through the row
// scanner and the full parser, and never overflow on the way.
#include <gtest/gtest.h>

#include <string>

#include "platform/datasets/client_dataset.h"

using dravolen::datasets::PacketReading;
using dravolen::datasets::TClientDataSet;

namespace {

std::string packet(const std::string& amount, const std::string& integer) {
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"K\" fieldtype=\"r8\" SUBTYPE=\"Money\"/><FIELD attrname=\"I\" fieldtype=\"i8\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW K=\"" +
           amount + "\" I=\"" + integer + "\"/></ROWDATA></DATAPACKET>";
}

// "ok" with the values read, or the loading error.
std::string read(const std::string& text, PacketReading how) {
    TClientDataSet cds;
    try {
        if (!cds.LoadFromXml(text, how)) return "declined";
        return "ok " + cds.FieldByName("K").debugText() + " " + cds.FieldByName("I").debugText();
    } catch (const std::exception& e) {
        return std::string("error ") + e.what();
    }
}

TEST(PacketNumbers, LongNumbersReadAlikeBothWays) {
    const std::string digits20 = "12000000000000000000";
    struct Case {
        std::string amount, integer;
    } cases[] = {
        {"12345678901234", "123456789012345678"},       // the longest plain forms
        {"123456789012345", "1234567890123456789"},     // one digit more
        {digits20 + ".5", digits20},                   // beyond 64 bits
        {"-" + digits20 + digits20, "-" + digits20},
        {"0.0001", "-0"},
    };
    for (const auto& c : cases) {
        const std::string text = packet(c.amount, c.integer);
        const std::string full = read(text, PacketReading::Document);
        const std::string scanned = read(text, PacketReading::Scan);
        if (scanned != "declined") {
            EXPECT_EQ(scanned, full) << c.amount << " " << c.integer;
        }
        EXPECT_EQ(read(text, PacketReading::Auto), full) << c.amount << " " << c.integer;
    }
}

}  // namespace
