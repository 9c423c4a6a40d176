#pragma once

#include <QComboBox>

namespace ui {

// A drop-down list with an editable text field whose "selected entry" follows
// the classic list semantics: typing into the text field leaves no entry
// selected, and selecting an entry — by the operator, also the one already
// selected, or by code through select() — emits selected() exactly once,
// synchronously.
class ListBox : public QComboBox {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // Index of the selected entry, or -1 when none is selected.
    int selectedIndex() const { return m_selected; }
    // Selects entry i in code and runs the selection handler at once.
    void select(int i);
    // Shows a text with no entry selected.
    void showText(const QString& text);

signals:
    void selected(int index);
    // The drop-down is about to open.
    void opening();

public:
    void showPopup() override {
        emit opening();
        QComboBox::showPopup();
    }

private:
    int m_selected = -1;
};

} // namespace ui
