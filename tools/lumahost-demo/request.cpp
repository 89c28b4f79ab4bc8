#include "request.h"

#include <algorithm>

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
    // Room for the two commas that may guard the line's ends (below).
    constexpr std::size_t kGuards = 2;
    std::vector<std::string_view> fitting;
    std::size_t length = 0;
    for (const auto& name : names) {
        const std::size_t grown = length + (fitting.empty() ? 0 : 1) + name.size();
        if (grown + 1 + kGuards > kMaxReplyLine) { // the CR counts too
            break;
        }
        fitting.push_back(name);
        length = grown;
    }
    listed = fitting.size();
    // The panel trims the line at both ends, which would cut the blanks off a name there. The
    // newest name without a leading blank goes first; if there is none, an empty first entry
    // keeps the blanks. A trailing comma protects the last name and adds no entry.
    std::string line;
    if (!fitting.empty() && fitting.front().starts_with(' ')) {
        const auto plain = std::ranges::find_if(
            fitting, [](std::string_view name) { return !name.starts_with(' '); });
        if (plain != fitting.end()) {
            std::rotate(fitting.begin(), plain, plain + 1);
        } else {
            line += ',';
        }
    }
    for (std::size_t i = 0; i < fitting.size(); ++i) {
        line += (i > 0 ? "," : "");
        line += fitting[i];
    }
    if (!fitting.empty() && fitting.back().ends_with(' ')) {
        line += ',';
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
