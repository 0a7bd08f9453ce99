#pragma once
// Packets as a caller's client dataset writes them, for the dataset suites.
#include <string>

namespace dravolen::datasets::testing {

inline const std::string kDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>";

// A packet of the given FIELD elements and ROW elements.
inline std::string packet(const std::string& fields, const std::string& rows, const std::string& params = "<PARAMS/>") {
    return kDeclaration + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields + "</FIELDS>" + params +
           "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

inline const std::string kIdBladFields =
    "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"BLAD\" fieldtype=\"string\" WIDTH=\"256\"/>";

inline const std::string kFiveRows = packet(kIdBladFields,
    "<ROW ID=\"1\" BLAD=\"\"/><ROW ID=\"2\" BLAD=\"\"/><ROW ID=\"3\" BLAD=\"\"/>"
    "<ROW ID=\"4\" BLAD=\"\"/><ROW ID=\"5\" BLAD=\"\"/>");

}  // namespace dravolen::datasets::testing
