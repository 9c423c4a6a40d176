#pragma once

#include "panel.h"

#include <array>

namespace commands {

// A panel without widgets: every field's text (in the panel's field store)
// and colour kept in memory, with the window's initial contents, so the
// handlers run the same steps headless.
class ConsolePanel : public Panel {
public:
    ConsolePanel();

    QString text(Field f) const override { return fields().text(f); }
    void setText(Field f, const QString& text) override { fieldChanged(f, text); }
    void setTextColour(Field f, TextColour colour) override { m_colours[index(f)] = colour; }
    void raise(Indicator i) override { m_front = i; }
    void showPicture() override { m_pictureVisible = true; }
    int count(List l) const override;
    QString itemText(List l, int i) const override;
    int selectedIndex(List l) const override { return m_selected[listIndex(l)]; }
    void select(List l, int i) override;
    QString listText(List l) const override { return m_listTexts[listIndex(l)]; }
    void showPortReason(const QString& reason) override { m_portReason = reason; }
    void setPortTips(const QStringList& tips) override { m_portTips = tips; }

    TextColour colour(Field f) const { return m_colours[index(f)]; }
    Indicator front() const { return m_front; }
    bool pictureVisible() const { return m_pictureVisible; }
    QString portReason() const { return m_portReason; }
    QStringList portTips() const { return m_portTips; }

private:
    static std::size_t index(Field f) { return static_cast<std::size_t>(f); }
    static std::size_t listIndex(List l) { return static_cast<std::size_t>(l); }

    std::array<TextColour, kFieldCount> m_colours{};
    std::array<int, 2> m_selected{-1, -1};
    // What each list shows, as the window starts.
    std::array<QString, 2> m_listTexts{QStringLiteral("COM4"), QStringLiteral("19200")};
    Indicator m_front = Indicator::imgNotConnected;
    bool m_pictureVisible = false;
    QString m_portReason;
    QStringList m_portTips;
};

} // namespace commands
