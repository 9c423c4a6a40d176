#pragma once

#include <QByteArray>

// Bytes written as hexadecimal text with blanks, "01 03 00 00".
inline QByteArray hexBytes(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
