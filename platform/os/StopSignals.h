#pragma once
// Stop signals for a program that reads no quit message (the test drivers),
// and for one that reads none yet (a program that loads before its message
// loop). The window layer turns SIGTERM and SIGINT into a quit message once
// the video system runs; a program whose loops never read one, or read it
// only once its loading is over, would run on to the end of that work. With
// these handlers the signals end the process promptly instead, whatever it
// is doing: loading, a frame loop, waiting on a thread.

namespace Platform {

// Installs handlers for SIGTERM and SIGINT and a thread of their own that
// acts on them. On the first signal that thread removes the temporary files
// of the atomic writes under way (RemoveUnfinishedWrites, so a save cut short
// leaves none beside its target), calls `cleanup` (may be null; the other
// threads go on meanwhile, so it must cope with files still being written)
// and then ends the process by that same signal, so that its parent
// sees it killed by the signal. A second signal while `cleanup` runs ends the
// process at once. A process that reaches its normal end (exit, or a return
// from main) once the first signal came waits there for that signal to end
// it, after the exit handlers registered since this call and before its
// output is flushed. Nothing is flushed: what the process had buffered for
// its standard output is lost, so a result printed at the end of the work
// never shows in part for work that was cut short (lines already flushed
// stay).
// Call it before the video system starts: the window layer leaves a signal
// that has a handler of its own alone. False (the signals keep what they had)
// when the thread or the handlers could not be set up; installing again only
// replaces `cleanup`.
bool EndOnStopSignals(void (*cleanup)());

// For a program whose message loop ends on a quit message: SIGTERM and
// SIGINT end the process as with EndOnStopSignals(nullptr) until the loop
// begins (HandStopSignalsToTheLoop), its log told first
// (SetStopBeforeTheLoopReporter), and from then on each becomes a quit the
// loop takes. A signal the program was started with ignored stays
// ignored. Call it at the program's start, before the video system.
bool EndOnStopSignalsUntilTheLoop();

// Receives the name of the stop signal ("SIGTERM" or "SIGINT") that is
// about to end a program before its message loop (its signals taken with
// EndOnStopSignalsUntilTheLoop), on the stop's own thread, once the
// temporary files are removed and right before the signal ends the
// process. Each program points it at its log, whose last lines it writes.
// The program's other threads go on meanwhile and may hold what it needs
// (the log's lock): it must return promptly whatever they do, or the stop
// is no longer prompt. A second signal while it runs ends the process at
// once. Not called for the signals of a process that took them with
// EndOnStopSignals, nor for those the loop takes as quits. Null (the
// default): nothing.
using StopBeforeTheLoopReporter = void (*)(const char* signalName);
void SetStopBeforeTheLoopReporter(StopBeforeTheLoopReporter reporter);

// The message loop begins: from here on each stop signal calls `quit` on
// the handlers' own thread (so `quit` must be safe to call from any thread)
// instead of ending the process. Each signal is acted on once, either way:
// one taken before this call goes on to end the process, and then this call
// does not return (nothing of the loop runs). Nothing happens in a process
// whose signals were taken with EndOnStopSignals (they end it to the last)
// or not taken at all.
void HandStopSignalsToTheLoop(void (*quit)());

// Makes standard output, when it is not a terminal, keep everything printed
// until the process flushes it or ends normally (up to 8 MiB; past that it
// writes out as it fills). A process that a stop signal ends then shows
// none of what it printed since its last flush: no line, and no line cut
// where a smaller buffer happened to fill. A terminal keeps its line
// buffering, so whole lines show as they are printed. Call it before
// anything is printed.
void HoldStandardOutput();

} // namespace Platform
