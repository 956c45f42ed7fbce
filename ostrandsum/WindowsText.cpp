// SPDX-License-Identifier: MIT
#include "WindowsText.hpp"

namespace ostrandsum {

// Strips every trailing period, not just one; if nothing is left, code 5 gives "error 5".
std::string SystemMessage(unsigned long error) {
    std::string message = platform::SystemMessageText(error);
    while (!message.empty() && message.back() == '.') {
        message.pop_back();
    }
    if (message.empty()) {
        message = "error " + std::to_string(error);
    }
    return message;
}

} // namespace ostrandsum
