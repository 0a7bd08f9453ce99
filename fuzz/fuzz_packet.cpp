// Loads any text as a data packet. The direct row scan, where it does not
// decline, must give exactly what the document reader gives. A text that
// loads must walk, take an edit, save, and load again into the same packet.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/datasets/client_dataset.h"

using dravolen::datasets::PacketReading;
using dravolen::datasets::TClientDataSet;

namespace {

bool sameFields(const TClientDataSet& a, const TClientDataSet& b) {
    if (a.FieldCount() != b.FieldCount() || a.PacketParams() != b.PacketParams()) return false;
    for (int i = 0; i < a.FieldCount(); ++i) {
        const auto& x = a.Fields()[i];
        const auto& y = b.Fields()[i];
        if (x.name != y.name || x.kind != y.kind || x.width != y.width || x.decimals != y.decimals ||
            x.hasDecimals != y.hasDecimals || x.subtype != y.subtype || x.required != y.required ||
            x.readOnly != y.readOnly || x.hidden != y.hidden || x.otherAttributes != y.otherAttributes || x.properties != y.properties)
            return false;
    }
    return true;
}

// Rows, values and change log of two loads of one packet.
bool sameContent(TClientDataSet& a, TClientDataSet& b) {
    if (!sameFields(a, b) || a.RecordCount() != b.RecordCount() || a.ChangeCount() != b.ChangeCount()) return false;
    a.First();
    b.First();
    for (; !a.Eof(); a.Next(), b.Next()) {
        if (b.Eof()) return false;
        for (int i = 0; i < a.FieldCount(); ++i)
            if (!(a.FieldValue(i) == b.FieldValue(i))) return false;
    }
    return b.Eof() && a.SaveToXml() == b.SaveToXml();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string packet(reinterpret_cast<const char*>(data), size);
    TClientDataSet read("cds");
    bool readLoaded = true;
    std::string readError;
    try {
        read.LoadFromXml(packet, PacketReading::Document);
    } catch (const dravolen::datasets::DataSetError& e) {
        readLoaded = false;
        readError = e.what();
    }
    TClientDataSet scanned("cds");
    bool scanAccepted;
    try {
        // The fuzzer's own bytes, with nothing after them: a read past the
        // end of the text is caught.
        scanAccepted = scanned.LoadFromXml(std::string_view(reinterpret_cast<const char*>(data), size),
                                           PacketReading::Scan);
    } catch (...) {
        std::abort();  // the scan declines, it never fails
    }
    if (scanAccepted && (!readLoaded || !sameContent(read, scanned))) std::abort();

    TClientDataSet ds("cds");
    try {
        ds.LoadFromXml(packet);
    } catch (const dravolen::datasets::DataSetError& e) {
        if (readLoaded || readError != e.what()) std::abort();
        return 0;
    }
    if (!readLoaded) std::abort();
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i) (void)ds.FieldValue(i).debugText();
    // An edit to Null has no form in a modified ROW (a value left out there
    // means unchanged), so the edit assigns a value.
    ds.First();
    if (!ds.Eof() && ds.FieldCount() > 0 && !ds.FieldValue(ds.FieldCount() - 1).isNull()) {
        dravolen::Value value = ds.FieldValue(ds.FieldCount() - 1);
        ds.Edit();
        try {
            ds.SetFieldValue(ds.Fields()[0].name, value);
        } catch (const std::exception&) {
            // a value of another type need not fit
        }
        ds.Post();
    }
    std::string saved = ds.SaveToXml();
    TClientDataSet again;
    try {
        again.LoadFromXml(saved);
    } catch (const std::exception&) {
        std::abort();  // what we write must load
    }
    if (again.SaveToXml() != saved || again.RecordCount() != ds.RecordCount()) std::abort();
    return 0;
}
