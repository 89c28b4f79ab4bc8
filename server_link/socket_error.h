#pragma once

#include "base/failure.h"

#include <string>
#include <system_error>

namespace lumadesk {

// Socket failures are reported with the Windows Sockets numbers and texts the operators and
// the server's documentation know, whatever the local system calls them.
namespace winsock {
inline constexpr int kInterrupted = 10004;
inline constexpr int kAccessDenied = 10013;
inline constexpr int kInvalidArgument = 10022;
inline constexpr int kTooManySockets = 10024;
inline constexpr int kMessageTooLong = 10040;
inline constexpr int kAddressFamilyNotSupported = 10047;
inline constexpr int kAddressInUse = 10048;
inline constexpr int kAddressNotAvailable = 10049;
inline constexpr int kNetworkDown = 10050;
inline constexpr int kNetworkUnreachable = 10051;
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kNoBufferSpace = 10055;
inline constexpr int kAlreadyConnected = 10056;
inline constexpr int kNotConnected = 10057;
inline constexpr int kShutDown = 10058;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostDown = 10064;
inline constexpr int kHostUnreachable = 10065;
inline constexpr int kHostNotFound = 11001;
} // namespace winsock

// The Windows Sockets number that stands for a local error.
int WinsockErrorNumber(const std::error_code& error);

// "Socket Error # 10061\r\nConnection refused." and its kin. A number without a known text
// takes the fallback text.
std::string SocketErrorMessage(int winsockNumber,
                               const std::string& fallbackText = "Unknown socket error.");

Failure SocketFailure(int winsockNumber);
Failure SocketFailure(const std::error_code& error);

} // namespace lumadesk
