/*
 * Runs a shell command for one scan and publishes what it wrote only when it ended normally with
 * code 0 and left a file that isn't empty. Scan claims a part file, starts the shell with that
 * file as its output and lets finishes poll for the end, the stop request or the time limit. It
 * then returns the published name, throws Failure with the reason, or throws ScanCancelled for a
 * stopped job. Once the file is claimed, each of these failures discards it before throwing.
 */
#include "command_scanner.h"

#include "base/failure.h"
#include "tools/lumahost-demo/private_runtime_folder.h"

#include <QFile>
#include <QProcess>

#include <pthread.h>

#include <csignal>

namespace lumadesk::demo {

namespace {

// Waits for the command in short steps, so a stopped job ends it promptly.
bool finishes(QProcess& process, const std::stop_token& stop) {
    // At 100 ms a step and a limit of 100 s, the loop makes at most 1000 rounds.
    constexpr std::chrono::milliseconds kStep{100};
    for (auto waited = std::chrono::milliseconds(0); waited < CommandScanner::kTimeLimit;
         waited += kStep) {
        // False means either a stop or the time limit, so the caller must ask the token again to
        // tell them apart.
        if (stop.stop_requested()) {
            return false;
        }
        if (process.waitForFinished(int(kStep.count()))) {
            return true;
        }
    }
    return false;
}

} // namespace

CommandScanner::CommandScanner(std::filesystem::path folder, std::string command,
                               std::string extension)
    : m_folder(std::move(folder)), m_command(std::move(command)),
      m_extension(std::move(extension)) {}

std::string CommandScanner::Scan(const ScanJob& job) {
    const std::string& stationId = job.stationId;
    const ScanFileName file(m_folder, m_extension);
    const QString partPath = QString::fromStdString(file.partPath().string());
    {
        // Claims the name; QProcess then writes into the file we created.
        QFile claim(partPath);
        // NewOnly makes the open fail when the path exists, so another scan's file is not
        // overwritten.
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw Failure("impossibile creare il file (" + claim.errorString().toStdString() + ")");
        }
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (RuntimeFolderIsPrivate()) {
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    environment.insert(QStringLiteral("LUMAHOST_STATION_ID"),
                       QString::fromLocal8Bit(stationId.data(), qsizetype(stationId.size())));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(m_folder.string()));
    process.setStandardInputFile(QProcess::nullDevice());
    // The server blocks its stop signals in every thread; the command gets them back.
    process.setChildProcessModifier([] {
        // This runs in the child between fork and exec, where only async-signal-safe calls are
        // allowed. A signal mask survives exec, so it has to be cleared here.
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
    });
    process.setStandardOutputFile(partPath, QIODevice::Truncate);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QString::fromLocal8Bit(m_command.c_str())});

    std::string failure;
    if (!process.waitForStarted()) {
        failure = "impossibile avviare il comando";
    } else if (!finishes(process, job.stop)) {
        // The wait after the kill reaps the shell before its output file is discarded.
        process.kill();
        process.waitForFinished();
        file.Discard();
        if (job.stop.stop_requested()) {
            throw ScanCancelled();
        }
        failure =
            "il comando non ha finito entro " + std::to_string(kTimeLimit.count()) + " secondi";
    } else if (process.exitStatus() != QProcess::NormalExit) {
        failure = "il comando si e' interrotto";
    } else if (process.exitCode() != 0) {
        // A command the shell can't find ends up here too, with code 127, because the shell itself
        // did start.
        failure = "il comando ha restituito il codice " + std::to_string(process.exitCode());
    } else if (QFile(partPath).size() == 0) {
        failure = "il comando non ha prodotto alcuna immagine";
    }
    if (!failure.empty()) {
        file.Discard();
        throw Failure(failure);
    }
    file.Publish();
    return file.name();
}

} // namespace lumadesk::demo
