#include "system/file/MessageBox.h"

#include "platform/message_box.h"

#include <atomic>

namespace Hw {

namespace {
std::atomic<MessageBoxHook> gHook{nullptr};
}

void setMessageBoxHook(MessageBoxHook hook) { gHook.store(hook); }

int showMessageBox(const char* title, const char* text, MessageBoxKind kind)
{
    if (MessageBoxHook hook = gHook.load()) return hook(title, text, kind);
    platform::MessageBoxDesc desc;
    desc.title = title ? title : "";
    desc.text = text ? text : "";
    desc.icon = platform::MessageBoxIcon::Error;
    if (kind == MessageBoxKind::AbortRetryIgnore) {
        desc.buttons = {{kMessageBoxAbort, "Abort"}, {kMessageBoxRetry, "Retry"}, {kMessageBoxIgnore, "Ignore"}};
        desc.defaultButton = kMessageBoxAbort;
    } else {
        desc.buttons = {{kMessageBoxOk, "OK"}};
        desc.defaultButton = kMessageBoxOk;
    }
    return platform::showMessageBox(desc);
}

}  // namespace Hw
