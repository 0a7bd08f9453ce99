#pragma once
// The rows of the sales posting's data packets, read by field name from the
// current row of the client dataset a packet was loaded into. A field that
// is read must exist in the packet; its value comes as the row holds it,
// Null included.
#include <string_view>

#include "platform/datasets/client_dataset.h"

namespace dravolen::ado {
class TRADOStoredProc;
}

namespace dravolen::sales {

class WierszPakietu {
  public:
    explicit WierszPakietu(datasets::TClientDataSet& cds) : cds_(&cds) {}

  protected:
    const Value& pole(std::string_view nazwa) const { return cds_->FieldByName(nazwa); }
    void zapisz(std::string_view nazwa, const Value& wartosc);

  private:
    datasets::TClientDataSet* cds_;
};

// One VAT position (rows of pPozycje). ID_MPK_NETTO and ID_MPK_VAT are
// written by the posting into its own copy of the packet.
class WierszPozycjiSprzedazy : public WierszPakietu {
  public:
    using WierszPakietu::WierszPakietu;
    const Value& KWOTA_NETTO() const { return pole("KWOTA_NETTO"); }
    const Value& KWOTA_VAT() const { return pole("KWOTA_VAT"); }
    const Value& KONTO_NETTO() const { return pole("KONTO_NETTO"); }
    const Value& KONTO_VAT() const { return pole("KONTO_VAT"); }
    const Value& MPK_NETTO() const { return pole("MPK_NETTO"); }
    const Value& MPK_VAT() const { return pole("MPK_VAT"); }
    const Value& ID_MPK_NETTO() const { return pole("ID_MPK_NETTO"); }
    const Value& ID_MPK_VAT() const { return pole("ID_MPK_VAT"); }
    const Value& SYMBOL_ST_VAT() const { return pole("SYMBOL_ST_VAT"); }
    const Value& KOMENTARZ_NETTO() const { return pole("KOMENTARZ_NETTO"); }
    const Value& KOMENTARZ_VAT() const { return pole("KOMENTARZ_VAT"); }
    const Value& WALUTA_NETTO() const { return pole("WALUTA_NETTO"); }
    const Value& WALUTA_VAT() const { return pole("WALUTA_VAT"); }

    void UstawID_MPK_NETTO(const Value& id) { zapisz("ID_MPK_NETTO", id); }
    void UstawID_MPK_VAT(const Value& id) { zapisz("ID_MPK_VAT", id); }
};

// One posting (rows of pKsiegowania, and of the packets of the documents
// booked with their postings, which also read the key and the cancel flag
// and write the id and the kind of update).
class WierszKsiegowania : public WierszPakietu {
  public:
    using WierszPakietu::WierszPakietu;
    const Value& ID_KSIEGOWANIA_ALT() const { return pole("ID_KSIEGOWANIA_ALT"); }
    const Value& KONTO() const { return pole("KONTO"); }
    const Value& KWOTA_WN() const { return pole("KWOTA_WN"); }
    const Value& KWOTA_MA() const { return pole("KWOTA_MA"); }
    const Value& MPK() const { return pole("MPK"); }
    const Value& KOMENTARZ() const { return pole("KOMENTARZ"); }
    const Value& WYROZNIK() const { return pole("WYROZNIK"); }
    const Value& TRANSAKCJA() const { return pole("TRANSAKCJA"); }
    const Value& KOREKTA() const { return pole("KOREKTA"); }
    const Value& TERMIN_ZAPLATY() const { return pole("TERMIN_ZAPLATY"); }
    const Value& DATA_WYSTAWIENIA() const { return pole("DATA_WYSTAWIENIA"); }
    const Value& ID_KSIEGOWANIA_RK() const { return pole("ID_KSIEGOWANIA_RK"); }
    const Value& AUTO() const { return pole("AUTO"); }
    const Value& ID_KLUCZ_OBCY() const { return pole("ID_KLUCZ_OBCY"); }
    const Value& CZY_ANULOWANA() const { return pole("CZY_ANULOWANA"); }
    const Value& RODZAJ_AKTUALIZACJI() const { return pole("RODZAJ_AKTUALIZACJI"); }

    void UstawID_KSIEGOWANIA_ALT(const Value& id) { zapisz("ID_KSIEGOWANIA_ALT", id); }
    void UstawRODZAJ_AKTUALIZACJI(const Value& rodzaj) { zapisz("RODZAJ_AKTUALIZACJI", rodzaj); }
};

// Sets a posting row filed under a caller's key on a component of
// API_DODAJ_KSIEGOWANIE_RS: the document, the key and profit centre, the
// row's own values unchanged (Null stays Null); the other parameters go Null.
void UstawKsiegowanieKlucza(ado::TRADOStoredProc& sp, const Value& idDokumentuAlt, const Value& idKluczObcy,
                            const std::string& mpz, const WierszKsiegowania& wiersz);

// A transaction linked to the register's transaction (rows of pTransakcjePowiazane).
class WierszTransakcjiPowiazanej : public WierszPakietu {
  public:
    using WierszPakietu::WierszPakietu;
    const Value& TRANSAKCJA_POWIAZANA() const { return pole("TRANSAKCJA_POWIAZANA"); }
};

// An existing posting to be moved to the register's transaction (rows of
// pKsiegowaniaDoAktualizacji).
class WierszKsiegowaniaDoAktualizacji : public WierszPakietu {
  public:
    using WierszPakietu::WierszPakietu;
    const Value& ID_KSIEGOWANIA() const { return pole("ID_KSIEGOWANIA"); }
};

}  // namespace dravolen::sales
