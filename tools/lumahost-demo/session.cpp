#include "session.h"

#include "base/failure.h"
#include "tools/lumahost-demo/image_folder.h"
#include "tools/lumahost-demo/request.h"
#include "tools/lumahost-demo/request_log.h"
#include "tools/lumahost-demo/scanner.h"

namespace lumadesk::demo {

namespace {

// Large files are streamed piece by piece, never held whole.
constexpr std::size_t kPieceSize = 64 * 1024;

std::string peerOf(const asio::ip::tcp::socket& socket) {
    std::error_code error;
    const auto peer = socket.remote_endpoint(error);
    return error ? std::string("?")
                 : peer.address().to_string() + ":" + std::to_string(peer.port());
}

std::string joined(const std::vector<std::string>& names) {
    std::string line;
    for (const auto& name : names) {
        line += (line.empty() ? "" : ",") + name;
    }
    return line;
}

} // namespace

Session::Session(asio::ip::tcp::socket socket, const ServingContext& context)
    : m_socket(std::move(socket)), m_deadline(m_socket.get_executor()), m_context(context),
      m_peer(peerOf(m_socket)) {}

void Session::Start() {
    extendDeadline();
    watchDeadline();
    asio::async_read_until(m_socket, asio::dynamic_buffer(m_input, kMaxCommandLine), '\n',
                           [self = shared_from_this()](std::error_code error, std::size_t length) {
                               self->onCommandLine(error, length);
                           });
}

void Session::onCommandLine(std::error_code error, std::size_t lineLength) {
    if (error) {
        LogRequest(m_peer, error == asio::error::not_found
                               ? "command line longer than " + std::to_string(kMaxCommandLine) +
                                     " bytes, dropped"
                               : "left before a whole command line (" + error.message() + ")");
        closeNow();
        return;
    }
    std::string_view line(m_input.data(), lineLength - 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    const Request request = ParseRequest(line);
    switch (request.kind) {
    case CommandKind::List: {
        const auto names = m_context.folder.List();
        LogRequest(m_peer, "LST: " + std::to_string(names.size()) + " image(s)");
        answer(joined(names) + "\r\n");
        break;
    }
    case CommandKind::Picture:
        sendPicture(request.argument);
        break;
    case CommandKind::Scan:
        scan(request.argument);
        break;
    case CommandKind::Unknown:
        LogRequest(m_peer, "unknown command: " + request.argument);
        answer(UnknownCommandLine());
        break;
    }
}

void Session::answer(std::string line) {
    m_reply = std::move(line);
    extendDeadline();
    asio::async_write(m_socket, asio::buffer(m_reply),
                      [self = shared_from_this()](std::error_code error, std::size_t) {
                          if (error) {
                              self->closeNow();
                          } else {
                              self->endGracefully();
                          }
                      });
}

void Session::scan(std::string stationId) {
    // A real scanner may take long; the client waits for its line, so no deadline meanwhile.
    suspendDeadline();
    asio::post(m_context.scanQueue, [self = shared_from_this(), stationId = std::move(stationId)] {
        std::string reply;
        try {
            const std::string name = self->m_context.scanner.Scan(stationId);
            LogRequest(self->m_peer, "SCN:" + stationId + " -> " + name);
            reply = ScanDoneLine(name);
        } catch (const std::exception& failure) {
            LogRequest(self->m_peer, "SCN:" + stationId + " failed: " + failure.what());
            reply = ScanFailedLine(failure.what());
        }
        asio::post(self->m_socket.get_executor(),
                   [self, reply = std::move(reply)]() mutable { self->answer(std::move(reply)); });
    });
}

void Session::sendPicture(const std::string& name) {
    const auto path = m_context.folder.Resolve(name);
    if (path) {
        m_file.open(*path, std::ios::binary);
    }
    if (!m_file.is_open()) {
        LogRequest(m_peer, "PIC:" + name + " refused: not a served image");
        endGracefully();
        return;
    }
    LogRequest(m_peer, "PIC:" + name);
    m_piece.resize(kPieceSize);
    sendNextPiece();
}

void Session::sendNextPiece() {
    m_file.read(m_piece.data(), static_cast<std::streamsize>(m_piece.size()));
    const auto length = static_cast<std::size_t>(m_file.gcount());
    if (length == 0) {
        if (m_file.bad()) {
            // A cut file must not look complete: a reset tells the client it is not.
            LogRequest(m_peer, "read failure, connection reset");
            m_socket.set_option(asio::socket_base::linger(true, 0));
            closeNow();
            return;
        }
        endGracefully();
        return;
    }
    extendDeadline();
    asio::async_write(m_socket, asio::buffer(m_piece.data(), length),
                      [self = shared_from_this()](std::error_code error, std::size_t) {
                          if (error) {
                              LogRequest(self->m_peer, "client left: " + error.message());
                              self->closeNow();
                          } else {
                              self->sendNextPiece();
                          }
                      });
}

void Session::endGracefully() {
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    extendDeadline();
    drainUntilClosed();
}

// Closing while the client's bytes sit unread would send a reset instead of the end of the
// reply, so whatever the client still sends is read away until it closes too.
void Session::drainUntilClosed() {
    m_piece.resize(1024);
    m_socket.async_read_some(asio::buffer(m_piece),
                             [self = shared_from_this()](std::error_code error, std::size_t) {
                                 if (error) {
                                     self->closeNow();
                                 } else {
                                     self->drainUntilClosed();
                                 }
                             });
}

void Session::closeNow() {
    std::error_code ignored;
    m_socket.close(ignored);
    m_deadline.cancel();
}

void Session::extendDeadline() {
    m_deadline.expires_after(m_context.idleTimeout);
}

void Session::suspendDeadline() {
    m_deadline.expires_at(asio::steady_timer::time_point::max());
}

void Session::watchDeadline() {
    m_deadline.async_wait([self = shared_from_this()](std::error_code) {
        if (!self->m_socket.is_open()) {
            return;
        }
        if (self->m_deadline.expiry() <= asio::steady_timer::clock_type::now()) {
            LogRequest(self->m_peer, "silent for too long, dropped");
            self->closeNow();
            return;
        }
        self->watchDeadline();
    });
}

} // namespace lumadesk::demo
