// Renders the main window after a query answered with sample values, for the
// README. Usage: make_screenshot OUTPUT.png
#include "windowfixture.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_screenshot OUTPUT.png\n");
        return 2;
    }
    WindowFixture f;
    f.startWith(1, 9600);
    f.w->comDoOnce->click();
    f.comm.deliver(QByteArray::fromHex("010308124409E213880073"
                                       "0000"));
    f.w->show();
    QApplication::processEvents();
    return f.w->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
