// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchangestats.h"

#include <algorithm>
#include <cmath>
#include <QStringList>

namespace core {

namespace {

// The bin layout of RttHistogram. Each bin stands for one time on its range's
// grid (from, from + width, ...) and holds the times nearest to it; a range
// takes over where the bins of the one below end.
struct BinRange {
    double lowerMs; // the first time the range holds
    double fromMs;  // the time of its first bin
    int firstBin;
    double widthMs;
};
constexpr std::array<BinRange, 4> kRanges = {{
    {0, 0, 0, 0.1},
    {99.95, 100, 1000, 1},
    {999.5, 1000, 1900, 10},
    {9995, 10000, 2800, 100},
}};
constexpr double kLastBinLowerMs = 59950;
constexpr int kLastBin = RttHistogram::kBinCount - 1;

// `ms` is not negative, so the first range always holds it.
int binOf(double ms) {
    if (ms >= kLastBinLowerMs)
        return kLastBin;
    const auto range = std::find_if(kRanges.rbegin(), kRanges.rend(),
                                    [ms](const BinRange& r) { return ms >= r.lowerMs; });
    const int bin =
        range->firstBin + static_cast<int>(std::lround((ms - range->fromMs) / range->widthMs));
    // Rounding may carry a time at a range's edge one bin over it.
    const int end = range == kRanges.rbegin() ? kLastBin : (range - 1)->firstBin;
    return std::clamp(bin, range->firstBin, end - 1);
}

double binTime(int bin) {
    const auto range = std::find_if(kRanges.rbegin(), kRanges.rend(),
                                    [bin](const BinRange& r) { return bin >= r.firstBin; });
    return range->fromMs + (bin - range->firstBin) * range->widthMs;
}

// Failure causes in the order the summaries name them.
constexpr std::array<Verdict, 10> kCauses = {
    Verdict::Timeout,   Verdict::Short,   Verdict::Crc,  Verdict::Address,     Verdict::Function,
    Verdict::Exception, Verdict::Gateway, Verdict::Long, Verdict::Unsolicited, Verdict::NotSent};

// The words of the strip's line.
constexpr const char* kStatsContext = "core::ExchangeStats";
constexpr const char* kRepliesOk = QT_TRANSLATE_NOOP("core::ExchangeStats", "应答 %1");
constexpr const char* kRoundTrip = QT_TRANSLATE_NOOP("core::ExchangeStats", "往返 %1/%2 ms");
constexpr const char* kDropped = QT_TRANSLATE_NOOP("core::ExchangeStats", "丢弃 %1");

} // namespace

std::uint32_t RttHistogram::binCount(int index) const {
    const std::uint16_t page = pageAt_[static_cast<std::size_t>(index / kPageBins)];
    return page == kNoPage
               ? 0
               : bins_[static_cast<std::size_t>(page) * kPageBins + std::size_t(index % kPageBins)];
}

void RttHistogram::add(double ms) {
    if (std::isnan(ms))
        return;
    ms = std::max(ms, 0.0);
    if (pageAt_.empty())
        pageAt_.assign((kBinCount + kPageBins - 1) / kPageBins, kNoPage);
    const int index = binOf(ms);
    std::uint16_t& page = pageAt_[static_cast<std::size_t>(index / kPageBins)];
    if (page == kNoPage) {
        page = static_cast<std::uint16_t>(bins_.size() / kPageBins);
        // Exactly one page more: a few come, so none is allocated ahead.
        bins_.reserve(bins_.size() + kPageBins);
        bins_.resize(bins_.size() + kPageBins);
    }
    ++bins_[static_cast<std::size_t>(page) * kPageBins + std::size_t(index % kPageBins)];
    min_ = count_ == 0 ? ms : std::min(min_, ms);
    max_ = count_ == 0 ? ms : std::max(max_, ms);
    ++count_;
}

std::optional<double> RttHistogram::percentile(double p) const {
    if (count_ == 0)
        return std::nullopt;
    p = std::clamp(p, 0.0, 100.0);
    // The epsilon keeps a rank that is a whole number in decimal, 95 % of 20,
    // from rounding up to the next.
    const auto rank = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(p * static_cast<double>(count_) / 100.0 - 1e-9)));
    if (rank == 1)
        return min_;
    if (rank >= count_)
        return max_;
    std::int64_t seen = 0;
    for (int bin = 0; bin < kBinCount; ++bin) {
        seen += binCount(bin);
        if (seen >= rank)
            return bin == kLastBin ? max_ : std::clamp(binTime(bin), min_, max_);
    }
    return max_;
}

std::optional<double> RttHistogram::minimum() const {
    return count_ == 0 ? std::nullopt : std::optional<double>(min_);
}

std::optional<double> RttHistogram::maximum() const {
    return count_ == 0 ? std::nullopt : std::optional<double>(max_);
}

void ExchangeStats::count(Counters& c, Verdict verdict, std::optional<double> rttMs) {
    ++c.totals.verdicts[static_cast<std::size_t>(verdict)];
    // Stray bytes answer no request, and a request not sent never reached
    // the line: neither counts as one.
    if (verdict == Verdict::Unsolicited || verdict == Verdict::NotSent)
        return;
    ++c.totals.requests;
    if (rttMs)
        c.rtt.add(*rttMs);
}

void ExchangeStats::add(int address, Verdict verdict, std::optional<double> rttMs) {
    count(overall_, verdict, rttMs);
    if (verdict != Verdict::Unsolicited)
        count(stations_[address], verdict, rttMs);
}

ExchangeStats::Totals ExchangeStats::total() const {
    Totals t = overall_.totals;
    t.rttMinMs = overall_.rtt.minimum();
    t.rttMaxMs = overall_.rtt.maximum();
    return t;
}

ExchangeStats::Totals ExchangeStats::forAddress(int address) const {
    const auto it = stations_.find(address);
    if (it == stations_.end())
        return {};
    Totals t = it->second.totals;
    t.rttMinMs = it->second.rtt.minimum();
    t.rttMaxMs = it->second.rtt.maximum();
    return t;
}

QList<int> ExchangeStats::addresses() const {
    QList<int> list;
    list.reserve(static_cast<qsizetype>(stations_.size()));
    for (const auto& [address, counters] : stations_)
        list.append(address);
    return list;
}

std::optional<double> ExchangeStats::rttPercentile(double p) const {
    return overall_.rtt.percentile(p);
}

std::optional<double> ExchangeStats::rttPercentile(int address, double p) const {
    const auto it = stations_.find(address);
    return it == stations_.end() ? std::nullopt : it->second.rtt.percentile(p);
}

void ExchangeStats::reset() {
    overall_ = {};
    stations_.clear();
}

QString ExchangeStats::stripSummary(Translate words) const {
    const Totals& t = overall_.totals;
    QStringList parts{words(kStatsContext, kRepliesOk, nullptr, -1).arg(t.count(Verdict::Ok))};
    // Each cause by its name without an exception code: the count covers every code.
    for (Verdict v : kCauses)
        if (t.count(v) != 0)
            parts.append(QStringLiteral("%1 %2").arg(verdictName(v, words)).arg(t.count(v)));
    if (t.dropped != 0)
        parts.append(words(kStatsContext, kDropped, nullptr, -1).arg(t.dropped));
    const auto median = rttPercentile(50);
    const auto p95 = rttPercentile(95);
    if (median && p95)
        parts.append(words(kStatsContext, kRoundTrip, nullptr, -1)
                         .arg(std::lround(*median))
                         .arg(std::lround(*p95)));
    return parts.join(QStringLiteral(" · "));
}

QString ExchangeStats::consoleSummary() const {
    const Totals& t = overall_.totals;
    QStringList parts{QStringLiteral("sent %1").arg(t.requests),
                      QStringLiteral("ok %1").arg(t.count(Verdict::Ok))};
    for (Verdict v : kCauses)
        if (t.count(v) != 0)
            parts.append(QStringLiteral("%1 %2").arg(verdictWord(v)).arg(t.count(v)));
    if (t.dropped != 0)
        parts.append(QStringLiteral("dropped %1").arg(t.dropped));
    const auto median = rttPercentile(50);
    const auto p95 = rttPercentile(95);
    if (median && p95)
        parts.append(QStringLiteral("rtt median %1 ms, p95 %2 ms")
                         .arg(*median, 0, 'f', 1)
                         .arg(*p95, 0, 'f', 1));
    return parts.join(QStringLiteral(", "));
}

} // namespace core
