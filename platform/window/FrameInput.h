#pragma once
// What queued input reaches a frame: the rules that decide, for the keyboard,
// mouse and text events the window system queues, which frame of a
// program's main loop takes them, which events a screen change drops and
// what counts as held. The message loop (PeekMessageA) asks them for every
// event it takes; the programs' screen managers announce their screen
// changes here, and the graphics device its presented frames. Main thread
// only.
//
// The main loop draws a frame whenever PeekMessageA finds nothing waiting;
// the events taken before that reach that frame. The rules:
//
// 1. Every quick press gets a frame of its own. The devices report a key or
//    button pressed since their last read as down for that read, however
//    short the press, so only an event that would undo a change the frame
//    has not yet seen waits for the next frame, with every event behind it:
//    a second press of a key pressed (and let go) since the last frame, a
//    button event that would undo the button's change since the last frame
//    (the release of a quick click), a second wheel turn, and pointer
//    motion after a button went down (the frame sees the press where it was
//    made). Presses keep the pace they were made at: a press of a key or
//    button that was already waiting when the frame that took the press
//    before it of the same key or button read its input, and a button's
//    release that was waiting when the frame that took its press read its
//    input, is taken no sooner after that read than the player made it
//    after that press, where the window system tells when each was made
//    (X11 does; a pause of over a second counts as one second). A frame's
//    controls see what it read before the frame is drawn, so a gate sees
//    two such presses at least as far apart as they were made, rounded up
//    to whole frames, and no draw more; a button's presses are paced one
//    against the other, not through the release between. So the presses a
//    program held up finds queued act as often as they were made, each
//    after the gates that took the one before it have freed themselves; a
//    program that draws slower than the player presses keeps up with the
//    player's hands within a frame; a program that keeps up sees each
//    press as it comes.
// 2. Text, buttons and the keys that type nothing keep the order they were
//    made in. Typed text waits for the next frame when a button event, or a
//    press of a key that makes no character (Backspace, Return, Escape, the
//    arrows, function keys, a modifier alone), was taken for this frame; a
//    button event and such a press wait when text was. A press that makes a
//    character (its key down followed at once by its text) travels with its
//    text: neither holds the other back, and text taken earlier in the frame
//    does not hold it, so a name typed quickly reaches a frame a few
//    characters at a time; the press waits where its text would. Characters
//    typed before a click or a Backspace reach the frame before the one the
//    click or the Backspace acts in, so an edit box holds them before a
//    click elsewhere takes its focus, a button reads its text or the
//    Backspace takes the last of them; characters typed after it reach the
//    frame after it. Nothing is put out of order: an event that waits keeps
//    everything behind it waiting.
// 3. A screen change drops what was queued for no screen. Once a program
//    announces that it set a screen (ScreenSet), the key and button presses,
//    the releases of keys and buttons the program does not hold, the wheel
//    turns and the typed text queued before the first frame presented after
//    that point (FramePresented) reach no control. A key or button counts as
//    held by what it is at that frame, as the devices report the keyboard
//    as it stands: one the program held and that was let go
//    meanwhile is let go; one that went down meanwhile and is still down is
//    held from then on (one press, at the pointer's last place); one held
//    throughout stays held. The pointer's place (its motion summed into one
//    move to where it was last seen), quits, close requests, focus changes
//    and the windows' other events stay, in order. While the announcement
//    waits for its frame the loop takes what the rule leaves, so the first
//    frame of the new screen already sees what is held. On a screen already
//    presented, rules 1 and 2 alone apply.
#include "platform/os/WinTypes.h"

union SDL_Event;

namespace Platform {

// A program set a screen: from the one place every screen change of the
// program goes through (its screen manager, and the loads that replace
// what a screen shows). Rule 3 applies until the next frame presented.
void ScreenSet();
// A frame was presented: the graphics device calls this for every frame it
// shows; a harness that runs a frame without drawing it calls it for that
// frame. The input queued until now that rule 3 drops is dropped, and a
// screen set before it no longer waits.
void FramePresented();
// Whether a screen set waits for its first presented frame.
bool ScreenSetWaits();

namespace Detail {

// For the message loop (PeekMessageA): whether an event must wait for the
// next frame (rules 1 and 2), what an event taken changed for this frame,
// and the loop's "nothing waits" (a frame follows). `next` is the event
// queued right behind `e`, null when there is none: a key down followed by
// its text makes a character.
bool WaitsForNextFrame(const SDL_Event& e, const SDL_Event* next);
void NoteTaken(const SDL_Event& e, const SDL_Event* next);
// The frame reads what was taken for it: the presses it took count from
// now for the pace of the presses behind them (rule 1).
void FrameDrained();
// Rule 3 applied to the events SDL holds, while a screen set waits for its
// frame.
void DropForScreen();
// Forgets what this frame took and a screen set that waits (with the queue
// flushed).
void ForgetFrameInput();

} // namespace Detail

} // namespace Platform
