/*
 * Keeps each field's text with its parsed number, parsing again only when the text differs.
 */
#include "fields.h"

#include "core/numbers.h"

namespace commands {

void FieldStore::take(Field f, const QString& text) {
    Entry& e = m_entries[static_cast<std::size_t>(f)];
    if (e.text == text)
        return;
    e.text = text;
    e.number = core::parseNumber(text);
}

} // namespace commands
