/*
 * Keeps one context pointer per thread; each scope saves the pointer it replaces, so nested scopes
 * must end in reverse order for the outer context to return.
 */
#include "platform/com/object_context.h"

namespace dravolen::com {
namespace {
thread_local ObjectContext* installed = nullptr;
}

ObjectContext* ObjectContext::current() { return installed; }

bool objectContextIsInTransaction() { return installed && installed->IsInTransaction(); }

void objectContextSetAbort() {
    if (installed) installed->SetAbort();
}

ScopedObjectContext::ScopedObjectContext(ObjectContext& context) : previous_(installed) {
    installed = &context;
}

ScopedObjectContext::~ScopedObjectContext() { installed = previous_; }

}  // namespace dravolen::com
