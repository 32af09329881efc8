#pragma once
// The animation node factory of a scene. Thin until the motion graph exists:
// it holds its 12,288-byte block on "SCENE".
namespace AnimNodeFactory {
// False when it already exists or the block cannot be had.
bool create();
void destroy();
bool exists();
}  // namespace AnimNodeFactory
