#pragma once

#include "checks.h"

namespace commands {

class Session;

void changeAddress(Session& s); // "执行"
void queryAddress(Session& s);  // "读地址"

} // namespace commands
