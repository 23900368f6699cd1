/*
 * Installs an SQLite file layer named "watching" as the default. It forwards every call to the
 * previous default and reports opens, writes and closes by file name to a callback. The callback
 * and the previous layer live in file-scope globals, so there is one watcher per process. Each
 * file keeps its wrapper and the real layer's file structure in one block that SQLite allocates.
 * The destructor makes the real layer the default again; files already open through the wrapper
 * keep using it until they close.
 */
#include "support/FileEvents.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// File-scope because SQLite calls these plain functions, which reach no object.
FileEvents::Seen g_seen;
sqlite3_vfs* g_real = nullptr;

// base comes first, so the sqlite3_file* SQLite passes can be cast to File*; real points to the
// wrapped layer's structure, placed right after this one.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    // Only the last path part, cut to 255 characters.
    char name[256];
};

File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* real(sqlite3_file* f) { return file(f)->real; }

// Reports and returns rc unchanged; the report does not depend on rc, so a failed write or close
// is reported too.
int told(sqlite3_file* f, FileEvents::Operation operation, int rc) {
    if (g_seen) g_seen(file(f)->name, operation);
    return rc;
}

int xClose(sqlite3_file* f) {
    const int rc = real(f)->pMethods->xClose(real(f));
    return told(f, FileEvents::Operation::Close, rc);
}
// Reads, truncations, syncs and locks are forwarded without a report.
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), p, n, at);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    return told(f, FileEvents::Operation::Write, real(f)->pMethods->xWrite(real(f), p, n, at));
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// The rollback journal needs no shared memory nor mapping: version 1.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* opened = file(f);
    // Stays null until the real open succeeds, so a failed open leaves no methods for SQLite to
    // call.
    opened->base.pMethods = nullptr;
    // The real structure sits just past this File, in the extra bytes that szOsFile reserves.
    opened->real = reinterpret_cast<sqlite3_file*>(opened + 1);
    // "/tmp/a/data.db-journal" is reported as "data.db-journal"; a null name gives "".
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    const char* base = slash ? slash + 1 : (name ? name : "");
    std::strncpy(opened->name, base, sizeof opened->name - 1);
    opened->name[sizeof opened->name - 1] = '\0';
    const int rc = g_real->xOpen(g_real, name, opened->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    opened->base.pMethods = &kMethods;
    // Open is reported only after the real open succeeded.
    return told(f, FileEvents::Operation::Open, rc);
}

int xDelete(sqlite3_vfs*, const char* name, int sync) {
    return g_real->xDelete(g_real, name, sync);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
int xRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int xSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }

sqlite3_vfs g_watching{};

}  // namespace

FileEvents::FileEvents(Seen seen) {
    g_seen = std::move(seen);
    g_real = sqlite3_vfs_find(nullptr);
    g_watching.iVersion = 1;
    // With sizeof(File) S and the real size R, SQLite allocates S+R bytes per file, and xOpen puts
    // the real structure at offset S.
    g_watching.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_watching.mxPathname = g_real->mxPathname;
    g_watching.zName = "watching";
    g_watching.xOpen = xOpen;
    g_watching.xDelete = xDelete;
    g_watching.xAccess = xAccess;
    g_watching.xFullPathname = xFullPathname;
    g_watching.xRandomness = xRandomness;
    g_watching.xSleep = xSleep;
    g_watching.xCurrentTime = xCurrentTime;
    // The 1 makes it the default: connections opened later without a layer name use it.
    sqlite3_vfs_register(&g_watching, 1);
}

FileEvents::~FileEvents() {
    // Files opened meanwhile go on through it until they close.
    sqlite3_vfs_register(g_real, 1);
    // Cleared so that files still open through the wrapper report nothing after this.
    g_seen = nullptr;
}
