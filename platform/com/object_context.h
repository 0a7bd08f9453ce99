#pragma once
// The COM+ object context of the current call: whether it runs inside a
// transaction, and the vote to abort it. Absent unless installed for the
// thread (outside COM+): then IsInTransaction is false and SetAbort does nothing.
namespace dravolen::com {

class ObjectContext {
public:
    explicit ObjectContext(bool inTransaction) : inTransaction_(inTransaction) {}

    bool IsInTransaction() const { return inTransaction_; }
    void SetAbort() { ++abortVotes_; }
    int abortVotes() const { return abortVotes_; }

    // The context installed for this thread, or nullptr.
    static ObjectContext* current();

private:
    bool inTransaction_;
    int abortVotes_ = 0;
};

// What the methods call: the current context's answer, or the absent one's.
bool objectContextIsInTransaction();
void objectContextSetAbort();

// Installs a context for this thread while it lives, then restores the previous one.
class ScopedObjectContext {
public:
    explicit ScopedObjectContext(ObjectContext& context);
    ~ScopedObjectContext();
    ScopedObjectContext(const ScopedObjectContext&) = delete;
    ScopedObjectContext& operator=(const ScopedObjectContext&) = delete;

private:
    ObjectContext* previous_;
};

}  // namespace dravolen::com
