/*
 * Simulates a Modbus-style sensor: it produces channel values over time and answers request frames
 * byte for byte. Advancing the time or pinning fixed values fills one shared set of physical
 * readings. Register reads and the unprompted upload encode that set on demand, using the current
 * scaling coefficient, so a coefficient write shows in the next read without a new time step.
 * Request handling dispatches on address and function code, and an empty result means that no
 * reply is sent.
 */
#include "sensormodel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sim {

namespace {
// The register map (see the class comment).
constexpr int kScalingRegister = 4;
constexpr int kModeRegister = 5;
constexpr int kIntervalRegister = 6;
// Settings are written at these addresses but read back at 4 to 6, so a write to 0x0A04 shows up
// in register 4.
constexpr int kScalingWriteRegister = 0x0A04;
constexpr int kModeWriteRegister = 0x0A05;
constexpr int kIntervalWriteRegister = 0x0A06;
constexpr int kAddressRegister = 0x0B00;
// One past the highest readable register: with four channels this is max(6 + 1, 4) = 7.
constexpr int kRegisters =
    std::max(kIntervalRegister + 1, static_cast<int>(SensorModel::kChannels));
// The active upload carries registers 0..2.
constexpr int kUploadRegisters = 3;
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;
constexpr int kMaxAddress = 35;

constexpr double kPi = 3.14159265358979;

// Negative values wrap into two's complement: -5.25 becomes -525, sent as 0xFDF3. The input must
// stay within about ±327.67 to fit 16 bits.
std::uint16_t hundredths(double v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 100)));
}

// How the sensor measures one channel and sends it.
struct ChannelModel {
    // The value at time t (seconds since start) for the day curve `day`
    // (-1..1, one "day" every ten minutes) and a standard normal draw.
    double (*drift)(double t, double day, double noise);
    // Whether the register is the whole value times the scaling coefficient;
    // otherwise hundredths in 16-bit two's complement.
    bool scaled;
};

// Order matters: the index is both the channel number and its register. At t = 150 s day is 1, so
// without noise the first three channels give 21000, 25 and 40.
constexpr ChannelModel kChannelModels[] = {
    {[](double, double day, double noise) {
         return std::max(0.0, 12000 + 9000 * day + 150 * noise);
     },
     true},
    {[](double, double day, double noise) { return 18 + 7 * day + 0.05 * noise; }, false},
    {[](double, double day, double noise) {
         return std::clamp(55 - 15 * day + 0.3 * noise, 0.0, 100.0);
     },
     false},
    {[](double t, double, double noise) {
         return std::max(0.0, 3.5 + 1.5 * std::sin(2 * kPi * t / 37.0) + 0.2 * noise);
     },
     false},
};
static_assert(std::size(kChannelModels) == SensorModel::kChannels,
              "the sensor measures every channel of the tool's channel table");
} // namespace

SensorModel::SensorModel(std::uint32_t seed) : m_rng(seed) {
    advance(0);
}

// Later calls to advance() return early, so these values stay until the next pin().
void SensorModel::pin(const Physical& values) {
    m_now = values;
    m_pinned = true;
}

void SensorModel::advance(double t) {
    if (m_pinned)
        return;
    // A slow day curve with a little noise, a draw per channel in order.
    const double day = std::sin(2 * kPi * t / 600.0);
    // Each unpinned call takes fresh draws from m_rng, so the noise depends on the seed and the
    // number of earlier calls, not on t alone.
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t k = 0; k < kChannels; ++k)
        m_now[k] = kChannelModels[k].drift(t, day, noise(m_rng));
}

std::array<std::uint16_t, SensorModel::kChannels> SensorModel::measurementRegisters() const {
    std::array<std::uint16_t, kChannels> registers{};
    for (std::size_t k = 0; k < kChannels; ++k) {
        // NaN has to be caught first, because lround() has no defined result for it.
        if (std::isnan(m_now[k])) {
            registers[k] = 0xFFFF;
        } else if (kChannelModels[k].scaled) {
            // A coefficient of 10000 means a factor of one: 12000 with a coefficient of 5000 is
            // sent as 6000. The clamp keeps large products from wrapping in 16 bits.
            const double v = m_now[k] * coefficient / 10000.0;
            registers[k] = static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
        } else {
            registers[k] = hundredths(m_now[k]);
        }
    }
    return registers;
}

// Encodes the stored readings without drawing noise, so the registers of one reply belong to the
// same time step.
std::uint16_t SensorModel::registerAt(int r) const {
    switch (r) {
    case kScalingRegister:
        return coefficient;
    case kModeRegister:
        return mode;
    case kIntervalRegister:
        return interval;
    default:
        return r < static_cast<int>(kChannels) ? measurementRegisters()[static_cast<size_t>(r)] : 0;
    }
}

std::uint16_t SensorModel::crc(QByteArrayView bytes) {
    std::uint16_t c = 0xFFFF;
    for (char b : bytes) {
        // The cast stops a signed char from extending its sign into the high byte of the CRC.
        c ^= static_cast<std::uint8_t>(b);
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001)
                        : static_cast<std::uint16_t>(c >> 1);
    }
    return c;
}

QByteArray SensorModel::withCrc(QByteArray bytes) {
    const std::uint16_t c = crc(bytes);
    bytes += static_cast<char>(c & 0xFF); // the low-order CRC byte comes first
    bytes += static_cast<char>(c >> 8);
    return bytes;
}

bool SensorModel::crcOk(QByteArrayView frame) {
    // The shortest frame is address, function and two CRC bytes.
    if (frame.size() < 4)
        return false;
    const std::uint16_t c = crc(frame.first(frame.size() - 2));
    return static_cast<std::uint8_t>(frame[frame.size() - 2]) == (c & 0xFF) &&
           static_cast<std::uint8_t>(frame[frame.size() - 1]) == (c >> 8);
}

QByteArray SensorModel::exception(std::uint8_t function, std::uint8_t code) const {
    QByteArray r;
    r += static_cast<char>(address);
    // The high bit marks an error reply: a failed function 4 comes back as 0x84.
    r += static_cast<char>(function | 0x80);
    r += static_cast<char>(code);
    return withCrc(r);
}

QByteArray SensorModel::handle(QByteArrayView q) {
    if (q.size() != 8)
        return {};
    const auto b = [&](int i) { return static_cast<std::uint8_t>(q[i]); };
    // This query must be matched before the address check, since it lets a master learn an address
    // it doesn't know yet.
    if (b(0) == 0xFA && b(1) == 0x25 && b(2) == 0x02 && b(3) == 0 && b(4) == 0 && b(5) == 1) {
        QByteArray r("\xFA\x25\x01", 3);
        r += static_cast<char>(address);
        return withCrc(r);
    }
    if (b(0) != address)
        return {};
    const int reg = b(2) * 256 + b(3);
    const int value = b(4) * 256 + b(5);
    const std::uint8_t function = b(1);
    switch (function) {
    case 3:   // holding registers
    case 4: { // input registers: the same map, for masters that read those
        // Register 5 with count 2 just fits (5 + 2 = 7), while register 6 with count 2 is refused.
        // The limit also keeps the byte count at 14 or less, within its single byte.
        if (value < 1 || reg + value > kRegisters)
            return exception(function, kIllegalAddress);
        QByteArray r;
        r += static_cast<char>(address);
        r += static_cast<char>(function);
        r += static_cast<char>(2 * value);
        for (int i = 0; i < value; ++i) {
            const std::uint16_t v = registerAt(reg + i);
            r += static_cast<char>(v >> 8);
            r += static_cast<char>(v & 0xFF);
        }
        return withCrc(r);
    }
    case 6: {
        if (reg == kAddressRegister) {
            if (value < 1 || value > kMaxAddress)
                return exception(6, kIllegalValue);
            // The address changes before the reply is built, so the reply already carries the new
            // one in its first byte.
            address = static_cast<std::uint8_t>(value);
            QByteArray r;
            r += static_cast<char>(address);
            r += char(6);
            r += char(1);
            r += static_cast<char>(address);
            return withCrc(r);
        }
        if (reg == kScalingWriteRegister)
            coefficient = static_cast<std::uint16_t>(value);
        else if (reg == kModeWriteRegister)
            mode = static_cast<std::uint16_t>(value);
        else if (reg == kIntervalWriteRegister)
            interval = static_cast<std::uint16_t>(value);
        else
            return exception(6, kIllegalAddress);
        // The request's own CRC bytes are echoed too, so withCrc() must not be applied here.
        return QByteArray(q.data(), q.size()); // the standard echo
    }
    default:
        return exception(function, kIllegalFunction); // as a standard slave does
    }
}

// Has the same layout as a reply to function 3 for three registers: 3 header bytes, 6 data bytes
// and the CRC, 11 in all.
QByteArray SensorModel::upload() const {
    QByteArray r;
    r += static_cast<char>(address);
    r += char(3);
    r += char(6);
    for (int i = 0; i < kUploadRegisters; ++i) {
        const std::uint16_t v = registerAt(i);
        r += static_cast<char>(v >> 8);
        r += static_cast<char>(v & 0xFF);
    }
    return withCrc(r);
}

} // namespace sim
