#pragma once

#include "server_link/image_list.h"
#include "server_link/tcp_client.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumadesk {

// The connection fields of the main window as they stand when an operation starts, as UTF-8
// text; the workstation id goes on the wire in Windows-1252 (see wire_text.h).
struct ServerSettings {
    std::string host = "127.0.0.1";
    std::string portText = "8090";
    std::string workstationId = "idpostaz_";
};

inline constexpr std::string_view kNoSelectionMessage =
    "Impossibile procedere se non selezioni una immagine da prelevare !";

// Closes a connection an earlier failure left open, sets host and port, and connects.
void OpenServerConnection(TcpClient& client, const ServerSettings& settings);

// Asks the server to scan a new document for the workstation; returns its reply line in wire
// bytes. List entries stay in wire bytes too, and a fetch sends its entry back exactly so.
std::string RequestScan(TcpClient& client, const ServerSettings& settings);

// Refills list with the server's image list. A failure before the request is sent leaves the
// old entries; a failure after it leaves the list empty. listEmptied, when given, is told the
// moment the list is emptied (the request has gone out), so a window can show it empty while
// the reply is awaited.
void RefreshImageList(TcpClient& client, const ServerSettings& settings, ImageList& list,
                      const std::function<void()>& listEmptied = {});

struct FetchResult {
    bool noSelection = false;         // nothing was selected: nothing sent, nothing touched
    std::filesystem::path storedPath; // the complete file, when something was selected
};

// Fetches the selected entry into programFolder under its bare file name.
FetchResult FetchSelectedImage(TcpClient& client, const ServerSettings& settings,
                               const std::optional<std::string>& selectedEntry,
                               const std::filesystem::path& programFolder);

// Receives a file reply into localPath through its .part file; see PartFile.
void ReceiveFileReply(TcpClient& client, const std::filesystem::path& localPath);

} // namespace lumadesk
