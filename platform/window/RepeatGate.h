#pragma once
// The "once per interval" gates the engines and the games put on held keys
// and buttons. Main thread only.
#include "platform/os/WinTypes.h"

namespace Platform {

// A gate over `stamp` (milliseconds of timeGetTime of the last time it let a
// press through, 0 = never), asked while a key or button is down. One rule
// for every gate:
// - a new press (a key or button went down since the gate was last asked)
//   goes through at once, however little time has passed;
// - otherwise a held press goes through again once more than `interval` ms
//   have passed since the gate last let it through, and only while it is
//   really held: a key or button is down in the window's own state now and
//   none was let go since the gate was last asked. A short press that two
//   reads happen to report, or one long frame, is never a second press.
// The keyboard's own repeat is no press; a reset of the input state
// (ResetInputState) forgets what every gate saw.
bool PassRepeatGate(DWORD& stamp, DWORD interval);

} // namespace Platform
