// Helper of tst_settingskill: saves comm.set over and over, alternating two
// settings, until it is killed.
#include "serial/settingsfile.h"

#include <cstdio>
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QString error;
    std::puts("ready");
    std::fflush(stdout);
    for (unsigned i = 0;; ++i) {
        const bool odd = i % 2;
        if (!serial::writeSettingsFile(path, odd ? 16 : 3, odd ? 19200 : 9600, &error))
            return 1;
    }
}
