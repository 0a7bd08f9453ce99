/*
 * Holds one cursor value shared by all threads; the last store wins.
 */
#include "platform/ado/screen_cursor.h"

#include <atomic>

namespace dravolen::ado {
namespace {
std::atomic<ScreenCursor> current{ScreenCursor::Default};
}

ScreenCursor screenCursor() { return current.load(); }
void setScreenCursor(ScreenCursor cursor) { current.store(cursor); }

}  // namespace dravolen::ado
