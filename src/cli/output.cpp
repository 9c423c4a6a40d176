// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include <cstdio>
#include <QJsonDocument>

namespace cli {

namespace {

// The units of the value boxes.
constexpr std::array<QStringView, core::kValueBoxes> kUnits = {u"LX", u"℃", u"%RH", u"m/S"};

// "VALUE UNIT", appended to `text`.
void appendChannel(QString& text, std::size_t channel, const QString& value) {
    text += value;
    text += u' ';
    text += kUnits[channel];
}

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
    QString text;
    appendChannel(text, channel, value);
    return text;
}

QString valuesText(const core::Reading& r) {
    // Appended in place: a poll prints this every time.
    QString text;
    text.reserve(64);
    for (std::size_t k = 0; k < r.values.size(); ++k) {
        if (r.values[k].isEmpty())
            continue;
        if (!text.isEmpty())
            text += u"  ";
        appendChannel(text, k, r.values[k]);
    }
    return text;
}

} // namespace cli
