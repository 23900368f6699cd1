// Preloaded into the installer by a test: the process dies, as from a kill,
// at the moment it would move a complete temporary copy onto the database
// file "tolvdb.ABS". Every other rename goes through.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

extern "C" int rename(const char* from, const char* to) {
    const char* name = strrchr(to, '/');
    name = name ? name + 1 : to;
    if (strcmp(name, "tolvdb.ABS") == 0 && strstr(from, "tolvdb.ABS.")) raise(SIGKILL);
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}
