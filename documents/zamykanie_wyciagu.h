#pragma once
// How a bank statement's postings close against the closing account: the
// postings grouped by their bank operation, and the closing postings that
// balance each operation or the whole statement. Pure functions of the
// postings, so that the rules can be read and tested apart from the writes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/currency.h"
#include "service/zamykanie_wb.h"

namespace dravolen::documents {

using text::Currency;

// One posting of the statement as the grouping sees it.
struct KsiegowanieWyciagu {
    std::string idKsiegowania;
    std::string idOperacji;
    std::string mpk;
    Currency wn;
    Currency ma;
    bool anulowane = false;  // counts, but adds nothing to any sum
};

// A posting without an operation: it cannot be closed with any.
class BrakOperacji : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// a + b; std::overflow_error when the sum does not fit a currency value.
Currency Suma(Currency a, Currency b);

// The statement's totals: the debit and credit sums of the postings that
// are not cancelled.
struct SumyWyciagu {
    Currency wn;
    Currency ma;
};
SumyWyciagu Zsumuj(std::span<const KsiegowanieWyciagu> ksiegowania);
// The totals with one more posting (a cancelled one adds nothing);
// std::overflow_error when a sum does not fit a currency value.
void DodajDoSum(SumyWyciagu& sumy, const KsiegowanieWyciagu& k);

// Two operation identifiers name the same operation: GUIDs compared as
// GUIDs, any other text as it is.
bool TaSamaOperacja(const std::string& a, const std::string& b);

// The text two identifiers share exactly when TaSamaOperacja holds for
// them: a GUID in one spelling, any other text as it is. Lets a statement
// of many operations find them by hashing instead of comparing each pair.
std::string KluczOperacji(const std::string& id);

// One record per operation, in the order of their first postings, each
// naming its postings by their index in `ksiegowania`; an operation whose
// postings are split by another's is still one record, ending at its last
// posting. Raises BrakOperacji (its message in Windows-1250, naming the
// posting) for a posting with an empty operation.
service::ListaTZamykanieWB PogrupujOperacje(std::span<const KsiegowanieWyciagu> ksiegowania);

// The same grouping given the postings one at a time, into a list of the
// caller's, so that a statement's postings need not be held together to be
// grouped; it then finds the records by operation identifier.
class GrupowanieOperacji {
public:
    // `idOperacji` answers the operation identifier of the posting at a
    // place given to Dodaj: the texts are read where the postings lie.
    GrupowanieOperacji(service::ListaTZamykanieWB& operacje, std::function<std::string(std::uint32_t)> idOperacji);
    // Adds the posting at place `miejsce`: to its operation's record, which
    // it starts when it is the operation's first; the record's index.
    // Raises BrakOperacji as PogrupujOperacje does.
    std::size_t Dodaj(const KsiegowanieWyciagu& k, std::uint32_t miejsce);
    // The record of the operation, or nullptr.
    const service::TZamykanieWB* Operacja(const std::string& idOperacji) const;

private:
    static constexpr std::uint32_t kPusty = 0xFFFFFFFFu;
    // A slot of the open-addressed table of the records: the record's index
    // and the low bits of its key's hash. The key is made again from the
    // record's first posting to tell apart the operations that share a
    // hash, so that no key is kept for each of many operations.
    struct Miejsce {
        std::uint32_t rekord = kPusty;
        std::uint32_t skrot = 0;
    };
    // The slot of the key, or the empty slot where it would go.
    std::size_t Szukaj(const std::string& klucz, std::size_t skrot) const;
    void Powieksz();

    service::ListaTZamykanieWB& operacje_;
    std::function<std::string(std::uint32_t)> idOperacji_;
    std::vector<Miejsce> miejsca_;
};

// A closing posting on the closing account.
struct KsiegowanieZamykajace {
    std::string idKsiegowania;
    Currency wn;
    Currency ma;
    std::string mpk;
    std::string znacznik;  // @AUTO: "N" per operation, "TWN" and "TMA" per statement
};

// Per operation, written right after the operation's last posting: under the
// operation's identifier, the sides swapped, the MPK of its first posting;
// none for an operation whose sums are both 0.
std::optional<KsiegowanieZamykajace> ZamkniecieOperacji(const service::TZamykanieWB& operacja,
                                                        const std::string& idOperacji, const std::string& mpk);

// Per statement, written after the last posting: a "TWN" posting of the
// credit total on the debit side and a "TMA" posting of the debit total on
// the credit side, under new identifiers and the statement's MPZ, each only
// when its total is not 0.
std::vector<KsiegowanieZamykajace> ZamknieciaWyciagu(const SumyWyciagu& sumy, const std::string& mpz,
                                                     const std::function<std::string()>& nowyIdentyfikator);

}  // namespace dravolen::documents
