/*
 * Checks the length first: only a text of exactly 26 bytes reaches the checksum test, whose answer
 * is returned unchanged.
 */
#include "service/sprawdz_iban.h"

#include "platform/text/iban.h"

namespace dravolen::service {

bool SprawdzNumerIBAN(const std::string& konto, std::u16string& blad) {
    if (konto.size() != 26) {
        blad = u"Błędna długość numeru konta bankowego w standardzie IBAN!\r"
               u"Oczekiwano: 26 (wraz z liczbą kontrolną)!";
        return false;
    }
    return text::nrbPoprawny(konto);
}

}  // namespace dravolen::service
