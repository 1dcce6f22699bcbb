/*
 * Checks how text fields and edit boxes gain and lose the keyboard, what typed text they accept
 * and in which order they report it. The driver types into whichever input is attached, so tests
 * attach by call or tap, type, and read the text back. FieldLog and DelegateLog join the callbacks
 * into one string, so a single comparison covers kind, number and order. Attaching one input takes
 * the keyboard from another at once, while a touch outside detaches only when the next frame runs,
 * hence the advance after such taps.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/KeyCode.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextField.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Records text field events as their numbers: "0 2 2 3 1".
struct FieldLog {
    // As the tests use them: 0 attached, 1 detached, 2 text inserted, 3 text deleted.
    std::string text;
    void watch(TextField* f) {
        // The lambda keeps the log's address, so the log must stay in place while the field can
        // send events.
        f->addEventListener([this](Ref*, TextField::EventType t) {
            text += (text.empty() ? "" : " ") + std::to_string(int(t));
        });
    }
};

// The search field of the home screen: 15 characters, cursor "_", a touch area of 120 x 40.
TextField* addField(Node* parent, Vec2 at = Vec2(240, 250)) {
    // The first argument is the placeholder. It looks the same as the cursor, so a rendered "_"
    // has to be read together with whether the field is attached.
    TextField* f = TextField::create("_", "", 14);
    f->setMaxLengthEnabled(true);
    f->setMaxLength(15);
    f->setCursorEnabled(true);
    f->setCursorChar('_');
    f->setTouchSize(Size(120, 40));
    f->setTouchAreaEnabled(true);
    f->setPosition(at);
    parent->addChild(f);
    return f;
}

struct DelegateLog : EditBoxDelegate {
    std::string text;
    // Entries are separated by one space, with none in front of the first.
    void add(const std::string& s) { text += (text.empty() ? "" : " ") + s; }
    void editBoxEditingDidBegin(EditBox*) override { add("begin"); }
    void editBoxTextChanged(EditBox*, const std::string& t) override { add("changed:" + t); }
    void editBoxEditingDidEnd(EditBox*) override { add("end"); }
    void editBoxReturn(EditBox*) override { add("return"); }
};

EditBox* addBox(Node* parent, DelegateLog& log, EditBox::InputMode mode) {
    EditBox* box = EditBox::create(Size(150, 20), "");
    box->setPosition(Vec2(240, 100));
    box->setInputMode(mode);
    // The box is given the address of the caller's log, so the log has to outlast the editing.
    box->setDelegate(&log);
    parent->addChild(box);
    return box;
}

}  // namespace

TEST(TextField, TypingUpToTheMaximumLengthWithTheEventsInOrder) {
    uitest::UiFixture f;
    TextField* field = addField(f.scene);
    FieldLog log;
    log.watch(field);

    f.driver.typeText("x");  // not attached: goes nowhere
    field->attachWithIME();
    EXPECT_TRUE(f.driver.director()->isSoftKeyboardVisible());
    // One call inserts 14 characters and sends a single event, not one per character.
    f.driver.typeText("ABCDEFGHIJKLMN");  // 14
    f.driver.typeText("OP");              // only O fits
    f.driver.typeText("Q");               // full: no event
    EXPECT_EQ(field->getString(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(field->getStringLength(), 15u);
    // The cursor is drawn after the text while attached, but belongs neither to the string nor to
    // its length.
    EXPECT_EQ(field->getVirtualRenderer()->getString(), "ABCDEFGHIJKLMNO_");
    f.driver.backspace();
    // Backspace left 14 characters, so one place is free. The limit counts characters, not bytes,
    // so "é" fits, and the next backspace removes both its bytes together.
    f.driver.typeText("é");  // one character of two bytes
    EXPECT_EQ(field->getString(), "ABCDEFGHIJKLMNé");
    f.driver.backspace();
    f.driver.key(KeyCode::Enter);  // detaches
    // In turn: attach, the 14 letters, O, backspace, é, backspace, Enter. The early "x" and the
    // refused "Q" leave no entry.
    EXPECT_EQ(log.text, "0 2 2 3 2 3 1");
    EXPECT_FALSE(field->isAttachedWithIME());
    EXPECT_FALSE(f.driver.director()->isSoftKeyboardVisible());
    EXPECT_EQ(field->getVirtualRenderer()->getString(), "ABCDEFGHIJKLMN");

    // Emptied, the placeholder shows.
    field->setString("");
    // The field is detached by now, so this "_" is the placeholder and not the cursor.
    EXPECT_EQ(field->getVirtualRenderer()->getString(), "_");
}

TEST(TextField, ReattachingOnDetachKeepsTheKeyboardUp) {
    uitest::UiFixture f;
    TextField* field = addField(f.scene);
    FieldLog log;
    log.watch(field);
    // Replaces the listener set by watch. If both stayed, each event would be logged twice and the
    // text would start "0 0".
    field->addEventListener([&](Ref*, TextField::EventType t) {
        log.text += (log.text.empty() ? "" : " ") + std::to_string(int(t));
        if (t == TextField::EventType::DetachWithIME) field->attachWithIME();
    });
    field->attachWithIME();
    f.driver.key(KeyCode::Enter);
    // Enter gives the 1, and the handler attaches again from inside that event, giving the second
    // 0.
    EXPECT_EQ(log.text, "0 1 0");
    EXPECT_TRUE(field->isAttachedWithIME());
    EXPECT_TRUE(f.driver.director()->isSoftKeyboardVisible());
}

TEST(TextField, TouchesAttachAndDetach) {
    uitest::UiFixture f;
    TextField* field = addField(f.scene);
    FieldLog log;
    log.watch(field);

    // The touch area (120 x 40 around the field) attaches.
    f.driver.tap({240 + 55, 250 + 15});
    EXPECT_EQ(log.text, "0");
    // A touch elsewhere detaches once the touch has been dispatched.
    f.driver.tap({40, 40});
    // Still attached until the frame ends. The delay gives touch handlers the chance to claim the
    // keyboard back, as the picker does below.
    EXPECT_TRUE(field->isAttachedWithIME());
    f.driver.advance();
    EXPECT_EQ(log.text, "0 1");

    // Not when told otherwise.
    field->setDetachWithIMEOnTouchOutside(false);
    field->attachWithIME();
    f.driver.tap({40, 40});
    f.driver.advance();
    // The last 0 is the attachWithIME call above. A detach would have added another 1.
    EXPECT_EQ(log.text, "0 1 0");

    // A handler that gives the keyboard back during the touch keeps the field attached
    // without a detach (a picker keeping its search field).
    field->setDetachWithIMEOnTouchOutside(true);
    Layout* picker = Layout::create();
    picker->setContentSize(Size(480, 320));
    picker->setTouchEnabled(true);
    picker->addTouchEventListener([&](Ref*, TouchEventType t) {
        // The field is still attached here, so this call sends no event but cancels the detach
        // that the touch would cause.
        if (t == TouchEventType::Began) field->attachWithIME();
    });
    f.scene->addChild(picker, -1);
    f.driver.tap({40, 40});
    f.driver.advance();
    EXPECT_EQ(log.text, "0 1 0");
    EXPECT_TRUE(field->isAttachedWithIME());

    // A disabled field does not attach.
    picker->removeFromParent();
    field->detachWithIME();
    field->setEnabled(false);
    f.driver.tap({240, 250});
    EXPECT_FALSE(field->isAttachedWithIME());
}

TEST(TextField, AClosedKeyboardTakesNoTextButKeepsTheField) {
    uitest::UiFixture f;
    TextField* field = addField(f.scene);
    FieldLog log;
    log.watch(field);
    field->attachWithIME();
    // Hides the keyboard without detaching, so nothing is logged and typing is dropped until it is
    // shown again.
    f.driver.director()->setSoftKeyboardVisible(false);
    f.driver.typeText("AB");
    f.driver.backspace();
    f.driver.tap({40, 40});  // nothing to dismiss
    f.driver.advance();
    EXPECT_EQ(field->getString(), "");
    EXPECT_TRUE(field->isAttachedWithIME());
    f.driver.director()->setSoftKeyboardVisible(true);
    f.driver.typeText("AB");
    EXPECT_EQ(field->getString(), "AB");
    // One 0 only: showing the keyboard again resumes input without a second attach.
    EXPECT_EQ(log.text, "0 2");

    // Disabled, it stays attached but takes nothing.
    field->setEnabled(false);
    f.driver.typeText("C");
    f.driver.backspace();
    EXPECT_EQ(field->getString(), "AB");
    EXPECT_EQ(log.text, "0 2");
}

TEST(TextField, TwoFieldsThatReattachOnDetachDoNotFight) {
    uitest::UiFixture f;
    TextField* a = addField(f.scene, Vec2(100, 100));
    TextField* b = addField(f.scene, Vec2(300, 100));
    FieldLog logA, logB;
    for (auto [field, log] : {std::pair{a, &logA}, std::pair{b, &logB}}) {
        // Plain copies, because structured bindings cannot be captured by a lambda before C++20.
        // Captured by value, as the loop variables end with each round.
        TextField* self = field;
        FieldLog* l = log;
        field->addEventListener([self, l](Ref*, TextField::EventType t) {
            l->text += (l->text.empty() ? "" : " ") + std::to_string(int(t));
            if (t == TextField::EventType::DetachWithIME) self->attachWithIME();
        });
    }
    a->attachWithIME();
    // This detaches a, whose handler at once asks for the keyboard again. That request must fail
    // while b is taking over: a logs "0 1" with no second 0, and b logs no detach.
    b->attachWithIME();
    EXPECT_TRUE(b->isAttachedWithIME());
    EXPECT_EQ(logA.text, "0 1");
    EXPECT_EQ(logB.text, "0");

    // Leaving the scene detaches without an event.
    b->removeFromParent();
    EXPECT_FALSE(b->isAttachedWithIME());
    EXPECT_EQ(logB.text, "0");
}

TEST(EditBox, DelegateHearsBeginChangesEndAndReturnInOrder) {
    uitest::UiFixture f;
    DelegateLog log;
    EditBox* box = addBox(f.scene, log, EditBox::InputMode::SingleLine);
    box->setMaxLength(5);
    box->setText("ab");  // no delegate call
    f.driver.typeText("x");
    EXPECT_EQ(log.text, "");

    box->openKeyboard();  // the simulated tap
    EXPECT_TRUE(f.driver.director()->isSoftKeyboardVisible());
    f.driver.typeText("c");
    // "abc" plus "def" is six characters, cut to "abcde" and reported once.
    f.driver.typeText("d\nef");  // single line: the break is dropped; 5 characters at most
    f.driver.backspace();
    f.driver.key(KeyCode::Enter);
    // Enter ends the editing before it reports the return.
    EXPECT_EQ(log.text, "begin changed:abc changed:abcde changed:abcd end return");
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(f.driver.director()->isSoftKeyboardVisible());
    EXPECT_EQ(box->getText(), "abcd");
}

TEST(EditBox, TapsStartAndTouchesElsewhereEndEditing) {
    uitest::UiFixture f;
    DelegateLog log;
    EditBox* box = addBox(f.scene, log, EditBox::InputMode::Any);
    f.driver.tap({300, 105});
    EXPECT_TRUE(box->isEditing());
    f.driver.typeText("one\ntwo");  // multi-line keeps typed breaks
    f.driver.tap({20, 20});
    f.driver.advance();
    EXPECT_FALSE(box->isEditing());
    // Leaving by touch gives "end" without "return".
    EXPECT_EQ(log.text, "begin changed:one\ntwo end");
    EXPECT_EQ(box->getText(), "one\ntwo");

    // Another input taking the keyboard ends editing too.
    box->openKeyboard();
    TextField* field = addField(f.scene);
    // No frame is needed here, unlike after a touch outside. The second "begin end" has no
    // "changed" because nothing was typed.
    field->attachWithIME();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(log.text, "begin changed:one\ntwo end begin end");
}
