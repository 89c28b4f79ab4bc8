/*
 * Runs the exchanges with the server over a TcpClient: asking for a scan, refilling the image list
 * and fetching one file. Each exchange opens a fresh connection, sends one command line, takes the
 * reply and closes. When a step throws, the connection may stay open; the next
 * OpenServerConnection closes it before connecting again.
 */
#include "server_link/server_operations.h"

#include "server_link/local_image_path.h"
#include "server_link/part_file.h"
#include "server_link/port_text.h"
#include "server_link/wire_text.h"

namespace lumadesk {

void OpenServerConnection(TcpClient& client, const ServerSettings& settings) {
    if (client.IsConnected()) {
        client.CloseClient();
    }
    client.setHost(settings.host);
    // Bad port text throws here, after the old connection is closed and before a new one is tried.
    client.setPort(ConvertPortText(settings.portText));
    client.ConnectClient();
}

std::string RequestScan(TcpClient& client, const ServerSettings& settings) {
    OpenServerConnection(client, settings);
    client.SendLine("SCN:" + EncodeWireText(settings.workstationId));
    std::string reply = client.ReceiveLine();
    client.CloseClient();
    return reply;
}

void RefreshImageList(TcpClient& client, const ServerSettings& settings, ImageList& list,
                      const std::function<void()>& listEmptied) {
    OpenServerConnection(client, settings);
    client.SendLine("LST:");
    list.clear();
    if (listEmptied) {
        listEmptied();
    }
    const std::string reply = client.ReceiveLine();
    FillImageList(reply, list);
    client.CloseClient();
}

void ReceiveFileReply(TcpClient& client, const std::filesystem::path& localPath) {
    PartFile file(localPath);
    try {
        // One call stops at kMaxBytesPerReceive with the socket still open, so a reply of
        // 3,000,000,000 bytes takes two calls: 2,147,483,647 bytes, then 852,516,353. The server's
        // close also closes the socket here, which ends the loop.
        while (client.IsConnected()) {
            client.ReceiveUntilClosed(
                [&file](const char* data, std::size_t size) { file.write(data, size); });
        }
    } catch (...) {
        try {
            file.close();
        } catch (...) {
            // The receive failure is the one the operator needs to see.
        }
        throw;
    }
    file.commit();
    client.CloseClient();
}

FetchResult FetchSelectedImage(TcpClient& client, const ServerSettings& settings,
                               const std::optional<std::string>& selectedEntry,
                               const std::filesystem::path& programFolder) {
    if (!selectedEntry) {
        return FetchResult{.noSelection = true, .storedPath = {}};
    }
    // Worked out before connecting, so a failure here sends nothing.
    const auto localPath = LocalImagePath(programFolder, *selectedEntry);
    OpenServerConnection(client, settings);
    client.SendLine("PIC:" + *selectedEntry);
    ReceiveFileReply(client, localPath);
    return FetchResult{.noSelection = false, .storedPath = localPath};
}

} // namespace lumadesk
