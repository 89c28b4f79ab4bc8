#pragma once

#include <cstdint>

namespace lumadesk::testing {

// A loopback port on which nobody listens: bound once, then released, so a connection to it
// is refused.
std::uint16_t ClosedPort();

} // namespace lumadesk::testing
