#pragma once
// The one exception type of the data access layer: a failure of a provider
// (its message unchanged) or of a component (the platform's texts).
#include <stdexcept>

namespace dravolen::ado {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dravolen::ado
