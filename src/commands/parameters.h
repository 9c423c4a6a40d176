#pragma once

#include "checks.h"

namespace commands {

class Session;

void readParameter(Session& s, int index);  // "读出"
void writeParameter(Session& s, int index); // "写入" / "设置"

} // namespace commands
