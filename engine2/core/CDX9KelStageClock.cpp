/*
 * Measures how long each stage of a frame takes, as sums per stage. Start reads the wall,
 * process-CPU and thread-CPU clocks. Each Lap adds the time since the previous reading to its
 * stage and then counts from now, and Reset clears the sums. The flush callback runs before every
 * reading, so queued work is charged to the stage that queued it.
 */
#include "CDX9KelStageClock.h"

#include <ctime>

namespace Vorna2 {

CDX9KelStageClock g_StageClock;

namespace {

// Converts a clock reading to milliseconds: 3 s and 250000 ns give 3000.25.
double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

} // namespace

const char* CDX9KelStageClock::Name(int stage) {
    static const char* const kNames[KEL_STAGE_COUNT] = {"update",     "water_animation", "gui",
                                                        "water_maps", "water_surface",   "objects",
                                                        "scene_tree", "particles",       "present"};
    return stage >= 0 && stage < KEL_STAGE_COUNT ? kNames[stage] : "?";
}

void CDX9KelStageClock::Start() {
    if (!m_bOn) return;
    if (m_Flush) m_Flush();
    m_fWall = Now(CLOCK_MONOTONIC);
    m_fCpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    m_fThreadCpu = Now(CLOCK_THREAD_CPUTIME_ID);
}

void CDX9KelStageClock::Lap(EKelFrameStage stage) {
    if (!m_bOn || stage < 0 || stage >= KEL_STAGE_COUNT) return;
    if (m_Flush) m_Flush();
    const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    const double threadCpu = Now(CLOCK_THREAD_CPUTIME_ID);
    m_WallMs[size_t(stage)] += wall - m_fWall;
    m_CpuMs[size_t(stage)] += cpu - m_fCpu;
    m_ThreadCpuMs[size_t(stage)] += threadCpu - m_fThreadCpu;
    // Counting on from this reading makes back-to-back laps cover the frame without gaps or
    // overlap.
    m_fWall = wall;
    m_fCpu = cpu;
    m_fThreadCpu = threadCpu;
}

void CDX9KelStageClock::Reset() {
    m_WallMs.fill(0.0);
    m_CpuMs.fill(0.0);
    m_ThreadCpuMs.fill(0.0);
}

} // namespace Vorna2
