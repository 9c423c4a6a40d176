#pragma once

#include "checks.h"

namespace commands {

class Session;

inline constexpr int kPollCountWrap = 65535;
inline constexpr int kUploadThreshold = 11;

void singleQuery(Session& s);      // "单次", and every poll
void pollTick(Session& s);         // tick of Timer2
void startPolling(Session& s);     // "循环"
void stopPolling(Session& s);      // "停止"
void listenForUploads(Session& s); // "主动上传模式"

} // namespace commands
