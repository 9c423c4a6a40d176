// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readings written as JSON checked against docs/reading.schema.json by
// python3-jsonschema (tests/docs/check_json.py), an implementation that is not
// ours. The including target defines SOURCE_DIR.

#include "clirun.h"

#ifndef SOURCE_DIR
#error "SOURCE_DIR must name the source tree"
#endif

inline const QString kSchema = QStringLiteral(SOURCE_DIR "/docs/reading.schema.json");
inline const QString kChecker = QStringLiteral(SOURCE_DIR "/tests/docs/check_json.py");

// The checker's verdict on documents, one per line: empty when every one is valid.
inline QString schemaFaults(const QByteArray& documents, const QString& pointer = {}) {
    QProcess check;
    endWithTest(check);
    QStringList args{kChecker, kSchema};
    if (!pointer.isEmpty())
        args << pointer;
    // Debian's python3, which python3-jsonschema is installed for.
    check.start(QStringLiteral("/usr/bin/python3"), args);
    if (!check.waitForStarted())
        return QStringLiteral("cannot start /usr/bin/python3: ") + check.errorString();
    check.write(documents);
    check.closeWriteChannel();
    const Run r = finish(check);
    if (r.code == 0 && r.out.contains(u" valid"))
        return {};
    return r.out + r.err;
}
