/*
 * Keeps two process-wide atomic counters, one of live objects and one of server locks, and allows
 * unloading just when both read zero.
 */
#include "platform/com/object.h"

namespace dravolen::com::module {
namespace {
std::atomic<long> objects{0};
std::atomic<long> serverLocks{0};
}  // namespace

void objectCreated() { objects.fetch_add(1); }
void objectDestroyed() { objects.fetch_sub(1); }
void lock() { serverLocks.fetch_add(1); }

void unlock() {
    long n = serverLocks.load();
    // A failed exchange reloads n, so the zero test is repeated on the current count.
    while (n > 0 && !serverLocks.compare_exchange_weak(n, n - 1)) {
    }
}

long liveObjects() { return objects.load(); }
long locks() { return serverLocks.load(); }

HRESULT canUnloadNow() { return liveObjects() == 0 && locks() == 0 ? S_OK : S_FALSE; }

}  // namespace dravolen::com::module
