#pragma once
// The room manager: a stage is streamed in rooms, each a package pair in the
// stage's folder ("st%x\r%x%02x.dat" and ".dtt"); up to eight rooms are
// resident at a time. Phases and trigger actions say which rooms they want;
// the manager keeps the list of requested rooms, cancels rooms that are no
// longer wanted, gives free slots to new ones and drives every slot through
// loading, activation and unloading, one step per frame from the game frame.
//
// Room id: (stage << 8) | room number, the stage in bits 8-11; -1 is none.
// A group room (number 0, 32, ... 192) carries what the rooms of its group
// share; rooms 224-255 and ids below 256 have no group.
//
// What a room's loading and unloading does in the other systems (room
// objects, sound banks and areas, physics, filters, lights, textures, game
// work) is reached through Services, which those systems install. Main
// thread only.
#include <cstdint>

#include "system/file/FilePackage.h"

namespace RoomManager {

inline constexpr uint32_t kSlotCount = 8;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kAllSlots = 0xFFFFFFFEu;   // -2: every slot
inline constexpr uint32_t kUnloadOnly = 0xFFFFFFFDu;  // -3: a load id of a slot that only unloads
inline constexpr uint32_t kGroupSlot = 7;             // preferred for group rooms
inline constexpr uint32_t kRetryFrames = 60;
// Room 0x601 is not started while game flag A49 (a half-rate event) is set.
inline constexpr uint32_t kHalfRateRoom = 0x601;
inline constexpr uint32_t kHalfRateFlag = 49;

enum State : uint32_t {
    kOff = 0,
    kRunning = 1,
    kRestart = 2,
    kUnloadAll = 3,
    kUnloaded = 4,
    kStopping = 5,
    kStopped = 6,
};

// Slot flag bits.
inline constexpr uint32_t kFlagHold = 1u << 0;    // stay loaded, not yet active
inline constexpr uint32_t kFlagPause = 1u << 1;   // pause activation
inline constexpr uint32_t kFlagUnload = 1u << 2;  // unload requested
inline constexpr uint32_t kFlagCancel = 1u << 3;

// Slot states: 1 idle, 2 requesting, 3 reading, 4 registering, 5 waiting
// for the registration, 6-7 registering again, 8 held, 9-10 waiting for the
// group room, 11 loading the data, 12 setting up, 13 active, 14-17
// unloading, 18-19 cancelling the reads.
struct Slot {
    uint32_t roomId = kNone;
    uint32_t argument = kNone;
    Hw::cFilePackage package;
    uint32_t flags = 0;
    uint32_t requestedId = kNone;
    uint32_t requestedArg = kNone;
    uint32_t loadId = kNone;
    uint32_t state = 0;
    uint32_t datRead = 0;
    uint32_t dttRead = 0;
    uint32_t retryDelay = 0;
};

struct Manager {
    uint32_t state = kOff;
    uint32_t slotsReady = 0;
    uint32_t replan = 0;
    uint32_t current[kSlotCount] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    uint32_t arg = 0;
    Slot slots[kSlotCount];
    uint32_t requested[kSlotCount] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
};
Manager& manager();

// A file of the room package, found by its extension.
struct RoomFile {
    const void* data = nullptr;
    uint32_t size = 0;
};
// The files of the room package that the data loading hands out: "ctx" (the
// screen filters), "gil" (the lights), "gad" (the scene renderer) and the
// texture package: a "wtb" file, else "wta" with "wtp".
struct RoomFiles {
    RoomFile ctx, gil, gad, wtb, wta, wtp;
};

// The other systems' part of a room's life. Every hook may be null: the
// step then does nothing, and the waits it answers are over at once.
struct Services {
    // The scene task's state: rooms started below 2 (loading, starting)
    // are held at state 8. Null: the scene runs.
    uint32_t (*sceneState)();
    // The enemy-set manager still waits for object data: no planning.
    bool (*isEnemyDataPending)();
    // Registration with the room-object system and the room's sound banks
    // (states 4 and 6) and their readiness (states 5 and 7).
    void (*registerRoom)(const Slot& slot);
    bool (*isRoomReady)(const Slot& slot);
    // State 11: the physics scene step starts, then the room's data goes to
    // the phase manager (when it is the current phase's room), collision and
    // stage data, filters, lights, renderer, sound areas, the scene's
    // texture slots, room objects, situation tables and game work.
    void (*startPhysicsStep)();
    void (*loadRoomData)(const Slot& slot, const RoomFiles& files);
    // State 12: the room-object system has set the room up; then finish it.
    bool (*isRoomSetUp)(const Slot& slot);
    void (*finishRoomSetUp)(const Slot& slot);
    // State 14: the reverse of state 11; state 15: the sound has let go.
    void (*unloadRoomData)(const Slot& slot);
    bool (*isRoomSoundReleased)(const Slot& slot);
    // State 16: textures out of the scene slots, release from the
    // room-object system and the sound banks.
    void (*releaseRoom)(const Slot& slot);
};
void setServices(const Services& services);
const Services& services();

// The device layer's light grid, which installs these: a room's "gil" file
// goes to it when the room's data loads (owned by the room id), and the
// room's share leaves it when the data unloads.
struct LightGridHooks {
    void (*addRoom)(uint32_t roomId, const void* data, uint32_t size) = nullptr;
    void (*removeRoom)(uint32_t roomId) = nullptr;
};
void setLightGridHooks(const LightGridHooks& hooks);
const LightGridHooks& lightGridHooks();

// Ids.
bool isGroupRoom(uint32_t id);
// The room's group room, or kNone.
uint32_t groupOf(uint32_t id);

// Every slot idle, `current` empty, the table ready, state 1. Reads that a
// slot still holds are released first.
void initialize();
// The game start: state 0, `requested` empty.
void resetGame();
// The game end: every slot's package and reads are released, the lists
// emptied, the table no longer ready, state 0.
void releaseAll();
// Clears the hold and then the pause bit of every slot in use; state 1.
void resume();
// Slots in state 0, 10 or 13 get the unload bit; their rooms leave `current`.
void unloadUnrequested();
// `requested` = the first min(n, 8) ids, missing group rooms added, sorted;
// `current` = `requested`.
void setRooms(const uint32_t* ids, uint32_t count);
// Trigger "LoadRoom": the id (and its group room, when missing and an entry
// is free) joins `requested`; false, and nothing changes, when it is
// requested already or no entry is free.
bool loadRoom(uint32_t id);
// Trigger "UnloadRoom".
void unloadRoom(uint32_t id);
bool isRoomActive(uint32_t id);
// kAllSlots: no slot is in transition (states 2 to 12 and 14 to 19) and no
// plan is pending. A room id: a slot holds the room and is not in
// transition.
bool hasEntry(uint32_t id);
bool isRoomLoaded(uint32_t id);
// No slot between requesting and activation, no plan pending, and every
// room of `current` active.
bool areAllRoomsLoaded();
const Hw::cFilePackage* findRoomPackage(uint32_t id);
uint32_t firstGroupRoom();
void copyRequested(uint32_t* out, uint32_t count);
void setHold(uint32_t id, bool on);
void setPause(uint32_t id, bool on);
// Sets the unload bit of the slot holding id (kAllSlots: of every slot
// without a load id or in state 0, 10 or 13) and takes its room out of
// `current`; clears it when `on` is false.
void setUnload(uint32_t id, bool on);
// The value handed to every room started from the list.
void setArgument(uint32_t arg);
// The manager's own steps: restart (the requested list becomes current and
// then everything is released), stop.
void restart();
void stop();
// The per-frame step.
void update();

}  // namespace RoomManager
