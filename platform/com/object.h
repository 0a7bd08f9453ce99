#pragma once
// Reference-counted COM objects and the module-wide counts of live objects
// and server locks from which DllCanUnloadNow answers.
#include <atomic>

#include "platform/com/interfaces.h"

namespace dravolen::com {

namespace module {
void objectCreated();
void objectDestroyed();
void lock();
void unlock();  // never below zero
long liveObjects();
long locks();
// S_OK when no object lives and no lock is held, else S_FALSE.
HRESULT canUnloadNow();
}  // namespace module

// Implements IUnknown for an object serving `Interfaces...` (each with its
// `iid` and `BaseInterface` chain). An object starts with one reference, the
// creator's; the destructor runs when the last reference goes. The virtual
// destructor comes after the interfaces' slots and does not disturb them.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() { module::objectCreated(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() { module::objectDestroyed(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        void* found = nullptr;
        ((interfaceIs<Interfaces>(riid) && (found = static_cast<Interfaces*>(this))) || ...);
        *ppv = found;
        if (!found) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// Holds one interface reference and releases it when it goes.
template <class I>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller owns.
    explicit ComPtr(I* p) : p_(p) {}
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ComPtr& operator=(ComPtr&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // Slot for a call that hands out a reference.
    void** out() {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    I* detach() {
        I* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    I* p_ = nullptr;
};

}  // namespace dravolen::com
