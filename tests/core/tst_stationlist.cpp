// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's list of stations: numbers and ranges, and every way a
// list is refused, with the item that is named in the message.
#include "core/stationlist.h"

#include <QTest>

using core::StationListFault;

// QTest keeps each table cell as a meta-type value, so the optional fault has to be declared
// before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(std::optional<StationListFault>)

class TestStationList : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs these two by name: parse_data() fills the table, then parse() runs once per row.
    // Rename one and the other loses its partner.
    void parse_data();
    void parse();
    void wholeRange();
};

// A row has either stations or a fault, not both. One bad item refuses the whole text: "1,2,x3"
// gives no stations, although 1 and 2 were good.
void TestStationList::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("stations");
    QTest::addColumn<std::optional<StationListFault>>("fault");
    QTest::addColumn<QString>("item");

    // A typed empty value, because the cell's type must be that of its column; a bare std::nullopt
    // is a type of its own.
    const std::optional<StationListFault> none;
    QTest::newRow("one") << "7" << QList<int>{7} << none << QString();
    QTest::newRow("lowest") << "1" << QList<int>{1} << none << QString();
    QTest::newRow("highest") << "247" << QList<int>{247} << none << QString();
    QTest::newRow("list") << "1,7,12" << QList<int>{1, 7, 12} << none << QString();
    QTest::newRow("order kept") << "12,1,7" << QList<int>{12, 1, 7} << none << QString();
    QTest::newRow("range and one") << "1-5,9" << QList<int>{1, 2, 3, 4, 5, 9} << none << QString();
    QTest::newRow("range of one") << "5-5" << QList<int>{5} << none << QString();
    QTest::newRow("ranges out of order")
        << "20-21,3-4" << QList<int>{20, 21, 3, 4} << none << QString();
    // Leading zeros do not count as a fault; the number is what matters, so a duplicate would be
    // found by value too.
    QTest::newRow("leading zero") << "007" << QList<int>{7} << none << QString();
    QTest::newRow("top of the bus") << "245-247" << QList<int>{245, 246, 247} << none << QString();

    // Wraps the enumerator for the same reason as `none` above: the column holds an optional, not
    // the plain enum.
    const auto fault = [](StationListFault f) { return std::optional<StationListFault>(f); };
    // Empty text counts as one empty item, not as a list of no stations. The item named is then
    // empty as well.
    QTest::newRow("empty") << "" << QList<int>{} << fault(StationListFault::EmptyItem) << "";
    QTest::newRow("empty inside") << "1,,7" << QList<int>{} << fault(StationListFault::EmptyItem)
                                  << "";
    QTest::newRow("trailing comma")
        << "1,7," << QList<int>{} << fault(StationListFault::EmptyItem) << "";
    QTest::newRow("leading comma")
        << ",1" << QList<int>{} << fault(StationListFault::EmptyItem) << "";
    QTest::newRow("letter") << "a" << QList<int>{} << fault(StationListFault::NotANumber) << "a";
    QTest::newRow("letter after good items")
        << "1,2,x3" << QList<int>{} << fault(StationListFault::NotANumber) << "x3";
    // A range lacking an end is named whole, "1-", not by the empty part after the dash.
    QTest::newRow("open range") << "1-" << QList<int>{} << fault(StationListFault::NotANumber)
                                << "1-";
    QTest::newRow("negative") << "-3" << QList<int>{} << fault(StationListFault::NotANumber)
                              << "-3";
    QTest::newRow("three ends") << "1-2-3" << QList<int>{} << fault(StationListFault::NotANumber)
                                << "1-2-3";
    QTest::newRow("plus sign") << "+5" << QList<int>{} << fault(StationListFault::NotANumber)
                               << "+5";
    // Items are not trimmed: the blank stays in the item that is named.
    QTest::newRow("blank") << "1, 7" << QList<int>{} << fault(StationListFault::NotANumber) << " 7";
    QTest::newRow("fraction") << "1.5" << QList<int>{} << fault(StationListFault::NotANumber)
                              << "1.5";
    // Stations run from 1 to 247, so 0 and 248 are the nearest numbers refused on either side.
    QTest::newRow("zero") << "0" << QList<int>{} << fault(StationListFault::OutOfRange) << "0";
    QTest::newRow("248") << "248" << QList<int>{} << fault(StationListFault::OutOfRange) << "248";
    // For a range, the end that lies outside is named, not the range: 240-248 gives "248" and 0-3
    // gives "0".
    QTest::newRow("range past the top")
        << "240-248" << QList<int>{} << fault(StationListFault::OutOfRange) << "248";
    QTest::newRow("range from zero")
        << "0-3" << QList<int>{} << fault(StationListFault::OutOfRange) << "0";
    // A number longer than any int is out of range, not wrapped into it.
    QTest::newRow("huge") << "4294967297" << QList<int>{} << fault(StationListFault::OutOfRange)
                          << "4294967297";
    // Here both ends are good and their order is the fault, so the whole range is named. Equal
    // ends, as in "5-5" above, are accepted.
    QTest::newRow("downwards") << "5-1" << QList<int>{} << fault(StationListFault::Downwards)
                               << "5-1";
    QTest::newRow("twice") << "7,7" << QList<int>{} << fault(StationListFault::Duplicate) << "7";
    QTest::newRow("inside a range")
        << "1-5,3" << QList<int>{} << fault(StationListFault::Duplicate) << "3";
    // Ranges are compared by the stations they cover: 9, 1, 2, 3, 4 are taken, then 4-6 starts
    // with 4 again, and that single station is named.
    QTest::newRow("overlapping ranges")
        << "9,1-4,4-6" << QList<int>{} << fault(StationListFault::Duplicate) << "4";
}

void TestStationList::parse() {
    QFETCH(QString, text);
    QFETCH(QList<int>, stations);
    QFETCH(std::optional<StationListFault>, fault);
    QFETCH(QString, item);

    const core::ParsedStations p = core::parseStationList(text);
    QCOMPARE(p.stations, stations);
    // This must come before the block below: QCOMPARE leaves the function on a mismatch, so
    // p.problem is not dereferenced while empty.
    QCOMPARE(p.problem.has_value(), fault.has_value());
    if (fault) {
        QCOMPARE(p.problem->fault, *fault);
        QCOMPARE(p.problem->item, item);
    }
}

// The whole bus in one range.
void TestStationList::wholeRange() {
    const core::ParsedStations p = core::parseStationList(u"1-247");
    QVERIFY(!p.problem);
    // The count with the first and last station pins the range down: one end dropped, or a station
    // lost inside, changes one of the three.
    QCOMPARE(p.stations.size(), 247);
    QCOMPARE(p.stations.front(), 1);
    QCOMPARE(p.stations.back(), 247);
}

QTEST_GUILESS_MAIN(TestStationList)
#include "tst_stationlist.moc"
