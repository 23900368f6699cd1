#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QWidget;

// One copy of the program per program file. Copies started from the same
// file share a small record named after that file's full path; a copy that
// finds the largest number of copies already running asks the running one to
// come to the front and ends.
//
// The record lives in the user's runtime folder, next to one lock file per
// admitted copy. Admission and every update of the record happen under an
// exclusive file lock, and the number of copies is taken from the locks that
// are still held, so a copy that was killed or crashed gives its slot back
// with its death and never keeps later copies out. The record goes with the
// last running copy.

// The shared record: exactly 8 bytes, little-endian.
struct InstanceRecord {
    static constexpr int kSize = 8;
    quint32 windowHandle = 0;  // window of the copy admitted (or attached) last
    qint32 instanceCount = 0;  // copies admitted and not yet ended

    QByteArray toBytes() const;
    static InstanceRecord fromBytes(const QByteArray& bytes);  // needs kSize bytes
};

// The record's name: the program's full path with every separator removed
// ("C:/tolvadir/Tolvaner.exe" gives "C:tolvadirTolvaner.exe").
QString instanceRecordName(const QString& programPath);

// Full path of the running program file, also before the application object
// exists.
QString runningProgramPath();

// Returns true when this copy must end at once (the running copy has been
// asked to restore and raise its window), false when it is admitted.
// Throws Error with the system's reason when the record cannot be created.
// May run before or after the application object exists.
bool CheckPreviousInstance(quintptr windowHandle, qint32 maxCopies);
bool CheckPreviousInstance(QWidget* window, qint32 maxCopies);

// Records the main window of an admitted copy once it exists (start-up
// creates it after the guard) and from then on answers the requests of later
// copies: the window is restored when minimised and brought to the front, with
// the modal form open on it (if any) over it and active.
// Needs the application object. Does nothing in a refused copy.
void attachInstanceWindow(QWidget* window);

// The last step of the program's end, also in a refused copy; runs once.
// A counted copy gives its slot back; the last one removes the record.
// Throws Error when a counted copy cannot reach the record.
void ReleaseInstanceSlot();

// Whether a copy of that program file currently holds the record.
bool isProgramRunning(const QString& programPath);

// The record of that program file while a copy holds it.
std::optional<InstanceRecord> readInstanceRecord(const QString& programPath);
