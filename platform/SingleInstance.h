#pragma once
// The marker of a running program of the current user: a lock on a file in a
// folder private to the user (under POSIX an advisory flock). The system
// lets go of the lock when the process ends, however it ends, so a file left
// behind by a program that was killed or crashed, empty or full of anything,
// never keeps the next one out; and no other user can reach the folder to
// plant one.
#include <memory>
#include <string>

#include "platform/Error.h"

namespace velmora::platform {

// The lock cannot be had at all: no private folder, or something other than
// a regular file of ours stands where the lock file goes.
class InstanceLockUnavailable : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "EInstanceLockUnavailable"; }
};

// Where the marker lives. Under POSIX: $XDG_RUNTIME_DIR when it is an
// absolute path to a folder of ours that no one else may write to; otherwise
// the folder `appFolder` under ~/.local/state, made private to the user
// (0700). Never a shared folder such as /tmp. "" when neither can be had.
std::string InstanceFolder(const std::string& appFolder);

class InstanceLock {
public:
    explicit InstanceLock(std::string path);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();   // closing the file lets go of the lock

    // Takes the lock without waiting: true when this object holds it (now or
    // already), false when another holder has it. The file is created 0600
    // and, once held, records the holder's process id for whoever looks.
    // Throws InstanceLockUnavailable when the file cannot be used: a link, a
    // folder, a FIFO or another user's file in its place is never opened
    // through, nor changed.
    bool TryAcquire();
    bool Held() const { return held_ != nullptr; }
    const std::string& Path() const { return path_; }

private:
    struct OpenFile;   // the locked file, as the back end holds it
    std::string path_;
    std::unique_ptr<OpenFile> held_;   // only while the lock is held
};

}   // namespace velmora::platform
