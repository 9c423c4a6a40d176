// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// record FILE: the commissioning record of the station as JSON, and with
// --pdf its printable page.
class RecordCommand final : public Command {
public:
    void positionals(Args& a, Options& o) override;
    bool option(Args& a, const QString& name, Options& o) override;
    Exit run(Run& run) override;
};

} // namespace cli
