#pragma once

// The program from start to end, in this order: the single-instance guard,
// the application, the main window (which deletes the installer's file), the
// data module (which opens the database), the message loop, and the end with
// the instance slot given back. Returns the program's exit status.
int runTolvaner(int argc, char** argv);
