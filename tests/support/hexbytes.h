#pragma once

#include "core/frames.h"

#include <QByteArray>

// Bytes written as hexadecimal text with blanks, "01 03 00 00".
inline QByteArray hexBytes(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The same bytes followed by their CRC-16/MODBUS, low byte first.
inline QByteArray withCrc(const char* hex) {
    QByteArray bytes = hexBytes(hex);
    core::appendCrc(bytes);
    return bytes;
}
