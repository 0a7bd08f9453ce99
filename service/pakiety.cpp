#include "service/pakiety.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "platform/text/codepage.h"

namespace dravolen::service {

namespace {

// The packet's length in Windows-1250, where a pair of surrogates is one
// character; counted only for a text that may be too large.
std::size_t dlugoscWCp1250(std::u16string_view pakiet) {
    if (pakiet.size() <= datasets::kMaxPacketBytes) return pakiet.size();
    std::size_t pary = 0;
    for (std::size_t i = 0; i + 1 < pakiet.size(); ++i)
        if (pakiet[i] >= 0xD800 && pakiet[i] <= 0xDBFF && pakiet[i + 1] >= 0xDC00 && pakiet[i + 1] <= 0xDFFF) ++pary, ++i;
    return pakiet.size() - pary;
}

}  // namespace

void WczytajPakiet(datasets::TClientDataSet& cds, std::u16string_view pakiet) {
    // The size bound is checked on the COM string, before a copy is made.
    if (dlugoscWCp1250(pakiet) > datasets::kMaxPacketBytes) {
        cds.Close();
        throw datasets::PacketError(datasets::kPacketTooLarge);
    }
    cds.LoadFromXml(pakiet);
    cds.SetLogChanges(true);
}

void WczytajPakietRoboczy(datasets::TClientDataSet& cds, std::u16string_view pakiet) {
    WczytajPakiet(cds, pakiet);
    cds.SetLogChanges(false);
}

bool PakietPusty(const datasets::TClientDataSet& cds) { return cds.Eof(); }

void ZapiszPoleWiersza(datasets::TClientDataSet& cds, std::string_view pole, const Value& wartosc) {
    cds.Edit();
    cds.SetFieldValue(pole, wartosc);
    cds.Post();
}

std::u16string ZwrocPakiet(datasets::TClientDataSet& cds) {
    // The rows go before the answer is made.
    const std::string xml = cds.SaveToXml();
    cds.Close();
    return text::cp1250ToUtf16(xml);
}

void ZwrocPakietCom(datasets::TClientDataSet& cds, com::BSTR* cel) {
    std::size_t dlugosc = 0;
    cds.SaveToXml([&](std::string_view kawalek) { dlugosc += kawalek.size(); });
    if (dlugosc > std::numeric_limits<com::UINT>::max()) throw std::length_error("Data packet too large");
    // What the parameter held goes first, so that the two are never held
    // together (an [in, out] packet's own text may be as large as the answer).
    com::SysFreeString(*cel);
    *cel = nullptr;
    com::BSTR nowy = nullptr;
    if (dlugosc) {
        nowy = com::SysAllocStringLen(nullptr, static_cast<com::UINT>(dlugosc));
        if (!nowy) throw std::bad_alloc();
    }
    try {
        // One Windows-1250 byte is one UTF-16 unit.
        std::size_t zapisano = 0;
        cds.SaveToXml([&](std::string_view kawalek) {
            if (kawalek.size() > dlugosc - zapisano) throw std::logic_error("Data packet changed while written");
            text::cp1250ToUtf16(kawalek, nowy + zapisano);
            zapisano += kawalek.size();
        });
        if (zapisano != dlugosc) throw std::logic_error("Data packet changed while written");
    } catch (...) {
        com::SysFreeString(nowy);
        throw;
    }
    *cel = nowy;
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
