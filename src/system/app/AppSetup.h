#pragma once
// Application set-up: the window's size from the graphics options, its mode,
// cursor and caption, and the window layer's start.
namespace App {
inline constexpr const char* kCaption = "VARNOCK ZELVANE: KYROSSET";
bool setup();
}
