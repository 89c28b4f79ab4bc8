/*
 * Binds a loopback acceptor to port 0, reads the number the system picked and releases it on
 * return.
 */
#include "tests/support/free_port.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace lumadesk::testing {

std::uint16_t ClosedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io,
                                     asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return acceptor.local_endpoint().port();
}

} // namespace lumadesk::testing
