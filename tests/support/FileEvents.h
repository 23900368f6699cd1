#pragma once

#include <functional>

// The engine's file layer with a watch on what happens to the files: every
// opening, write and closing of a file is passed, once the system has done
// it, to a function, with the file's name without its folder. It is the
// engine's default for the connections opened while the object lives; one
// at a time.
class FileEvents {
public:
    enum class Operation { Open, Write, Close };
    using Seen = std::function<void(const char* name, Operation operation)>;

    explicit FileEvents(Seen seen);
    ~FileEvents();
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;
};
