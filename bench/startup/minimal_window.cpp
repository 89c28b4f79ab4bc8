// The yardstick for the panel's start-up: the least a Qt widget program does to map a window
// of the panel's size. With --label it also shows one line of text, which costs the first
// font lookup that every window with text pays.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal window"));
    window.resize(594, 282);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        auto* label = new QLabel(QStringLiteral("Lista immagini acquisite sul server"), &window);
        label->move(8, 8);
    }
    window.show();
    return QApplication::exec();
}
