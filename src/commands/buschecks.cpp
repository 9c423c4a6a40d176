#include "buschecks.h"

#include "core/numbers.h"
#include "session.h"

#include <cmath>

namespace commands {

bool checkBusBytes(Session& s, int startOffset) {
    const auto refuse = [&s](const char16_t* message) {
        s.tell(QString::fromUtf16(message));
        return false;
    };
    if (!core::integerPartByte(s.panel.text(Field::txtStationID)))
        return refuse(kStationMessage);
    if (!core::straightByte(s.panel.text(Field::txtFunID)))
        return refuse(kFunctionMessage);
    // The register's offset is added before the integer part is taken, as
    // the request builder does.
    const auto first = core::parseNumber(s.panel.text(Field::txtStartID));
    if (!first || !core::byteOf(std::floor(*first + startOffset)))
        return refuse(kStartMessage);
    return true;
}

} // namespace commands
