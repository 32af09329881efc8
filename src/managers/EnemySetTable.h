#pragma once
// The stage's enemy sets: per (room, set, member) a key and whether that
// member was defeated. Thin until the enemy-set reader exists: members are
// entered by whoever places them.
#include <cstdint>
#include <mutex>
#include <vector>

class EnemySetTable {
public:
    static EnemySetTable& instance();

    void addMember(int32_t room, int32_t set, int32_t member, uint32_t key);
    // Whether the member whose key matches is marked defeated.
    bool isDefeated(int32_t room, int32_t set, int32_t member, uint32_t key);
    // Marks it (only when the key matches); false when no such member.
    bool markDefeated(int32_t room, int32_t set, int32_t member, uint32_t key);
    void clear();

private:
    struct Member {
        int32_t room, set, member;
        uint32_t key;
        bool defeated;
    };
    Member* find(int32_t room, int32_t set, int32_t member, uint32_t key);
    std::mutex lock_;
    std::vector<Member> members_;
};
