// campaign: the turn-based naval campaign. The command line is not used. A
// normal quit exits with 0. A start that ends on any failed step (a folder
// too long to name, no display, no device, ...) exits with 1: the entry this
// program follows returned 0 whatever happened, which reported a failed
// start as success to whoever started it; that is not kept.
#include "campaign/shell/CEngine.h"

int main() { return VornaCampaign::g_Engine.Run() ? 0 : 1; }
