#pragma once
// The size bound of a data packet, for the dataset that loads one and for a
// caller that would rather not hand over what cannot load.
#include <cstddef>

namespace dravolen::datasets {

// The largest packet text that loads, in bytes of its 8-bit form (one per
// character), and the error beyond it.
inline constexpr std::size_t kMaxPacketBytes = 256u << 20;
inline constexpr const char* kPacketTooLarge = "Data packet too large";

}  // namespace dravolen::datasets
