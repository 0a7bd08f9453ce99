#pragma once
// How a bank statement's postings close against the closing account: the
// postings grouped by their bank operation, and the closing postings that
// balance each operation or the whole statement. Pure functions of the
// postings, so that the rules can be read and tested apart from the writes.
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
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

// One record per operation, in the order of their first postings; an
// operation whose postings are split by another's is still one record,
// ending at its last posting. Raises BrakOperacji (its message in
// Windows-1250, naming the posting) for a posting with an empty operation.
service::ListaTZamykanieWB PogrupujOperacje(std::span<const KsiegowanieWyciagu> ksiegowania);

// The same grouping given the postings one at a time, so that a statement's
// postings need not be held together to be grouped.
class GrupowanieOperacji {
public:
    // The posting's operation's place in the records, which it starts
    // when it is the operation's first. Raises BrakOperacji as
    // PogrupujOperacje does.
    std::size_t Dodaj(const KsiegowanieWyciagu& k);
    service::ListaTZamykanieWB Wynik() && { return std::move(operacje_); }

private:
    service::ListaTZamykanieWB operacje_;
    // The places of the records by the hash of their operation's key: the
    // key is made again from the record to tell apart the operations that
    // share a hash, so that no key is kept for each of many operations.
    std::unordered_multimap<std::size_t, std::size_t> miejsca_;
};

// The records of a statement's operations found by identifier.
class IndeksOperacji {
public:
    explicit IndeksOperacji(const service::ListaTZamykanieWB& operacje);
    // The record of the posting's operation, or nullptr.
    const service::TZamykanieWB* Operacja(const std::string& idOperacji) const;

private:
    // The records by the hash of their operation's key, as in GrupowanieOperacji.
    std::unordered_multimap<std::size_t, const service::TZamykanieWB*> operacje_;
};

// A closing posting on the closing account.
struct KsiegowanieZamykajace {
    // Written right after this posting of the packet; empty: after the last.
    std::string poKsiegowaniu;
    std::string idKsiegowania;
    Currency wn;
    Currency ma;
    std::string mpk;
    std::string znacznik;  // @AUTO: "N" per operation, "TWN" and "TMA" per statement
};

// Per operation: one closing posting after each operation's last posting,
// under the operation's identifier, the sides swapped, the MPK of its first
// posting; none for an operation whose sums are both 0. Per statement: a
// "TWN" posting of the credit total on the debit side and a "TMA" posting
// of the debit total on the credit side, under new identifiers and the
// statement's MPZ, each only when its total is not 0.
std::vector<KsiegowanieZamykajace> KsiegowaniaZamykajace(const service::ListaTZamykanieWB& operacje,
                                                         const SumyWyciagu& sumy, bool kazdaOperacja,
                                                         const std::string& mpz,
                                                         const std::function<std::string()>& nowyIdentyfikator);

}  // namespace dravolen::documents
