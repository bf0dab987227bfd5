#pragma once
// What the programs ask of the graphics driver through the process
// environment: set once, before the video system starts and any graphics
// context is made, on the thread that starts it.

namespace Platform {

// The driver keeps no cache of compiled shaders on disk for this process
// (MESA_SHADER_CACHE_DISABLE). The cache is written by a thread of the
// driver's own at the lowest priority (batch, nice 19), and a process that
// ends waits for that thread to end: on a busy machine it is given the
// processor so seldom that a closed program took 10 s and more to end,
// its window left black meanwhile. The software renderer compiles the
// programs' shaders quickly; the cache saved nothing measurable at their
// start. A value the player set stands.
void SetDriverEnvironment();

} // namespace Platform
