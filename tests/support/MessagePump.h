#pragma once

#include <functional>

namespace temolan::test
{
/** Runs the message loop until the condition holds or the time is up; true if it held. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 10000);
} // namespace temolan::test
