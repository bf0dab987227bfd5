#pragma once
// The quit a stop signal gives a program whose message loop runs.

namespace Platform {

// Puts SDL's quit event in its queue, as SDL does for SIGTERM and SIGINT
// when it keeps the signals itself: the message loop tells its windows of
// their end and the program quits as on a closed window. For a program
// whose loop took the stop signals over (HandStopSignalsToTheLoop). Safe
// from any thread; nothing while the event system is not running.
void PostQuitEvent();

} // namespace Platform
