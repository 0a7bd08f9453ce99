#pragma once
// The thin layer between the interface's COM parameters and the method
// bodies: COM strings in as the service's 8-bit texts, and the bodies'
// answers back into the [out] and [in, out] strings.
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/text/codepage.h"

namespace dravolen::service {

// A COM string as a Windows-1250 text ("?" for what the code page lacks).
inline std::string TekstZCom(com::BSTR tekst) { return text::utf16ToCp1250(com::bstrView(tekst)); }

// Replaces the string an [out] or [in, out] parameter holds with a UTF-16
// text; the empty text leaves the empty string.
inline void UstawTekstCom(com::BSTR* cel, std::u16string_view tekst) {
    com::BSTR nowy = tekst.empty() ? nullptr : com::allocBstr(tekst);
    com::SysFreeString(*cel);
    *cel = nowy;
}

// The same with the service's Windows-1250 text, converted straight into
// the new string (one character a byte).
inline void UstawTekstCom(com::BSTR* cel, std::string_view cp1250) {
    com::BSTR nowy = cp1250.empty() ? nullptr : com::SysAllocStringLen(nullptr, static_cast<com::UINT>(cp1250.size()));
    if (nowy) text::cp1250ToUtf16(cp1250, nowy);
    com::SysFreeString(*cel);
    *cel = nowy;
}

}  // namespace dravolen::service
