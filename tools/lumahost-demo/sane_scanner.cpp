/*
 * Runs each scan in a child process and turns the child's one answer into a stored file name or an
 * exception. Scan first sees off the previous child, then starts a new one that writes to a part
 * file, and publishes or discards that file by the answer. A child that has answered stays in
 * m_releasing until the next Scan or the destructor. That member has no lock here, so calls to
 * Scan must not overlap.
 */
#include "sane_scanner.h"

#include "base/failure.h"
#include "tools/lumahost-demo/sane_page.h"
#include "tools/lumahost-demo/sane_scan_child.h"
#include "tools/lumahost-demo/scan_folder_bounds.h"

namespace lumadesk::demo {

namespace {

const char* modeName(ScanMode mode) {
    switch (mode) {
    case ScanMode::Gray:
        return "Gray";
    case ScanMode::Lineart:
        return "Lineart";
    case ScanMode::Color:
        break;
    }
    return "Color";
}

} // namespace

SaneScanner::SaneScanner(std::filesystem::path folder, SaneSettings settings,
                         std::filesystem::path program, SaneChildPatience patience)
    : m_folder(std::move(folder)), m_settings(std::move(settings)), m_program(std::move(program)),
      m_patience(patience) {}

SaneScanner::~SaneScanner() {
    // The server stops: a child still releasing the device gets the cancel time, not the
    // release time.
    if (m_releasing) {
        m_releasing->Stop(m_patience.cancel);
    }
}

// The station's id is not among the arguments; Scan passes it to ChildProcess separately, and the
// child reads it from standard input.
std::vector<std::string> SaneScanner::childArguments(const std::filesystem::path& target) const {
    std::vector<std::string> arguments = {m_program.string(),
                                          "--scan-page-into",
                                          target.string(),
                                          "--scanner",
                                          m_settings.device,
                                          "--resolution",
                                          std::to_string(m_settings.resolution),
                                          "--mode",
                                          modeName(m_settings.mode),
                                          "--quality",
                                          std::to_string(m_settings.quality)};
    if (!m_settings.source.empty()) {
        arguments.insert(arguments.end(), {"--source", m_settings.source});
    }
    for (const auto& [name, value] : m_settings.options) {
        // The pair "brightness" and "10" becomes the two arguments "--scanner-option" and
        // "brightness=10".
        arguments.insert(arguments.end(), {"--scanner-option", name + "=" + value});
    }
    return arguments;
}

void SaneScanner::endPreviousChild() {
    // With the default patience this waits up to 10 seconds for the child to leave by itself, then
    // gives it 5 more after the stop.
    if (m_releasing && !m_releasing->WaitForExit(m_patience.release)) {
        m_releasing->Stop(m_patience.cancel);
    }
    m_releasing.reset();
}

std::string SaneScanner::Scan(const ScanJob& job) {
    // The device is free again once the last child has let it go.
    endPreviousChild();
    // Asked after the wait above, which can last long enough for the request to be withdrawn.
    if (job.stop.stop_requested()) {
        throw ScanCancelled();
    }
    const ScanFileName file(m_folder, "jpg");
    auto child = std::make_unique<ChildProcess>(childArguments(file.partPath()), job.stationId);
    const std::optional<std::string> outcome = child->ReadOutput(job.stop);
    if (!outcome || *outcome == kScanStopped) {
        // The child is ended before its part file is discarded, so that it cannot go on writing to
        // it.
        child->Stop(m_patience.cancel);
        file.Discard();
        throw ScanCancelled();
    }
    // Kept before the answer is examined, because a child that reports a failure also still has
    // the device to release.
    m_releasing = std::move(child);
    if (*outcome == kScanDone) {
        file.Publish();
        KeepNewestScans(m_folder, kSaneScanMark, m_settings.keptScans);
        return file.name();
    }
    file.Discard();
    // "error device busy" is thrown as "device busy".
    if (outcome->starts_with(kScanFailed)) {
        throw Failure(outcome->substr(kScanFailed.size()));
    }
    // Any other answer ends here, such as the empty one of a child that died before reporting.
    throw Failure("la scansione dallo scanner " + m_settings.device + " si e' interrotta");
}

} // namespace lumadesk::demo
