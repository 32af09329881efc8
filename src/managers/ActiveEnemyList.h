#pragma once
// The stage's list of live enemies. Thin until the enemy manager exists:
// a set of entities under a lock.
#include <cstdint>
#include <mutex>
#include <vector>

class Entity;

class ActiveEnemyList {
public:
    static void add(Entity* entity);
    static void remove(Entity* entity);
    static bool contains(const Entity* entity);
    static uint32_t count();

private:
    static std::mutex& lock();
    static std::vector<Entity*>& entries();
};
