#include "command_scanner.h"

#include "base/failure.h"

#include <QFile>
#include <QProcess>

namespace lumadesk::demo {

CommandScanner::CommandScanner(std::filesystem::path folder, std::string command,
                               std::string extension)
    : m_folder(std::move(folder)), m_command(std::move(command)),
      m_extension(std::move(extension)) {}

std::string CommandScanner::Scan(const std::string& stationId) {
    const ScanFileName file(m_folder, m_extension);
    const QString partPath = QString::fromStdString(file.partPath().string());
    {
        // Claims the name; QProcess then writes into the file we created.
        QFile claim(partPath);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw Failure("impossibile creare il file (" + claim.errorString().toStdString() + ")");
        }
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMAHOST_STATION_ID"),
                       QString::fromLocal8Bit(stationId.data(), qsizetype(stationId.size())));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(m_folder.string()));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(partPath, QIODevice::Truncate);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QString::fromLocal8Bit(m_command.c_str())});

    std::string failure;
    if (!process.waitForStarted()) {
        failure = "impossibile avviare il comando";
    } else if (!process.waitForFinished(int(std::chrono::milliseconds(kTimeLimit).count()))) {
        process.kill();
        process.waitForFinished();
        failure =
            "il comando non ha finito entro " + std::to_string(kTimeLimit.count()) + " secondi";
    } else if (process.exitStatus() != QProcess::NormalExit) {
        failure = "il comando si e' interrotto";
    } else if (process.exitCode() != 0) {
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
