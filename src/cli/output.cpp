// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include <cstdio>
#include <QJsonDocument>

namespace cli {

namespace {

// The units of the value boxes.
constexpr std::array<const char*, core::kValueBoxes> kUnits = {"LX", "℃", "%RH", "m/S"};

void write(std::FILE* f, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), f);
    std::fflush(f);
}

} // namespace

void Output::text(const QString& line) const {
    write(stdout, line);
}

void Output::object(const QJsonObject& o) const {
    write(stdout, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void Output::result(const QString& line, const QJsonObject& o) const {
    if (m_json)
        object(o);
    else
        text(line);
}

void say(const QString& line) {
    write(stderr, line);
}

void complain(const QString& reason) {
    say(QStringLiteral("sensortool-cli: %1").arg(reason));
}

QString channelText(std::size_t channel, const QString& value) {
    return QStringLiteral("%1 %2").arg(value, QString::fromUtf8(kUnits[channel]));
}

QString valuesText(const core::Reading& r) {
    QStringList parts;
    for (std::size_t k = 0; k < r.values.size(); ++k)
        if (!r.values[k].isEmpty())
            parts << channelText(k, r.values[k]);
    return parts.join(QStringLiteral("  "));
}

} // namespace cli
