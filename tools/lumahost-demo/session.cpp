#include "session.h"

#include "tools/lumahost-demo/connection_table.h"
#include "tools/lumahost-demo/folder_listing.h"
#include "tools/lumahost-demo/request.h"
#include "tools/lumahost-demo/request_log.h"

#include <unistd.h>

#include <cerrno>

namespace lumadesk::demo {

namespace {

// Large files are streamed piece by piece, never held whole.
constexpr std::size_t kPieceSize = 64 * 1024;

// A client that has its whole reply closes at once; one that does not is only holding a place.
constexpr std::chrono::seconds kDrainTimeout{2};

std::string addressOf(const asio::ip::tcp::socket& socket, bool withPort) {
    std::error_code error;
    const auto peer = socket.remote_endpoint(error);
    if (error) {
        return "?";
    }
    return peer.address().to_string() + (withPort ? ":" + std::to_string(peer.port()) : "");
}

} // namespace

Session::Session(asio::ip::tcp::socket socket, const ServingContext& context)
    : m_socket(std::move(socket)), m_deadline(m_socket.get_executor()), m_context(context),
      m_client(addressOf(m_socket, false)), m_peer(addressOf(m_socket, true)) {}

void Session::Start() {
    extendDeadline();
    watchDeadline();
    asio::async_read_until(m_socket, asio::dynamic_buffer(m_input, kMaxCommandLine), '\n',
                           [self = shared_from_this()](std::error_code error, std::size_t length) {
                               self->onCommandLine(error, length);
                           });
}

void Session::Evict() {
    asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        if (self->m_socket.is_open()) {
            LogRequest(self->m_peer, "dropped: too many connections");
            // A file reply cut here resets, as it is armed to; a reply already sent (draining)
            // still reaches its client whole after this close.
            self->closeNow();
        }
    });
}

void Session::CloseForStop() {
    if (m_socket.is_open()) {
        if (m_image) {
            LogRequest(m_peer, "server stopping mid-reply, connection reset");
        }
        closeNow();
    }
}

void Session::onCommandLine(std::error_code error, std::size_t lineLength) {
    if (error) {
        if (error != asio::error::operation_aborted) {
            LogRequest(m_peer, error == asio::error::not_found
                                   ? "command line longer than " + std::to_string(kMaxCommandLine) +
                                         " bytes, dropped"
                                   : "left before a whole command line (" + error.message() + ")");
        }
        closeNow();
        return;
    }
    std::string_view line(m_input.data(), lineLength - 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    const Request request = ParseRequest(line);
    m_input.erase(0, lineLength);
    m_context.connections.SetPhase(this, ConnectionTable::Phase::Busy);
    switch (request.kind) {
    case CommandKind::List:
        list();
        break;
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

void Session::list() {
    // The listing may come from another thread; the reply is sent from this connection's own.
    m_context.listing.Request([self = shared_from_this()](FolderListing::Names names) {
        asio::post(self->m_socket.get_executor(), [self, names = std::move(names)] {
            if (!self->m_socket.is_open()) {
                return;
            }
            std::size_t listed = 0;
            std::string reply = ListLine(*names, listed);
            LogRequest(self->m_peer,
                       "LST: " + std::to_string(names->size()) + " image(s)" +
                           (listed < names->size()
                                ? ", the newest " + std::to_string(listed) + " fit the line"
                                : ""));
            self->answer(std::move(reply));
        });
    });
}

void Session::answer(std::string line) {
    m_reply = std::move(line);
    extendDeadline();
    asio::async_write(m_socket, asio::buffer(m_reply),
                      [self = shared_from_this()](std::error_code error, std::size_t) {
                          self->settleScanLine();
                          if (error) {
                              self->closeNow();
                          } else {
                              self->endGracefully();
                          }
                      });
}

void Session::scan(std::string stationId) {
    m_stationId = std::move(stationId);
    auto admission = m_context.scans.Enqueue(
        m_stationId, m_client, [weak = weak_from_this()](const ScanOutcome& outcome) {
            // Only the departure watch keeps a waiting session alive, so a session that has
            // ended is not kept by its scan.
            if (auto self = weak.lock()) {
                asio::post(self->m_socket.get_executor(),
                           [self, outcome] { self->onScanEnded(outcome); });
            }
        });
    if (!admission.ticket) {
        LogRequest(m_peer, "SCN:" + m_stationId + " refused: " + admission.refusal);
        answer(ScanFailedLine(admission.refusal));
        return;
    }
    LogRequest(m_peer,
               "SCN:" + m_stationId + " queued, " + std::to_string(admission.ahead) + " ahead");
    m_scan = std::move(admission.ticket);
    m_owesScanLine = true;
    ++m_context.owedScanLines;
    // A real scanner may take long; the client waits for its line, so no deadline meanwhile.
    suspendDeadline();
    watchForDeparture();
}

// The panel sends nothing after its command, so the end of its data while it waits means it
// has gone: its scan leaves the line, or is cancelled if it is running.
void Session::watchForDeparture() {
    m_socket.async_read_some(
        asio::buffer(m_watch), [self = shared_from_this()](std::error_code error, std::size_t) {
            if (!self->m_scan) {
                return; // answered meanwhile
            }
            if (!error) {
                self->watchForDeparture();
                return;
            }
            LogRequest(self->m_peer, "SCN:" + self->m_stationId +
                                         " withdrawn: the client left before its scan ended");
            self->m_context.scans.Withdraw(self->m_scan);
            self->m_scan.reset();
            self->closeNow();
        });
}

void Session::onScanEnded(const ScanOutcome& outcome) {
    if (!m_scan) {
        return; // the client has gone
    }
    m_scan.reset();
    std::error_code ignored;
    m_socket.cancel(ignored); // ends the departure watch
    switch (outcome.kind) {
    case ScanOutcome::Kind::Stored:
        LogRequest(m_peer, "SCN:" + m_stationId + " -> " + outcome.text);
        answer(ScanDoneLine(outcome.text));
        break;
    case ScanOutcome::Kind::Failed:
    case ScanOutcome::Kind::Cancelled:
        LogRequest(m_peer, "SCN:" + m_stationId + " failed: " + outcome.text);
        answer(ScanFailedLine(outcome.text));
        break;
    }
}

void Session::sendPicture(const std::string& name) {
    m_image = m_context.folder.Open(name);
    if (!m_image) {
        // A close would be read as an empty picture and stored over the client's good copy.
        resetConnection("PIC:" + name + " refused: not a served image");
        return;
    }
    LogRequest(m_peer, "PIC:" + name);
    std::error_code ignored;
    m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
    m_piece.resize(kPieceSize);
    sendNextPiece();
}

void Session::sendNextPiece() {
    ssize_t length = 0;
    do {
        length = ::read(m_image->descriptor.get(), m_piece.data(), m_piece.size());
    } while (length < 0 && errno == EINTR);
    if (length < 0) {
        resetConnection("read failure");
        return;
    }
    if (length == 0) {
        if (m_sent < m_image->size) {
            // The file shrank while it was served: the client must not take the cut file for
            // a whole one.
            resetConnection("file shrank while served");
            return;
        }
        m_image.reset();
        // The last byte is out: from here the end of the reply is a graceful close.
        std::error_code ignored;
        m_socket.set_option(asio::socket_base::linger(false, 0), ignored);
        endGracefully();
        return;
    }
    m_context.connections.ReportSent(this, m_sent);
    m_sent += static_cast<std::uint64_t>(length);
    extendDeadline();
    asio::async_write(m_socket, asio::buffer(m_piece.data(), static_cast<std::size_t>(length)),
                      [self = shared_from_this()](std::error_code error, std::size_t) {
                          if (error) {
                              LogRequest(self->m_peer, "client left: " + error.message());
                              self->closeNow();
                          } else {
                              self->sendNextPiece();
                          }
                      });
}

// A reset, not a close, tells the client that the reply is not whole.
void Session::resetConnection(const std::string& why) {
    LogRequest(m_peer, why + ", connection reset");
    std::error_code ignored;
    m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
    closeNow();
}

void Session::endGracefully() {
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    m_context.connections.SetPhase(this, ConnectionTable::Phase::Draining);
    m_deadline.expires_after(
        std::min<std::chrono::steady_clock::duration>(kDrainTimeout, m_context.idleTimeout));
    drainUntilClosed();
}

void Session::settleScanLine() {
    if (m_owesScanLine) {
        m_owesScanLine = false;
        --m_context.owedScanLines;
    }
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
    m_context.connections.Remove(this);
    settleScanLine();
    if (m_scan) {
        m_context.scans.Withdraw(m_scan);
        m_scan.reset();
    }
    m_image.reset();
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
