// The floor for the start-up bench: the smallest Qt Widgets window the size of the program's (one
// label, 1360x820), linked with Qt Widgets alone, under the same start-up probe as the host.

#include "startup_probe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Quorvel"));
    window.resize(1360, 820);
    runner::installStartupProbe(&window);
    window.show();
    return app.exec();
}
