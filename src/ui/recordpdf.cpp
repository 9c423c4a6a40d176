// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordpdf.h"

#include "branding.h"
#include "channeltext.h"
#include "core/verdict.h"
#include "serial/outputfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <utility>
#include <vector>

namespace ui {

namespace {

// Used both for the writer's resolution and for Page's scale: 300 / 25.4 is about 11.8 pixels per
// millimetre, so the 18 mm margin is about 213 pixels.
constexpr int kDpi = 300;
constexpr double kMarginMm = 18;

// Families in order of preference, the first one installed being used. They all have Chinese
// glyphs, which the page's labels need.
const QStringList kFaces = {QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("WenQuanYi Micro Hei"),
                            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                            QStringLiteral("SimSun")};

// In the order of commands::kParameterKeys, since writeRecordPdf() uses one index for both. The
// texts are only marked here and translated at use, because a translator cannot be installed yet
// when constants are set up.
constexpr std::array<const char*, 3> kParameterLabels = {
    QT_TRANSLATE_NOOP("ui::RecordPdf", "量程缩放系数"),
    QT_TRANSLATE_NOOP("ui::RecordPdf", "通讯方式"),
    QT_TRANSLATE_NOOP("ui::RecordPdf", "主动上传定时间隔")};

QFont face(double points, bool bold = false) {
    QFont f;
    f.setFamilies(kFaces);
    f.setPointSizeF(points);
    f.setBold(bold);
    // Each character drawn with its own glyph, as the font's character map has it: shaping
    // substitutes glyphs (digits in a run, ligatures) that the PDF's text map cannot name, and
    // the page's text would lose them when searched or copied.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

std::optional<double> numberOf(const QJsonValue& v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// A read's outcome from its verdict word in the record: the window's words for a verdict,
// or what stopped the read.
// Every read got its reply: each parameter's register and an ok reading.
bool complete(const QJsonObject& parameters, const QJsonObject& reading) {
    // A parameter missing from the record gives an empty object, whose "register" is no number, so
    // it counts as unread.
    for (const char* key : commands::kParameterKeys)
        if (!parameters[QLatin1String(key)].toObject()["register"].isDouble())
            return false;
    return reading["verdict"].toString() == u"ok";
}

// The two words for reads that were stopped or not begun are tried before the verdict words. A
// word that is not known here is printed as it stands, so the page still shows what the record
// says.
QString outcomeText(const QString& word, int exceptionCode) {
    if (word == u"interrupted")
        return QCoreApplication::translate("ui::RecordPdf", "已中断");
    if (word == u"not done")
        return QCoreApplication::translate("ui::RecordPdf", "未进行");
    if (const auto v = core::verdictOfWord(word))
        return core::verdictText(*v, exceptionCode, &QCoreApplication::translate);
    return word;
}

// A parameter of the record's "parameters": value, register, verdict, exception (hex).
QString parameterText(int index, const QJsonObject& p) {
    // The register number, not the verdict, decides whether the parameter was read. The exception
    // is a string in hexadecimal: "10" gives 16, and a missing or unreadable one gives 0.
    if (!p["register"].isDouble())
        return QCoreApplication::translate("ui::RecordPdf", "未读到（%1）")
            .arg(
                outcomeText(p["verdict"].toString(), p["exception"].toString().toInt(nullptr, 16)));
    const int reg = p["register"].toInt();
    QString text = p["value"].toString();
    // The index is the place in kParameterLabels: 1 is "通讯方式", 2 the upload interval. A mode
    // register of 1 or 2 gets its meaning in brackets; for another number just the value and the
    // register are printed.
    if (index == 1)
        text += reg == 1 ? QCoreApplication::translate("ui::RecordPdf", "（查询）")
                : reg == 2 ? QCoreApplication::translate("ui::RecordPdf", "（主动上传和查询）")
                           : QString();
    else if (index == 2)
        text += QCoreApplication::translate("ui::RecordPdf", " 秒");
    return text + QCoreApplication::translate("ui::RecordPdf", "    寄存器值 %1").arg(reg);
}

// Lays out text from top to bottom in device pixels.
class Page {
public:
    // The painter must already be active, since the width comes from its device. For A4 at 300 dpi
    // that is about 2480 pixels, less two margins of 213, which leaves about 2055 for text. m_y is
    // the top of the free space: each block draws there and moves it down, so the calls must come
    // in reading order. No method starts a second page.
    Page(QPainter& p, double mm) : m_p(p), m_mm(mm) {
        m_left = kMarginMm * mm;
        m_width = p.device()->width() - 2 * m_left;
        m_y = kMarginMm * mm;
    }

    double mm(double v) const { return v * m_mm; }

    void title(const QString& text, const QString& right) {
        m_p.setFont(face(18, true));
        // Measured for the painter's device: metrics without it are those of the screen, and far
        // too small at 300 dpi.
        const QFontMetricsF fm(m_p.font(), m_p.device());
        m_p.drawText(QPointF(m_left, m_y + fm.ascent()), text);
        m_p.setFont(face(9));
        const QFontMetricsF small(m_p.font(), m_p.device());
        // Moved left by its own width to end at the right margin, and set on the baseline of the
        // larger title by using that font's ascent.
        m_p.drawText(QPointF(m_left + m_width - small.horizontalAdvance(right), m_y + fm.ascent()),
                     right);
        m_y += fm.height() + mm(2);
        rule(mm(0.6));
        m_y += mm(3);
    }

    // rule() moves m_y past the line it draws, so only the gaps around the line are added here.
    void heading(const QString& text) {
        m_y += mm(3);
        m_p.setFont(face(12, true));
        const QFontMetricsF fm(m_p.font(), m_p.device());
        m_p.drawText(QPointF(m_left, m_y + fm.ascent()), text);
        m_y += fm.height() + mm(1);
        rule(mm(0.2));
        m_y += mm(1.5);
    }

    // Label and value in two columns; a value longer than its column wraps inside the margin.
    void rows(const std::vector<std::pair<QString, QString>>& rows) {
        m_p.setFont(face(10.5));
        const QFontMetricsF fm(m_p.font(), m_p.device());
        const double labelWidth = mm(48);
        // A device path has no blanks to break at: it breaks anywhere then.
        QTextOption wrap(Qt::AlignLeft | Qt::AlignTop);
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const auto& [label, value] : rows) {
            m_p.setPen(QColor(80, 80, 80));
            // Labels do not wrap: one wider than 46 mm, the 48 mm column less its indent of 2 mm,
            // would run into the value.
            m_p.drawText(QPointF(m_left + mm(2), m_y + fm.ascent()), label);
            m_p.setPen(Qt::black);
            // Twenty lines are the room offered for wrapping, not the height of the row, which
            // follows from what the text uses.
            const QRectF column(m_left + labelWidth, m_y, m_width - labelWidth, fm.height() * 20);
            const QRectF used = m_p.boundingRect(column, value, wrap);
            m_p.drawText(column, value, wrap);
            // A value of one line moves m_y by 1.35 line heights, one of two lines by about 2.35.
            // The maximum matters for an empty value, which uses no height: the next row would
            // otherwise overlap this label.
            m_y += std::max(used.height(), fm.height()) + fm.height() * 0.35;
        }
    }

    // The height is fixed whatever the length of the text, so what follows keeps its place on the
    // page. The frame lies 1 mm outside the box and the text 1 mm inside it, 2 mm apart.
    void paragraph(const QString& text, double height) {
        m_p.setFont(face(10.5));
        const QRectF box(m_left + mm(2), m_y, m_width - mm(4), height);
        m_p.setPen(QColor(160, 160, 160));
        m_p.drawRect(box.adjusted(-mm(1), -mm(1), mm(1), mm(1)));
        // Back to black for the text, and for signatures(), which draws with the pen it finds.
        m_p.setPen(Qt::black);
        m_p.drawText(box.adjusted(mm(1), mm(1), -mm(1), -mm(1)),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        m_y += height + mm(2);
    }

    void signatures(const QStringList& fields) {
        m_y += mm(10);
        m_p.setFont(face(10.5));
        const QFontMetricsF fm(m_p.font(), m_p.device());
        // Equal shares of the width: two fields on the 174 mm between the margins get 87 mm each,
        // and each line stops 6 mm short of the end of its share.
        const double step = m_width / fields.size();
        for (int i = 0; i < fields.size(); ++i) {
            const double x = m_left + i * step;
            m_p.drawText(QPointF(x, m_y + fm.ascent()), fields[i]);
            const double lineX = x + fm.horizontalAdvance(fields[i]) + mm(2);
            m_p.drawLine(QPointF(lineX, m_y + fm.height()),
                         QPointF(x + step - mm(6), m_y + fm.height()));
        }
        m_y += fm.height();
    }

    // Placed from the bottom of the sheet and not from m_y: the text starts where the bottom
    // margin begins, below the area of the other blocks. It leaves a grey pen behind, so it is
    // drawn last.
    void footer(const QString& text) {
        m_p.setFont(face(8));
        m_p.setPen(QColor(110, 110, 110));
        const QFontMetricsF fm(m_p.font(), m_p.device());
        const double y = m_p.device()->height() - kMarginMm * m_mm + fm.ascent();
        m_p.drawText(QPointF(m_left, y), text);
    }

private:
    // A filled rectangle gives the thickness in page units, whatever pen is set: 0.2 mm is about
    // 2.4 pixels.
    void rule(double thickness) {
        m_p.fillRect(QRectF(m_left, m_y, m_width, thickness), Qt::black);
        m_y += thickness;
    }

    QPainter& m_p;
    double m_mm;
    double m_left;
    double m_width;
    double m_y;
};

} // namespace

// Works on the JSON form alone, so a record just gathered and one loaded from a file take the same
// path. Missing keys read as empty or 0 and do not stop the page. The error pointer must not be
// null.
bool writeRecordPdf(const QJsonObject& r, const QString& path, QString* error) {
    const QDateTime time = QDateTime::fromString(r["time"].toString(), Qt::ISODateWithMs);
    const int address = r["address"].toInt();
    // Kept as a JSON value so that a missing previous address can be told from a number; toInt()
    // would give 0 for both.
    const QJsonValue previous = r["previous_address"];
    const QJsonObject parameters = r["parameters"].toObject();
    const QJsonObject measured = r["reading"].toObject();
    const QJsonObject statistics = r["statistics"].toObject();
    // The document is made in memory and written whole: a PDF that cannot be
    // written whole is not left behind half-written.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Page adds the margin itself and counts from the edge of the sheet; margins set here as well
    // would add to it.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(kDpi);
    writer.setTitle(
        QCoreApplication::translate("ui::RecordPdf", "传感器调试记录 地址 %1").arg(address));
    writer.setCreator(QString::fromUtf8(branding::kAppTitle));
    // Declared after the buffer and the writer, so an early return destroys it first: a painter
    // must not outlive its device.
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = QCoreApplication::translate("ui::RecordPdf", "无法创建 PDF 文件");
        return false;
    }
    Page page(painter, kDpi / 25.4);

    page.title(QCoreApplication::translate("ui::RecordPdf", "传感器调试记录"),
               time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    page.heading(QCoreApplication::translate("ui::RecordPdf", "设备与线路"));
    // Data bits, parity and stop bit are fixed text; the record supplies only the rate.
    page.rows({
        {QCoreApplication::translate("ui::RecordPdf", "记录时间"),
         time.toString(QCoreApplication::translate("ui::RecordPdf", "yyyy年M月d日 HH:mm:ss"))},
        {QCoreApplication::translate("ui::RecordPdf", "串口"), r["port"].toString()},
        {QCoreApplication::translate("ui::RecordPdf", "波特率"),
         QCoreApplication::translate("ui::RecordPdf", "%1 bit/s，8 数据位，无校验，1 停止位")
             .arg(r["baud"].toInt())},
        {QCoreApplication::translate("ui::RecordPdf", "设备地址"),
         previous.isDouble()
             ? QCoreApplication::translate("ui::RecordPdf", "%1（本次由 %2 修改而来）")
                   .arg(address)
                   .arg(previous.toInt())
             : QString::number(address)},
    });

    page.heading(QCoreApplication::translate("ui::RecordPdf", "参数（从设备读回）"));
    std::vector<std::pair<QString, QString>> params;
    for (std::size_t i = 0; i < commands::kParameterKeys.size(); ++i)
        params.emplace_back(
            QCoreApplication::translate("ui::RecordPdf", kParameterLabels[i]),
            parameterText(int(i),
                          parameters[QLatin1String(commands::kParameterKeys[i])].toObject()));
    page.rows(params);

    page.heading(QCoreApplication::translate("ui::RecordPdf", "读数"));
    // The value box texts ("channels"), as the record keeps them beside the numbers.
    const QJsonObject channels = measured["channels"].toObject();
    const QJsonArray errorReadings = measured["error_readings"].toArray();
    std::vector<std::pair<QString, QString>> reading;
    // The list of error readings is checked first, so a channel named there shows the error text
    // even when the record also holds a value text. A channel with neither gets a dash.
    for (const core::Channel& c : core::kChannels) {
        const QJsonValue text = channels[QLatin1String(c.key)];
        reading.emplace_back(channelLabel(c), errorReadings.contains(QLatin1String(c.key))
                                                  ? errorReadingText()
                                              : text.isString() ? valueText(c, text.toString())
                                                                : QStringLiteral("—"));
    }
    QStringList registers;
    for (const QJsonValue reg : measured["registers"].toArray())
        registers << QString::number(reg.toInt());
    reading.emplace_back(QCoreApplication::translate("ui::RecordPdf", "寄存器"),
                         registers.isEmpty() ? QStringLiteral("—") : registers.join(u' '));
    // The reading keeps its exception code as a number, unlike the parameters, whose "exception"
    // is a hexadecimal string.
    reading.emplace_back(
        QCoreApplication::translate("ui::RecordPdf", "判定"),
        outcomeText(measured["verdict"].toString(), measured["exception_code"].toInt()));
    reading.emplace_back(QCoreApplication::translate("ui::RecordPdf", "往返时间"),
                         roundTripText(numberOf(measured["rtt_ms"])));
    page.rows(reading);

    page.heading(QCoreApplication::translate("ui::RecordPdf", "通信统计（自记录开始）"));
    const QJsonObject failed = statistics["failures"].toObject();
    QStringList failures;
    // Relies on the verdicts being numbered from 0 without gaps. Kinds that did not occur are
    // listed with 0. Ok has a row of its own, and Unsolicited is left out of the failures.
    for (int v = 0; v < core::kVerdictCount; ++v) {
        const auto verdict = static_cast<core::Verdict>(v);
        if (verdict == core::Verdict::Ok || verdict == core::Verdict::Unsolicited)
            continue;
        failures << QStringLiteral("%1 %2")
                        .arg(core::verdictName(verdict, &QCoreApplication::translate))
                        .arg(failed[core::verdictWord(verdict)].toInteger());
    }
    page.rows({
        {QCoreApplication::translate("ui::RecordPdf", "请求"),
         QString::number(statistics["requests"].toInteger())},
        {QCoreApplication::translate("ui::RecordPdf", "正常应答"),
         QString::number(statistics["ok"].toInteger())},
        {QCoreApplication::translate("ui::RecordPdf", "失败"),
         failures.join(QCoreApplication::translate("ui::RecordPdf", "，"))},
        {QCoreApplication::translate("ui::RecordPdf", "往返时间"),
         QCoreApplication::translate("ui::RecordPdf", "中位数 %1，95% %2")
             .arg(roundTripText(numberOf(statistics["rtt_median_ms"])),
                  roundTripText(numberOf(statistics["rtt_p95_ms"])))},
    });

    page.heading(QCoreApplication::translate("ui::RecordPdf", "备注"));
    const QString note = r["note"].toString();
    // An empty note prints "（无）", so the frame does not look like a field that was lost.
    page.paragraph(note.isEmpty() ? QCoreApplication::translate("ui::RecordPdf", "（无）") : note,
                   page.mm(28));

    page.signatures({QCoreApplication::translate("ui::RecordPdf", "调试人员"),
                     QCoreApplication::translate("ui::RecordPdf", "日期")});
    // The closing words come from complete(), so a page with a failed read says so even when its
    // other rows look normal.
    page.footer(
        QCoreApplication::translate("ui::RecordPdf", "%1 %2 · %3 · 完整数据见同名 JSON 记录")
            .arg(QString::fromUtf8(branding::kAppTitle), QString::fromLatin1(branding::kVersion),
                 complete(parameters, measured)
                     ? QCoreApplication::translate("ui::RecordPdf", "各项读取均已得到应答")
                     : QCoreApplication::translate("ui::RecordPdf", "部分读取未得到有效应答")));
    // The end of the PDF is written only by end(); the buffer holds no complete document before
    // it, so the data is taken afterwards.
    if (!painter.end()) {
        *error = QCoreApplication::translate("ui::RecordPdf", "无法写入 PDF 文件");
        return false;
    }
    return serial::writeWholeFile(path, buffer.data(), error);
}

bool writeRecordPdf(const commands::CommissioningRecord& record, const QString& path,
                    QString* error) {
    // Through the same JSON that is saved, so the page matches one rendered later from the saved
    // record.
    return writeRecordPdf(record.toJson(), path, error);
}

// For use without a window: the error goes to stderr, and the result is an exit code, 0 for
// success and 2 for any failure.
int renderRecordPdfFile(const QString& json, const QString& pdf) {
    QFile in(json);
    QJsonParseError parse{};
    QJsonObject record;
    if (in.open(QIODevice::ReadOnly))
        record = QJsonDocument::fromJson(in.readAll(), &parse).object();
    QString error;
    // A file that could not be opened leaves the parse error at NoError, so isOpen() is tested as
    // well and also picks the message. Valid JSON that is no object, such as an array, gives an
    // empty record and fails the format test.
    if (!in.isOpen() || parse.error != QJsonParseError::NoError ||
        record["format"].toString() != u"sensortool-commissioning-record")
        error = in.isOpen() ? QStringLiteral("%1 is no commissioning record").arg(json)
                            : QStringLiteral("%1: %2").arg(json, in.errorString());
    else if (writeRecordPdf(record, pdf, &error))
        return EXIT_SUCCESS;
    else
        error = QStringLiteral("%1: %2").arg(pdf, error);
    std::fprintf(stderr, "sensortool: %s\n", qPrintable(error));
    return 2;
}

} // namespace ui
