// The yardstick for the panel's start-up: the least a Qt widget program does to map a window
// of the panel's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal window"));
    window.resize(594, 282);
    window.show();
    return QApplication::exec();
}
