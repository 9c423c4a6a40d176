// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordpdf.h"

#include "branding.h"
#include "channeltext.h"
#include "core/verdict.h"
#include "serial/outputfile.h"

#include <algorithm>
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <utility>
#include <vector>

namespace ui {

namespace {

constexpr int kDpi = 300;
constexpr double kMarginMm = 18;

const QStringList kFaces = {QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("WenQuanYi Micro Hei"),
                            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                            QStringLiteral("SimSun")};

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

QString parameterText(int index, const commands::ParameterReadBack& p) {
    if (!p.registerValue)
        return QCoreApplication::translate("ui::RecordPdf", "未读到（%1）")
            .arg(core::verdictText(p.verdict, p.exceptionCode, &QCoreApplication::translate));
    QString text = p.text;
    if (index == 1)
        text += *p.registerValue == 1 ? QCoreApplication::translate("ui::RecordPdf", "（查询）")
                : *p.registerValue == 2
                    ? QCoreApplication::translate("ui::RecordPdf", "（主动上传和查询）")
                    : QString();
    else if (index == 2)
        text += QCoreApplication::translate("ui::RecordPdf", " 秒");
    return text +
           QCoreApplication::translate("ui::RecordPdf", "    寄存器值 %1").arg(*p.registerValue);
}

// Lays out text from top to bottom in device pixels.
class Page {
public:
    Page(QPainter& p, double mm) : m_p(p), m_mm(mm) {
        m_left = kMarginMm * mm;
        m_width = p.device()->width() - 2 * m_left;
        m_y = kMarginMm * mm;
    }

    double mm(double v) const { return v * m_mm; }

    void title(const QString& text, const QString& right) {
        m_p.setFont(face(18, true));
        const QFontMetricsF fm(m_p.font(), m_p.device());
        m_p.drawText(QPointF(m_left, m_y + fm.ascent()), text);
        m_p.setFont(face(9));
        const QFontMetricsF small(m_p.font(), m_p.device());
        m_p.drawText(QPointF(m_left + m_width - small.horizontalAdvance(right), m_y + fm.ascent()),
                     right);
        m_y += fm.height() + mm(2);
        rule(mm(0.6));
        m_y += mm(3);
    }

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
            m_p.drawText(QPointF(m_left + mm(2), m_y + fm.ascent()), label);
            m_p.setPen(Qt::black);
            const QRectF column(m_left + labelWidth, m_y, m_width - labelWidth, fm.height() * 20);
            const QRectF used = m_p.boundingRect(column, value, wrap);
            m_p.drawText(column, value, wrap);
            m_y += std::max(used.height(), fm.height()) + fm.height() * 0.35;
        }
    }

    void paragraph(const QString& text, double height) {
        m_p.setFont(face(10.5));
        const QRectF box(m_left + mm(2), m_y, m_width - mm(4), height);
        m_p.setPen(QColor(160, 160, 160));
        m_p.drawRect(box.adjusted(-mm(1), -mm(1), mm(1), mm(1)));
        m_p.setPen(Qt::black);
        m_p.drawText(box.adjusted(mm(1), mm(1), -mm(1), -mm(1)),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        m_y += height + mm(2);
    }

    void signatures(const QStringList& fields) {
        m_y += mm(10);
        m_p.setFont(face(10.5));
        const QFontMetricsF fm(m_p.font(), m_p.device());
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

    void footer(const QString& text) {
        m_p.setFont(face(8));
        m_p.setPen(QColor(110, 110, 110));
        const QFontMetricsF fm(m_p.font(), m_p.device());
        const double y = m_p.device()->height() - kMarginMm * m_mm + fm.ascent();
        m_p.drawText(QPointF(m_left, y), text);
    }

private:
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

bool writeRecordPdf(const commands::CommissioningRecord& r, const QString& path, QString* error) {
    // The document is made in memory and written whole: a PDF that cannot be
    // written whole is not left behind half-written.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(kDpi);
    writer.setTitle(
        QCoreApplication::translate("ui::RecordPdf", "传感器调试记录 地址 %1").arg(r.address));
    writer.setCreator(QString::fromUtf8(branding::kAppTitle));
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = QCoreApplication::translate("ui::RecordPdf", "无法创建 PDF 文件");
        return false;
    }
    Page page(painter, kDpi / 25.4);

    page.title(QCoreApplication::translate("ui::RecordPdf", "传感器调试记录"),
               r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    page.heading(QCoreApplication::translate("ui::RecordPdf", "设备与线路"));
    page.rows({
        {QCoreApplication::translate("ui::RecordPdf", "记录时间"),
         r.time.toString(QCoreApplication::translate("ui::RecordPdf", "yyyy年M月d日 HH:mm:ss"))},
        {QCoreApplication::translate("ui::RecordPdf", "串口"), r.port},
        {QCoreApplication::translate("ui::RecordPdf", "波特率"),
         QCoreApplication::translate("ui::RecordPdf", "%1 bit/s，8 数据位，无校验，1 停止位")
             .arg(r.baud)},
        {QCoreApplication::translate("ui::RecordPdf", "设备地址"),
         r.previousAddress
             ? QCoreApplication::translate("ui::RecordPdf", "%1（本次由 %2 修改而来）")
                   .arg(r.address)
                   .arg(*r.previousAddress)
             : QString::number(r.address)},
    });

    page.heading(QCoreApplication::translate("ui::RecordPdf", "参数（从设备读回）"));
    std::vector<std::pair<QString, QString>> params;
    for (std::size_t i = 0; i < r.parameters.size(); ++i)
        params.emplace_back(QCoreApplication::translate("ui::RecordPdf", kParameterLabels[i]),
                            parameterText(int(i), r.parameters[i]));
    page.rows(params);

    page.heading(QCoreApplication::translate("ui::RecordPdf", "读数"));
    std::vector<std::pair<QString, QString>> reading;
    for (std::size_t k = 0; k < r.reading.values.size(); ++k)
        reading.emplace_back(QCoreApplication::translate("ui::ChannelText", kChannelLabels[k]),
                             r.reading.values[k].isEmpty()
                                 ? QStringLiteral("—")
                                 : r.reading.values[k] + u' ' +
                                       QString::fromUtf16(kChannelUnits[k]));
    QStringList registers;
    for (std::uint16_t reg : r.reading.registers)
        registers << QString::number(reg);
    reading.emplace_back(QCoreApplication::translate("ui::RecordPdf", "寄存器"),
                         registers.isEmpty() ? QStringLiteral("—") : registers.join(u' '));
    reading.emplace_back(QCoreApplication::translate("ui::RecordPdf", "判定"),
                         core::verdictText(r.reading.verdict, r.reading.exceptionCode,
                                           &QCoreApplication::translate));
    reading.emplace_back(QCoreApplication::translate("ui::RecordPdf", "往返时间"),
                         roundTripText(r.reading.rttMs));
    page.rows(reading);

    page.heading(QCoreApplication::translate("ui::RecordPdf", "通信统计（自记录开始）"));
    const core::ExchangeStats::Totals t = r.stats.total();
    QStringList failures;
    for (int v = 0; v < core::kVerdictCount; ++v) {
        const auto verdict = static_cast<core::Verdict>(v);
        if (verdict == core::Verdict::Ok || verdict == core::Verdict::Unsolicited)
            continue;
        failures << QStringLiteral("%1 %2")
                        .arg(core::verdictName(verdict, &QCoreApplication::translate))
                        .arg(t.count(verdict));
    }
    page.rows({
        {QCoreApplication::translate("ui::RecordPdf", "请求"), QString::number(t.requests)},
        {QCoreApplication::translate("ui::RecordPdf", "正常应答"),
         QString::number(t.count(core::Verdict::Ok))},
        {QCoreApplication::translate("ui::RecordPdf", "失败"),
         failures.join(QCoreApplication::translate("ui::RecordPdf", "，"))},
        {QCoreApplication::translate("ui::RecordPdf", "往返时间"),
         QCoreApplication::translate("ui::RecordPdf", "中位数 %1，95% %2")
             .arg(roundTripText(r.stats.rttPercentile(50)),
                  roundTripText(r.stats.rttPercentile(95)))},
    });

    page.heading(QCoreApplication::translate("ui::RecordPdf", "备注"));
    page.paragraph(r.note.isEmpty() ? QCoreApplication::translate("ui::RecordPdf", "（无）")
                                    : r.note,
                   page.mm(28));

    page.signatures({QCoreApplication::translate("ui::RecordPdf", "调试人员"),
                     QCoreApplication::translate("ui::RecordPdf", "日期")});
    page.footer(
        QCoreApplication::translate("ui::RecordPdf", "%1 %2 · %3 · 完整数据见同名 JSON 记录")
            .arg(QString::fromUtf8(branding::kAppTitle), QString::fromLatin1(branding::kVersion),
                 r.complete()
                     ? QCoreApplication::translate("ui::RecordPdf", "各项读取均已得到应答")
                     : QCoreApplication::translate("ui::RecordPdf", "部分读取未得到有效应答")));
    if (!painter.end()) {
        *error = QCoreApplication::translate("ui::RecordPdf", "无法写入 PDF 文件");
        return false;
    }
    return serial::writeWholeFile(path, buffer.data(), error);
}

} // namespace ui
