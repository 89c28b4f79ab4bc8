/*
 * Finds and reads the picture tests' sample images, and runs djpeg on an image file to get its
 * decoded pixels. A failure is recorded with ADD_FAILURE and an empty value returned, so the
 * calling test runs on and must cope with an empty result.
 */
#include "tests/unit/picture/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace lumadesk::test {

std::string ImagePath(const std::string& relative) {
    return std::string(LUMADESK_TEST_DATA) + "/images/" + relative;
}

QByteArray ReadImageFile(const std::string& relative) {
    QFile file(QString::fromStdString(ImagePath(relative)));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing test file " << relative;
        return {};
    }
    return file.readAll();
}

QImage DjpegOutput(const std::string& path, const std::string& options) {
    // Deleted with its contents on return, so the output has to be loaded into memory before then.
    QTemporaryDir folder;
    const std::string out = folder.filePath("out.pnm").toStdString();
    const std::string command =
        std::string(LUMADESK_DJPEG) + " " + options + " -outfile '" + out + "' '" + path + "'";
    // djpeg exits with 2 after warnings (a truncated file) and still writes its output.
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only when WIFEXITED holds, so that is tested first.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2)) {
        ADD_FAILURE() << "djpeg failed: " << command;
        return {};
    }
    QImage image;
    if (!image.load(QString::fromStdString(out))) {
        ADD_FAILURE() << "unreadable djpeg output for " << path;
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB888);
}

} // namespace lumadesk::test
