#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <QString>

#include "core/channels.h"

namespace commands {

// The fields the handlers read and write, by their control names.
enum class Field : std::uint8_t {
    txtStationID,
    txtFunID,
    txtStartID,
    txtDataLength,
    // The value boxes, one a channel of core::kChannels: txtValue(k).
    txtValue0,
    txtsetValue0 = txtValue0 + core::kValueBoxes,
    txtsetValue1,
    txtsetValue2,
    txtSetID0,
    txtSetID1,
    txtCommand,
    txtState,
    txtTimerSet,
    lblCounter,
    lblErrCounter,
};
inline constexpr int kFieldCount = static_cast<int>(Field::lblErrCounter) + 1;

// The members of the control arrays: txtValue(k), txtsetValue(i), txtSetID(i).
constexpr Field txtValue(int k) {
    return static_cast<Field>(static_cast<int>(Field::txtValue0) + k);
}
constexpr Field txtsetValue(int i) {
    return static_cast<Field>(static_cast<int>(Field::txtsetValue0) + i);
}
constexpr Field txtSetID(int i) {
    return static_cast<Field>(static_cast<int>(Field::txtSetID0) + i);
}

// The texts of the fields, each with the number it reads as, as their panel
// last told them: the handlers read their fields here and never ask a widget.
// The panel tells every text a field takes, typed or set in code, the moment
// it takes it, so what a handler reads is what the field shows.
class FieldStore {
public:
    const QString& text(Field f) const { return entry(f).text; }
    // The field's text as a number (core::parseNumber); empty when it is none.
    std::optional<double> number(Field f) const { return entry(f).number; }

    void take(Field f, const QString& text);

private:
    struct Entry {
        QString text;
        std::optional<double> number;
    };
    const Entry& entry(Field f) const { return m_entries[static_cast<std::size_t>(f)]; }

    std::array<Entry, kFieldCount> m_entries{};
};

} // namespace commands
