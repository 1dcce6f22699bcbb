/*
 * Routes keyboard requests to the Director, which holds the current receiver, and counts attaches
 * in progress so that a nested takeover can be refused.
 */
#include "engine/ui/TextInputFocus.h"

#include "engine/core/Director.h"
#include "engine/core/TextInput.h"

namespace engine::ui {

namespace {
int g_takeovers = 0;  // main thread only
}

bool attachTextInput(TextInputReceiver* receiver) {
    Director* director = Director::getInstance();
    if (director->getTextInput() == receiver) {
        director->setSoftKeyboardVisible(true);
        return true;
    }
    // Refuses an attach made from inside another attach. The current receiver was handled above,
    // so it can still reopen its keyboard.
    if (g_takeovers > 0) return false;
    ++g_takeovers;
    director->attachTextInput(receiver);
    --g_takeovers;
    return director->getTextInput() == receiver;
}

void detachTextInput(TextInputReceiver* receiver) {
    Director::getInstance()->detachTextInput(receiver);
}

bool isTextInputAttached(const TextInputReceiver* receiver) {
    return receiver && Director::getInstance()->getTextInput() == receiver;
}

bool isTextInputTakeoverInProgress() { return g_takeovers > 0; }

}  // namespace engine::ui
