#pragma once
// The dataset behind the stored-procedure and query components: rows read
// in full when opened (a static cursor), a current row, fields by name,
// and the keeping of the client-side sort order across close and reopen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/provider.h"

namespace dravolen::ado {

class Dataset {
public:
    // With fields declared, only those are reachable and each value takes
    // its field's type; a declared field the rows lack fails the open.
    Dataset(Connection& connection, std::string name, std::vector<FieldSpec> fields = {});
    virtual ~Dataset() = default;
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& name() const { return name_; }
    Connection& connection() { return *connection_; }

    // Closed also when the connection was closed since the open.
    bool active() const;
    // Opening an open dataset does nothing.
    void open();
    void close();

    void first();
    void next();
    bool eof() const;
    int recordCount() const;
    // "<name>: Field '<field>' not found" for a name the rows lack.
    Value fieldByName(std::string_view field) const;
    const RowSet& rows() const { return rows_; }

    // The client-side sort text ("FIELD [ASC|DESC], ..."); empty: unsorted.
    // Setting it needs an open dataset.
    const std::u16string& sort() const { return sort_; }
    void setSort(std::u16string_view sort);

    bool ZachowajSortowanie = true;
    std::u16string SortowanieZapamietane;
    std::u16string SortowaniePrzedOtwarciem;
    std::string SortowaniePrzyZamknieciu;

protected:
    // Reads the rows of one open from the database.
    virtual RowSet fetchRows() = 0;
    virtual void doBeforeOpen();
    virtual void doAfterOpen();
    virtual void doBeforeClose();
    // Raises DatabaseError with the component's name and ": " before the text.
    [[noreturn]] void fail(const std::string& message) const;

private:
    void applySort();

    Connection* connection_;
    std::string name_;
    std::vector<FieldSpec> declaredFields_;
    RowSet rows_;
    std::vector<size_t> order_;  // row positions in the sort order
    size_t current_ = 0;
    bool opened_ = false;
    std::uint64_t openGeneration_ = 0;
    std::u16string sort_;
};

}  // namespace dravolen::ado
