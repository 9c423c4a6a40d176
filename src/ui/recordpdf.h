// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/commissioning.h"

#include <QJsonObject>
#include <QString>

namespace ui {

// Writes a commissioning record as one printable A4 page: the station, the
// parameters read back, the reading with units, the exchange statistics, the
// operator's note and a line to sign. Chinese text, in the CJK faces that
// scripts/setup installs. False, with the reason, when the file cannot be
// written.
//
// The page is drawn from the record's JSON (CommissioningRecord::toJson, the form documented
// in the README and written by `sensortool-cli record`), so the window's record and the
// command line's, rendered by `sensortool --record-pdf`, give the same page.
bool writeRecordPdf(const QJsonObject& record, const QString& path, QString* error);
bool writeRecordPdf(const commands::CommissioningRecord& record, const QString& path,
                    QString* error);

// sensortool --record-pdf JSON PDF: renders the record in the file JSON into PDF, without a
// window; the exit status, with the reason on standard error.
int renderRecordPdfFile(const QString& json, const QString& pdf);

} // namespace ui
