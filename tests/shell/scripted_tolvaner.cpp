// The main program as the tests run it as a process: each message box answers
// itself and is written to standard error as "caption|text".
#include "shell/Startup.h"
#include "support/ScriptedDialogs.h"

int main(int argc, char** argv) {
    ScriptedDialogs::installEchoingToStderr();
    return runTolvaner(argc, argv);
}
