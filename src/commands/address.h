#pragma once

namespace commands {

class Session;

inline constexpr int kMaxNewAddress = 35;

void changeAddress(Session& s); // "执行"
void queryAddress(Session& s);  // "读地址"

} // namespace commands
