/*
 * Runs a stored procedure for a COM caller over a connection that the object only borrows. The
 * call checks its pointers, then the connection, then the procedure's name, then the declared
 * parameters against the number of values, and only after that converts the values and executes.
 * Outputs are written back into the caller's own array. A refusal after the pointer check is an
 * HRESULT with its text in blad, and standard exceptions raised by the work are turned into the
 * same form.
 */
#include "service/polaczenie_bazy.h"

#include <stdexcept>

#include "platform/ado/param_values.h"
#include "platform/ado/stored_proc.h"
#include "platform/com/bstr.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"

namespace dravolen::service {
namespace {

// A procedure name is an identifier; nothing else reaches the database.
bool nazwaProcedury(std::string_view nazwa) {
    if (nazwa.empty() || nazwa.size() > 128) return false;
    for (char c : nazwa)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    // A digit may stand anywhere but first: "Raport_2" passes, "2Raport" does not.
    return !(nazwa[0] >= '0' && nazwa[0] <= '9');
}

}  // namespace

com::HRESULT PolaczenieBazy::WykonajProcedure(com::BSTR procedura, com::BSTR deklaracja, com::VARIANT* wartosci,
                                              com::ULONG ile, com::LONG* wartoscZwrotna, com::BSTR* blad) {
    // Without both output pointers there is nowhere to put an answer, so this refusal carries no
    // text. A null array is accepted when ile is 0.
    if (!wartoscZwrotna || !blad || (ile > 0 && !wartosci)) return com::E_POINTER;
    *blad = nullptr;
    *wartoscZwrotna = 0;
    auto odmowa = [&](com::HRESULT kod, const std::string& komunikat) {
        *blad = com::allocBstr(text::cp1250ToUtf16(komunikat));
        return kod;
    };
    if (!polaczenie_ || !polaczenie_->connected())
        return odmowa(com::E_UNEXPECTED, text::utf8ToCp1250("Połączenie z bazą nie jest już dostępne"));
    try {
        const std::string nazwa = text::utf16ToCp1250(com::bstrView(procedura));
        if (!nazwaProcedury(nazwa)) return odmowa(com::E_INVALIDARG, "Invalid procedure name '" + nazwa + "'");
        std::vector<ado::ParamSpec> parametry = ado::parseParamList(text::utf16ToCp1250(com::bstrView(deklaracja)));
        // Values are matched to the declaration by position, and both loops below index the two
        // with the same i, so the counts must be equal.
        if (parametry.size() != ile)
            return odmowa(com::E_INVALIDARG, "The procedure " + nazwa + " declares " + std::to_string(parametry.size()) +
                                                 " parameters, " + std::to_string(ile) + " values given");
        ado::TRADOStoredProc sp(*polaczenie_, "sp" + nazwa, nazwa + ";1", parametry);
        sp.beginExecution();
        for (com::ULONG i = 0; i < ile; ++i)
            if (parametry[i].direction != ado::Direction::Output)
                sp.setParam(parametry[i].name, com::valueFromVariant(wartosci[i]));
        sp.execProc();
        for (com::ULONG i = 0; i < ile; ++i)
            if (parametry[i].direction != ado::Direction::Input) {
                // What the caller's VARIANT held is released before it is overwritten; otherwise a
                // string in it would leak. Pure inputs keep the caller's value.
                com::VariantClear(&wartosci[i]);
                wartosci[i] = com::variantFromValue(sp.param(parametry[i].name));
            }
        const Value& zwrotna = sp.param("@RETURN_VALUE");
        *wartoscZwrotna = zwrotna.isNull() ? 0 : zwrotna.asInt32();
        return com::S_OK;
    } catch (const std::exception& e) {
        return odmowa(com::E_FAIL, e.what());
    }
}

}  // namespace dravolen::service
