#pragma once
// "GameTask": the first task of the application's task manager. It reads the
// core files and the core packages, shows the logo sequence while the thread
// "ExecStartupShader" prepares the shaders, starts the game (which creates
// "SceneTask" in the game's own task manager) and from then on steps the game
// once per frame until the program shuts down.
#include <cstdint>

struct ApplicationState;

namespace GameTask {

// Boot failures in a row after which the game task gives up and ends the
// program with a fatal error instead of trying again.
inline constexpr uint32_t kMaxStartFailures = 3;

// Task bodies: main boots the core files, remounts the game archives and
// restarts the task as run; run shows the logos, starts the game and steps
// it every frame.
void main(uintptr_t argument);
void run(uintptr_t argument);

// Reads "core.dat" and "core.dtt" and sets up what the boot takes from the
// core package. False, after raising the fatal error that names the file,
// when a core file is missing or not a package.
bool bootCore(ApplicationState& state);
void readCorePackages(ApplicationState& state);
bool areCorePackagesLoaded(const ApplicationState& state);
void bindCorePackages(ApplicationState& state);
void releaseCorePackages(ApplicationState& state);
bool startLogoSequence(ApplicationState& state);
bool runLogoSequence(ApplicationState& state);
// One game frame.
void stepFrame(ApplicationState& state);
// The task's last work before it ends.
void finalize(ApplicationState& state);

// The game's start and end.
bool startGame(ApplicationState& state);
void endGame(ApplicationState& state);

// Game starts that failed in a row.
uint32_t startFailures();

}  // namespace GameTask

// Body of the thread "ExecStartupShader": the word goes 1, then 2 when the
// start-up shader work is done.
void execStartupShader(uintptr_t stateWord);
