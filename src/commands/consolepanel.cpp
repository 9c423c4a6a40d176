/*
 * Fills a panel kept in memory with its starting texts and answers for its two lists. The starting
 * texts go through setText, the same way as later ones, so the field store holds them before a
 * handler reads. A selection stores the index, then the shown text, and tells portSelected last.
 */
#include "consolepanel.h"

#include "core/channels.h"

namespace commands {

ConsolePanel::ConsolePanel() {
    // The contents the window starts with.
    setText(Field::txtStationID, QStringLiteral("2"));
    setText(Field::txtFunID, QStringLiteral("3"));
    setText(Field::txtStartID, QStringLiteral("0"));
    setText(Field::txtDataLength, QString::number(core::kValueBoxes));
    for (int k = 0; k < core::kValueBoxes; ++k)
        setText(txtValue(k), QStringLiteral("0"));
    setText(txtsetValue(0), QStringLiteral("1.0000"));
    setText(txtsetValue(1), QStringLiteral("0.00"));
    setText(txtsetValue(2), QStringLiteral("1"));
    setText(txtSetID(0), QStringLiteral("1"));
    setText(txtSetID(1), QStringLiteral("1"));
    setText(Field::txtTimerSet, QStringLiteral("1000"));
    setText(Field::lblCounter, QStringLiteral("0"));
    setText(Field::lblErrCounter, QStringLiteral("0"));
}

int ConsolePanel::count(List l) const {
    return l == List::Combo1 ? core::kPortCount : static_cast<int>(core::kLineRates.size());
}

QString ConsolePanel::itemText(List l, int i) const {
    if (i < 0 || i >= count(l))
        return {};
    // Indexes count from 0 and ports from 1, so index 3 is COM4.
    return l == List::Combo1 ? QStringLiteral("COM%1").arg(i + 1)
                             : QString::number(core::kLineRates[static_cast<std::size_t>(i)]);
}

void ConsolePanel::select(List l, int i) {
    // An index out of range, -1 included, keeps the old selection and calls nothing.
    if (i < 0 || i >= count(l))
        return;
    m_selected[listIndex(l)] = i;
    m_listTexts[listIndex(l)] = itemText(l, i);
    if (l == List::Combo1 && portSelected)
        portSelected();
}

} // namespace commands
