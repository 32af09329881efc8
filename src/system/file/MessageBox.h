#pragma once
// The engine's message boxes. Without a display the text goes to standard
// error and the default answer (the first button) is taken.
namespace Hw {

enum class MessageBoxKind {
    Ok,                // one button: OK
    AbortRetryIgnore,  // abort (the default), retry, ignore
};

// Answers, numbered as the engine has always numbered them.
inline constexpr int kMessageBoxOk = 1;
inline constexpr int kMessageBoxAbort = 3;
inline constexpr int kMessageBoxRetry = 4;
inline constexpr int kMessageBoxIgnore = 5;

// Shows a top-most box with the stop icon and returns the answer.
int showMessageBox(const char* title, const char* text, MessageBoxKind kind);

// Replaces the box (tests answer in place of a user); null restores it.
using MessageBoxHook = int (*)(const char* title, const char* text, MessageBoxKind kind);
void setMessageBoxHook(MessageBoxHook hook);

}  // namespace Hw
