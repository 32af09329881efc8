#pragma once
// The target manager's three lock-on targets, as far as the entity system
// uses them: each getter answers its target only while the target is still
// in the entity system's lock list (the entity itself, or an entity of the
// list whose actor it is) and otherwise drops it and answers null.
#include <cstdint>

class Entity;
class Behavior;

class TargetManager {
public:
    static bool create();
    static void destroy();
    static TargetManager* getInstance();

    Entity* getTargetEntity();
    void setTargetEntity(Entity* entity);
    Behavior* getTargetBehavior();
    void setTargetBehavior(Behavior* behavior);
    Behavior* getSecondTargetBehavior();
    void setSecondTargetBehavior(Behavior* behavior);

private:
    Entity* targetEntity_ = nullptr;
    Behavior* targetBehavior_ = nullptr;
    Behavior* secondBehavior_ = nullptr;
    bool entityValid_ = false, behaviorValid_ = false, secondValid_ = false;
};
