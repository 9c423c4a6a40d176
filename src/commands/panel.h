#pragma once

#include "fields.h"

#include <cstdint>
#include <functional>
#include <QString>
#include <QStringList>

namespace commands {

// Text colours the handlers paint: red means "not refreshed since the last
// query", black "decoded from the last reply".
enum class TextColour : std::uint8_t { Black, Red };

// The three images of the status indicator; the one raised shows.
enum class Indicator : std::uint8_t { imgConnected, ImgYellow, imgNotConnected };

// The two drop-down lists: ports and baud rates.
enum class List : std::uint8_t { Combo1, Combo2 };

// What the handlers see of the window: fields named by their control names.
// The window implements it with its widgets; ConsolePanel keeps the texts in
// memory for tests and benchmarks without a window.
class Panel {
public:
    virtual ~Panel() = default;

    // What the handlers read of the fields: every text a person can type in
    // (each line edit), with its number, as it stands now.
    const FieldStore& fields() const { return m_fields; }

    // A field's text as it shows.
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
    // The text the list shows: its entry's, or what was typed there.
    virtual QString listText(List l) const = 0;

    // Why the port did not open or was lost (empty: it is open).
    virtual void showPortReason(const QString& reason) = 0;
    // The device each entry of the port list stands for, entry by entry.
    virtual void setPortTips(const QStringList& tips) = 0;

    // Installed by the session: the selection handler of Combo1, and what
    // runs when the port list is about to open.
    std::function<void()> portSelected;
    std::function<void()> portListOpening;

protected:
    // A field took this text, typed or set in code.
    void fieldChanged(Field f, const QString& text) { m_fields.take(f, text); }

private:
    FieldStore m_fields;
};

} // namespace commands
