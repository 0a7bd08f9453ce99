#include "service/pakiety.h"

#include "platform/text/codepage.h"

namespace dravolen::service {

void WczytajPakiet(datasets::TClientDataSet& cds, std::u16string_view pakiet) {
    cds.LoadFromXml(text::utf16ToCp1250(pakiet));
}

bool PakietPusty(const datasets::TClientDataSet& cds) { return cds.Eof(); }

void ZapiszPoleWiersza(datasets::TClientDataSet& cds, std::string_view pole, const Value& wartosc) {
    cds.Edit();
    cds.SetFieldValue(pole, wartosc);
    cds.Post();
}

std::u16string ZwrocPakiet(datasets::TClientDataSet& cds) {
    std::u16string pakiet = text::cp1250ToUtf16(cds.SaveToXml());
    cds.Close();
    return pakiet;
}

std::string UstawKodowanieXml(std::string_view xml) {
    static constexpr std::string_view szukany = "?xml version=\"1.0\"";
    static constexpr std::string_view zamiana = "?xml version=\"1.0\" encoding=\"windows-1250\" ";
    // The searched text is ASCII, so comparing ASCII letters without case is
    // the whole comparison.
    auto pasuje = [&](std::size_t at) {
        if (xml.size() - at < szukany.size()) return false;
        for (std::size_t k = 0; k < szukany.size(); ++k) {
            char c = xml[at + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c != szukany[k]) return false;
        }
        return true;
    };
    std::string wynik;
    wynik.reserve(xml.size() + zamiana.size());
    std::size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] == '?' && pasuje(i)) {
            wynik += zamiana;
            i += szukany.size();
        } else {
            wynik += xml[i++];
        }
    }
    return wynik;
}

std::string XmlDlaBazy(datasets::TClientDataSet& cds) { return UstawKodowanieXml(cds.SaveToXml()); }

}  // namespace dravolen::service
