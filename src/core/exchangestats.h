// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "verdict.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <QList>
#include <QString>
#include <vector>

namespace core {

// Round-trip times in fixed bins, with the exact minimum and maximum: the
// memory stays the same however many exchanges are added. A time goes to the
// bin of its value rounded to
//   0.1 ms  below 100 ms
//   1 ms    below 1 s
//   10 ms   below 10 s
//   100 ms  below 60 s
// and every longer time to one last bin. A percentile is its bin's rounded
// time (the maximum for the last bin), kept within the minimum and maximum:
// off by at most half a bin width. The bins lie in pages of kPageBins, each
// made with the first time in it: a station's times gather in a few
// neighbouring bins, so its histogram holds a few pages (128 bytes each) and
// the page table (208 bytes) rather than all 3 301 bins (13 KB). The window
// keeps a histogram for each client of the line and each station, most of
// which never see an exchange: they hold nothing.
class RttHistogram {
public:
    void add(double ms);
    // Nearest rank: the smallest time that at least p % of the times do not
    // exceed; p from 0 to 100. None before the first time.
    std::optional<double> percentile(double p) const;
    std::optional<double> minimum() const;
    std::optional<double> maximum() const;
    std::int64_t count() const { return count_; }

    static constexpr int kBinCount = 1000 + 900 + 900 + 500 + 1;
    static constexpr int kPageBins = 32;

private:
    static constexpr std::uint16_t kNoPage = 0xFFFF;
    std::uint32_t binCount(int index) const;
    // Empty until the first time; then, per kPageBins bins, where their page
    // starts in bins_ (in pages), kNoPage until a time falls in it.
    std::vector<std::uint16_t> pageAt_;
    std::vector<std::uint32_t> bins_; // the pages made, in the order they were
    std::int64_t count_ = 0;
    double min_ = 0;
    double max_ = 0;
};

// Counters of the exchanges, overall and per station address.
class ExchangeStats {
public:
    struct Totals {
        // Every verdict but Unsolicited and NotSent is one request on the
        // line, answered or not.
        std::int64_t requests = 0;
        std::array<std::int64_t, kVerdictCount> verdicts{}; // indexed by Verdict
        std::optional<double> rttMinMs;
        std::optional<double> rttMaxMs;
        // Times the line dropped bytes before any exchange saw them (overall
        // only: they carry no station one can trust).
        std::int64_t dropped = 0;

        std::int64_t count(Verdict v) const { return verdicts[static_cast<std::size_t>(v)]; }
    };

    // One exchange with the station at `address`. Unsolicited bytes are
    // counted overall only, under no station and no request.
    void add(int address, Verdict verdict, std::optional<double> rttMs);
    // Bytes the line dropped below the engine (core::Dropped).
    void addDropped() { ++overall_.totals.dropped; }

    Totals total() const;
    Totals forAddress(int address) const;
    // Stations with at least one exchange, ascending.
    QList<int> addresses() const;
    // Round-trip percentile (p from 0 to 100), overall or for one station.
    std::optional<double> rttPercentile(double p) const;
    std::optional<double> rttPercentile(int address, double p) const;
    void reset();

    // The window strip's line: "应答 1234 · 超时 3 · 校验错 1 · 丢弃 2 · 往返 23/31 ms" —
    // replies that were ok, each failure cause that occurred, the drops, and the median
    // and 95th percentile round trip in whole milliseconds; its words through
    // `words` (context "core::ExchangeStats").
    QString stripSummary(Translate words = untranslated) const;
    // The command-line tool's summary: "sent 100, ok 97, timeout 2, crc 1,
    // not sent 8, dropped 2, rtt median 23.4 ms, p95 31.0 ms" (not sent:
    // requests that never reached the line, apart from those sent; dropped
    // only when some were).
    QString consoleSummary() const;

private:
    struct Counters {
        Totals totals;
        RttHistogram rtt;
    };
    static void count(Counters& c, Verdict verdict, std::optional<double> rttMs);

    Counters overall_;
    // One entry per station seen; a station address is one byte, so at most 256.
    std::map<int, Counters> stations_;
};

} // namespace core
