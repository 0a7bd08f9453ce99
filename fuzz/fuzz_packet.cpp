// Loads any text as a data packet. A text that loads must walk, take an
// edit, save, and load again into the same packet.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/datasets/client_dataset.h"

using dravolen::datasets::TClientDataSet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TClientDataSet ds("cds");
    try {
        ds.LoadFromXml(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const dravolen::datasets::DataSetError&) {
        return 0;
    }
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
