// campaign: the turn-based naval campaign. The command line is not used. A
// normal quit exits with 0. A start that ends on any failed step (a folder
// too long to name, no display, no device, ...) exits with 1: the entry this
// program follows returned 0 whatever happened, which reported a failed
// start as success to whoever started it; that is not kept.
#include "campaign/shell/CEngine.h"
#include "platform/os/StopSignals.h"

int main() {
    // SIGTERM or SIGINT while the program starts and loads ends it at once,
    // by that signal (a player stopping it from a terminal is not kept
    // waiting for the loading); once the message loop runs, it quits through
    // the loop like a closed window, with 0. Should the signals not be
    // taken (no thread to spare), they stay with the window layer, which
    // turns them into that quit.
    Platform::EndOnStopSignalsUntilTheLoop();
    return VornaCampaign::g_Engine.Run() ? 0 : 1;
}
