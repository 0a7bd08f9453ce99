/*
 * Keeps a process-wide table from upper-cased provider name to session factory. Registering,
 * asking and opening all fold the name the same way and take the same mutex, so they may run on
 * several threads. A session is made by looking up the factory and calling it with the connection
 * values.
 */
#include "platform/ado/provider.h"

#include <map>
#include <mutex>

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::ado {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ProviderFactory> factories;  // by upper-case name
};

// Built on first use, so a registration made during another file's static initialisation already
// finds the map.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

int RowSet::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (text::equalsNoCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

void registerProvider(const std::string& name, ProviderFactory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[text::upperAscii(name)] = std::move(factory);
}

bool hasProvider(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(text::upperAscii(name)) > 0;
}

std::unique_ptr<Session> openSession(std::string_view provider, const ConnectionString& values,
                                     const SessionOptions& options) {
    // Copied under the lock and called after it: a slow connect does not hold up other threads,
    // and a factory may itself use the registry without deadlock.
    ProviderFactory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(text::upperAscii(provider));
        if (it == r.factories.end())
            throw DatabaseError("Provider '" + std::string(provider) + "' is not known");
        factory = it->second;
    }
    return factory(values, options);
}

}  // namespace dravolen::ado
