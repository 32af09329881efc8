#pragma once
// Message boxes: an SDL message box when a display exists; without one the
// title and text go to standard error and the default answer is taken.
#include <string>
#include <vector>

namespace platform {

enum class MessageBoxIcon { Information, Warning, Error };

struct MessageBoxButton {
    int id = 0;
    std::string text;
};

struct MessageBoxDesc {
    std::string title;
    std::string text;
    MessageBoxIcon icon = MessageBoxIcon::Error;
    std::vector<MessageBoxButton> buttons;  // none: a single "OK" with id 0
    int defaultButton = 0;                  // id taken on Return and without a display
};

// True when a box can be shown: SDL's video driver (or, before video starts,
// the environment) names a real display rather than "offscreen" or "dummy".
bool hasDisplay();

// Shows the box and returns the chosen button's id. Without a display, or
// when the box cannot be shown, writes the text to standard error and
// returns the default button's id.
int showMessageBox(const MessageBoxDesc& desc);

}  // namespace platform
