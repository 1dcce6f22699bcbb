#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/RefPtr.h"

namespace engine {

class Action;
class Node;

// Runs the actions of every node, once per frame after the scheduler.
//
// Each target's actions step in the order they were run; targets in the order they first got an
// action. The manager retains the actions, not the targets: a destroyed node drops its actions.
// The target is retained while one of its actions steps, so an action may remove its own node.
// Actions added while the manager is stepping get no time until the next frame.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target now (it reads its starting values here).
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(const Node* target);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsByTag(int tag, const Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    void update(double dt);

private:
    struct Entry {
        Node* target = nullptr;
        std::vector<RefPtr<Action>> actions;
        bool paused = false;
        bool dead = false;
    };
    Entry* find(const Node* target) const;
    void compact();
    enum class TagMatches { First, All };
    void removeByTag(int tag, const Node* target, TagMatches matches);

    std::unordered_map<const Node*, std::unique_ptr<Entry>> _entries;
    std::vector<Entry*> _order;
    bool _updating = false;
    bool _needsCompact = false;
};

}  // namespace engine
