#pragma once
// Only one monitor per user session: two monitors would process the same
// exchange folders and write the same records twice.
#include <functional>
#include <string>

#include "platform/SingleInstance.h"

namespace velmora::app {

// What a second start shows, in a box of its own before anything of it
// exists (no window, no tray icon, no session). The caption's lower-case "s"
// is how users have always seen it.
inline constexpr const char* kAlreadyRunningCaption = "Aviso do sistema";
inline constexpr const char* kAlreadyRunningText = "O velmora Monitor MDF-e já está em execução";

// The marker of a running monitor: a lock on a file named after the title in
// the user's private folder (platform::InstanceFolder). The system frees the
// lock with the process, so a monitor that was killed or crashed never keeps
// the next one out, whatever its file holds.
class SingleInstance {
public:
    // `otherWindowFound` tells whether another monitor's window is already
    // there (Windows: its application window); it is asked first.
    explicit SingleInstance(const std::string& title, std::function<bool()> otherWindowFound = {});
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance() = default;   // releases the marker when this instance held it

    // False when another running monitor holds the marker or shows its
    // window; true when this process may go on as the one monitor: it holds
    // the marker, or the marker cannot be had at all (Problem() says why),
    // and a monitor that never starts would be worse than the rare second
    // one. Never waits.
    bool Acquire();
    // Why the marker could not be had; "" when it is held or not yet asked for.
    const std::string& Problem() const { return problem_; }

    const std::string& LockFilePath() const { return lock_.Path(); }

    // Where the marker of `title` lives for the current user ("" when the
    // user has no private folder).
    static std::string LockFilePathFor(const std::string& title);

private:
    platform::InstanceLock lock_;
    std::function<bool()> otherWindowFound_;
    std::string problem_;
};

}   // namespace velmora::app
