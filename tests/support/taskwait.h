// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/task.h"

#include <optional>
#include <QTest>

// Runs a task to its end from the test, turning the event loop meanwhile
// (a test may; the tool never does), and gives its result. A task that has
// not ended within timeoutMs fails the test and gives a default result.
template <typename T> T awaited(core::Task<T> task, int timeoutMs = 30000) {
    std::optional<T> result;
    task.start([&result](T value) { result = std::move(value); });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, timeoutMs)) {
        QTest::qFail("the task did not end in time", __FILE__, __LINE__);
        return T{};
    }
    return std::move(*result);
}
