#pragma once
// The apartment rule: an object lives on the thread that created it and
// answers calls from any other thread with RPC_E_WRONG_THREAD.
#include <thread>

#include "platform/com/hresult.h"

namespace dravolen::com {

class ApartmentBound {
public:
    bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }
    HRESULT checkApartment() const { return onOwnerThread() ? S_OK : RPC_E_WRONG_THREAD; }

private:
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace dravolen::com
