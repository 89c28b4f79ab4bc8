#include "request.h"

namespace lumadesk::demo {

Request ParseRequest(std::string_view line) {
    struct Word {
        std::string_view text;
        CommandKind kind;
    };
    static constexpr Word kWords[] = {
        {"SCN:", CommandKind::Scan}, {"LST:", CommandKind::List}, {"PIC:", CommandKind::Picture}};
    for (const Word& word : kWords) {
        if (line.starts_with(word.text)) {
            return {word.kind, std::string(line.substr(word.text.size()))};
        }
    }
    return {CommandKind::Unknown, std::string(line)};
}

std::string ListLine(const std::vector<std::string>& names, std::size_t& listed) {
    std::string line;
    listed = 0;
    for (const auto& name : names) {
        const std::size_t grown = line.size() + (listed > 0 ? 1 : 0) + name.size();
        if (grown + 1 > kMaxReplyLine) { // the CR counts too
            break;
        }
        line += (listed > 0 ? "," : "") + name;
        ++listed;
    }
    return line + "\r\n";
}

std::string ScanDoneLine(std::string_view fileName) {
    return "Scansione completata: " + std::string(fileName) + "\r\n";
}

std::string ScanFailedLine(std::string_view reason) {
    return "Errore di scansione: " + std::string(reason) + "\r\n";
}

std::string UnknownCommandLine() {
    return "Comando sconosciuto\r\n";
}

} // namespace lumadesk::demo
