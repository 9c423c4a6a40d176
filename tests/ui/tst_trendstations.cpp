// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window with several stations: a line per station and channel,
// the station list that shows one, the legend that names them, and the CSV
// export with the station column.
#include "filelines.h"
#include "linegaps.h"
#include "ui/trendwindow.h"

#include <cmath>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using ui::TrendWindow;

namespace {

const qint64 kT0 = QDateTime(QDate(2026, 3, 14), QTime(8, 0)).toMSecsSinceEpoch();

// A station's values set it apart: illuminance 100 × address, temperature
// 20 + address.
core::Reading reading(qint64 ms, int address, bool ok = true) {
    core::Reading r;
    r.time = QDateTime::fromMSecsSinceEpoch(ms);
    r.address = address;
    if (ok)
        r.values = {QString::number(100 * address), QString::number(20 + address),
                    QStringLiteral("50"), QStringLiteral("1.5")};
    else
        r.verdict = core::Verdict::Timeout;
    return r;
}

// "3 12 9! 3" : one reading a second, "!" a failed poll.
void feed(TrendWindow& w, const QString& script) {
    qint64 t = kT0;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const bool failed = step.endsWith(u'!');
        w.onReading(reading(t, QStringView(step).chopped(failed ? 1 : 0).toInt(), !failed));
        t += 1000;
    }
}

QList<QLineSeries*> chartSeries(TrendWindow& w) {
    QList<QLineSeries*> list;
    for (QAbstractSeries* s : w.findChild<QChartView*>("chartView")->chart()->series())
        list << qobject_cast<QLineSeries*>(s);
    return list;
}

} // namespace

class TestTrendStations : public QObject {
    Q_OBJECT
private slots:
    // Each station's readings go to its own four lines; a failed poll
    // breaks its own station's lines only, and the failed polls of an
    // address that never answered (a scan's silent address) draw nothing.
    void aLinePerStationAndChannel_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("stations");
        QTest::addColumn<QList<int>>("points"); // per station: the points of its temperature line
        QTest::addColumn<QList<int>>("gaps");   // per station: its breaks
        QTest::addRow("one station") << "5 5 5" << QList<int>{5} << QList<int>{3} << QList<int>{0};
        QTest::addRow("two stations in turn")
            << "3 12 3 12 3 12" << QList<int>{3, 12} << QList<int>{3, 3} << QList<int>{0, 0};
        QTest::addRow("a failed poll breaks its station's line")
            << "3 12 3! 12 3 12" << QList<int>{3, 12} << QList<int>{2, 3} << QList<int>{1, 0};
        QTest::addRow("silent addresses add no line")
            << "7! 8! 3 9! 12 10! 3 12" << QList<int>{3, 12} << QList<int>{2, 2}
            << QList<int>{0, 0};
        QTest::addRow("three stations")
            << "1 2 3 1 2 3 1" << QList<int>{1, 2, 3} << QList<int>{3, 2, 2} << QList<int>{0, 0, 0};
    }
    void aLinePerStationAndChannel() {
        QFETCH(QString, script);
        QFETCH(QList<int>, stations);
        QFETCH(QList<int>, points);
        QFETCH(QList<int>, gaps);
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        feed(w, script);
        w.redraw();
        QCOMPARE(w.stations().addresses(), stations);
        QCOMPARE(chartSeries(w).size(), 4 * int(stations.size()));
        for (int k = 0; k < stations.size(); ++k) {
            const int address = stations[k];
            QLineSeries* temperature = w.series(1, address);
            QVERIFY(temperature);
            QVERIFY(temperature->isVisible());
            const QList<QPointF> drawn = w.points(1, address);
            QCOMPARE(drawn.size() - nanCount(drawn), points[k]);
            QCOMPARE(nanCount(drawn), gaps[k]);
            // Every point of the line is the station's own value.
            for (const QPointF& p : drawn)
                QVERIFY(std::isnan(p.y()) || p.y() == 20 + address);
            for (const QPointF& p : w.points(0, address))
                QVERIFY(std::isnan(p.y()) || p.y() == 100 * address);
            // Told apart by their pen, in the channel's hue.
            if (k > 0) {
                const QPen first = w.series(1, stations[0])->pen();
                const QPen pen = temperature->pen();
                QVERIFY(pen.style() != first.style() || pen.color() != first.color());
                QCOMPARE(pen.color().hue(), first.color().hue());
            }
        }
        QVERIFY(!w.series(1, 9));
    }

    // The station list picks one station: the others' lines are hidden, and
    // the time range, the picture's title and the CSV follow the one shown.
    void choosingAStationHidesTheOthers() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* box = w.findChild<QComboBox*>("stationBox");
        QVERIFY(box);
        feed(w, "3 3 3");
        QVERIFY(!box->isVisible()); // one station: nothing to choose
        // Station 12 comes in later and goes on longer.
        for (int i = 0; i < 10; ++i)
            w.onReading(reading(kT0 + 2000 + i * 1000, 12));
        QVERIFY(box->isVisible());
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(1), "地址 3");
        QCOMPARE(box->itemText(2), "地址 12");
        QCOMPARE(w.shownRange(), std::pair(kT0, kT0 + 11'000));

        box->setCurrentIndex(1);
        emit box->activated(1);
        QCOMPARE(w.shownStation(), 3);
        for (int ch = 0; ch < 4; ++ch) {
            QVERIFY(w.series(ch, 3)->isVisible());
            QVERIFY(!w.series(ch, 12)->isVisible());
        }
        QCOMPARE(w.shownRange(), std::pair(kT0, kT0 + 2000));
        QVERIFY2(w.pictureTitle().startsWith("地址 3  ·  "), qPrintable(w.pictureTitle()));
        QTemporaryDir dir;
        QString error;
        QVERIFY2(w.exportCsv(dir.filePath("3.csv"), &error), qPrintable(error));
        QList<QByteArray> lines = fileLines(dir.filePath("3.csv"));
        QCOMPARE(lines.size(), 1 + 3);
        for (const QByteArray& line : lines.mid(1))
            QCOMPARE(line.split(',')[1], "3");

        // A hidden channel stays hidden across the choice.
        w.setChannelVisible(2, false);
        w.showStation(0);
        QCOMPARE(box->currentIndex(), 0);
        for (int address : {3, 12}) {
            QVERIFY(w.series(1, address)->isVisible());
            QVERIFY(!w.series(2, address)->isVisible());
        }
        QVERIFY2(w.pictureTitle().startsWith("地址 3、12  ·  照度、温度、风速"),
                 qPrintable(w.pictureTitle()));
        // A station without readings shows every one.
        w.showStation(3);
        w.showStation(40);
        QCOMPARE(w.shownStation(), 0);
        QVERIFY(w.series(1, 12)->isVisible());
    }

    // The legend names each line's station, by its name where the namer
    // gives one; one station's lines need no legend on screen.
    void legendNamesTheStations_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QVariantMap>("names");
        QTest::addColumn<bool>("legend");
        QTest::addColumn<QStringList>("temperature"); // the lines' names, by station ascending
        QTest::addRow("one station") << "5 5" << QVariantMap() << false << QStringList{"温度 (℃)"};
        QTest::addRow("two stations, by address")
            << "3 12" << QVariantMap() << true
            << QStringList{"地址 3 温度 (℃)", "地址 12 温度 (℃)"};
        QTest::addRow("a name where there is one")
            << "3 12" << QVariantMap{{"12", "北门"}} << true
            << QStringList{"地址 3 温度 (℃)", "北门 温度 (℃)"};
        QTest::addRow("one named station")
            << "7 7" << QVariantMap{{"7", "机房"}} << false << QStringList{"温度 (℃)"};
    }
    void legendNamesTheStations() {
        QFETCH(QString, script);
        QFETCH(QVariantMap, names);
        QFETCH(bool, legend);
        QFETCH(QStringList, temperature);
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        feed(w, script);
        w.setStationNamer(
            [names](int address) { return names.value(QString::number(address)).toString(); });
        QLegend* shown = w.findChild<QChartView*>("chartView")->chart()->legend();
        QCOMPARE(shown->isVisible(), legend);
        const QList<int> stations = w.stations().addresses();
        QCOMPARE(stations.size(), temperature.size());
        QStringList got;
        for (int address : stations)
            got << w.series(1, address)->name();
        QCOMPARE(got, temperature);
        if (stations.size() > 1) {
            // The list names them alike; one station shown leaves the names
            // of the channels alone.
            auto* box = w.findChild<QComboBox*>("stationBox");
            QCOMPARE(box->itemText(2), w.stationLabel(stations[1]));
            QVERIFY(temperature[1].startsWith(box->itemText(2)));
            w.showStation(stations[1]);
            QCOMPARE(w.series(1, stations[1])->name(), "温度 (℃)");
            QVERIFY(!shown->isVisible());
        }
        // The exported picture puts the legend up and back as it was.
        QTemporaryDir dir;
        QVERIFY(w.exportPng(dir.filePath("t.png")));
        QCOMPARE(shown->isVisible(), legend && stations.size() == 1);
    }

    // With three stations the legend holds their twelve lines, each by its
    // whole name (station, then channel), all of them inside the chart.
    void legendShowsEveryNameWhole() {
        TrendWindow w;
        w.resize(960, 560);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        feed(w, "1 12 20 1 12 20");
        w.setStationNamer([](int address) {
            return address == 20 ? QStringLiteral("东区 3 号楼屋顶") : QString();
        });
        w.redraw();
        QChart* chart = w.findChild<QChartView*>("chartView")->chart();
        QTRY_VERIFY(chart->legend()->isVisible());
        QCoreApplication::processEvents(); // the legend laid out
        QMap<QString, QRectF> texts;       // the text items of the scene, as drawn
        for (QGraphicsItem* item : chart->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                texts.insert(text->toPlainText(), text->sceneBoundingRect());
        const QRectF inside = chart->mapToScene(chart->rect()).boundingRect();
        QStringList names;
        for (int address : {1, 12, 20})
            for (int ch = 0; ch < 4; ++ch)
                names << w.series(ch, address)->name();
        QCOMPARE(names.first(), "地址 1 照度 (LX)");
        QCOMPARE(names.last(), "东区 3 号楼屋顶 风速 (m/S)");
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 12);
        for (const QString& name : names) {
            QVERIFY2(texts.contains(name), qPrintable(name + " is not shown whole"));
            QVERIFY2(inside.contains(texts.value(name)), qPrintable(name));
        }
    }

    // All stations shown: their rows in time order with their address.
    void csvHasTheStationColumn() {
        TrendWindow w;
        feed(w, "3 12 3! 12");
        QTemporaryDir dir;
        QString error;
        QVERIFY2(w.exportCsv(dir.filePath("all.csv"), &error), qPrintable(error));
        const QList<QByteArray> lines = fileLines(dir.filePath("all.csv"));
        QCOMPARE(lines.size(), 1 + 4);
        QCOMPARE(lines[0], "time,address,illuminance,temperature,humidity,wind\r");
        const auto fields = [&lines](int k) { return lines[k].chopped(1).split(',').mid(1); };
        QCOMPARE(fields(1), QByteArrayList({"3", "300", "23", "50", "1.5"}));
        QCOMPARE(fields(2), QByteArrayList({"12", "1200", "32", "50", "1.5"}));
        QCOMPARE(fields(3), QByteArrayList({"3", "", "", "", ""}));
        QCOMPARE(lines[4].split(',')[1], "12");
        QStringList times;
        for (const QByteArray& line : lines.mid(1))
            times << QString::fromUtf8(line.split(',')[0]);
        QStringList sorted = times;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(times, sorted);
    }
};

QTEST_MAIN(TestTrendStations)
#include "tst_trendstations.moc"
