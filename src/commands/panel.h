#pragma once

#include <cstdint>
#include <functional>
#include <QString>
#include <QStringList>

namespace commands {

// The fields the handlers read and write, by their control names.
enum class Field : std::uint8_t {
    txtStationID,
    txtFunID,
    txtStartID,
    txtDataLength,
    txtValue0,
    txtValue1,
    txtValue2,
    txtValue3,
    txtsetValue0,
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

// Text colours the handlers paint: red means "not refreshed since the last
// query", black "decoded from the last reply".
enum class TextColour : std::uint8_t { Black, Red };

// The three images of the status indicator; the one raised shows.
enum class Indicator : std::uint8_t { imgConnected, ImgYellow, imgNotConnected };

// The two drop-down lists: ports and baud rates.
enum class List : std::uint8_t { Combo1, Combo2 };

// What the handlers see of the window: fields named by their control names.
// The window implements it with its widgets; ConsolePanel keeps the texts in
// memory for the command-line tool and for tests.
class Panel {
public:
    virtual ~Panel() = default;

    virtual QString text(Field f) const = 0;
    virtual void setText(Field f, const QString& text) = 0;
    virtual void setTextColour(Field f, TextColour colour) = 0;
    virtual void raise(Indicator i) = 0;
    // Makes PictureShow, the box with the value boxes, visible.
    virtual void showPicture() = 0;

    virtual int count(List l) const = 0;
    virtual QString itemText(List l, int i) const = 0;
    // The selected entry, or -1 when none is (typing leaves none selected).
    virtual int selectedIndex(List l) const = 0;
    // Selects an entry in code. Selecting an entry of Combo1 runs
    // portSelected at once, to its end, before this returns.
    virtual void select(List l, int i) = 0;

    // Why the port did not open or was lost (empty: it is open).
    virtual void showPortReason(const QString& reason) = 0;
    // The device each entry of the port list stands for, entry by entry.
    virtual void setPortTips(const QStringList& tips) = 0;

    // Installed by the session: the selection handler of Combo1, and what
    // runs when the port list is about to open.
    std::function<void()> portSelected;
    std::function<void()> portListOpening;
};

} // namespace commands
