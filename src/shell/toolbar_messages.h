#pragma once

#include <cstdint>

#include "ui/platform/messages.h"

namespace shell {

using ui::platform::MessageId;

// The toolbar's messages.
inline constexpr MessageId kBusinessChangeConfirmed = 2220;  // The business-change dialog accepted a user.
inline constexpr MessageId kBusinessChangeCancelled = 2221;  // It was cancelled: the old business again.
inline constexpr MessageId kPriceCheck = 1913;               // Posted by the price timer.
inline constexpr MessageId kWebServerDone = 1912;            // Other modules' web-server button.
inline constexpr MessageId kListVirtualText = 2010;          // A list hands its text to the keyboard.
inline constexpr MessageId kListTakeVirtualText = 2011;      // A list takes XVIRTUALTEXT back.

inline constexpr std::uint32_t kPriceTimer = 1;
inline constexpr std::uint32_t kPriceTimerMs = 30'000;

// The toolbar's items.
inline constexpr std::int64_t kBusinessSelector = 601;
inline constexpr std::int64_t kUserField = 999;
inline constexpr std::int64_t kKeyboardButton = 236;

// Twenty "#": a user name no row holds, so the session becomes that of no user.
inline constexpr const char* kNoUserName = "####################";

}  // namespace shell
