#pragma once
// Only one monitor per user session: two monitors would process the same
// exchange folders and write the same records twice.
#include <QString>

#include "platform/SingleInstance.h"

namespace velmora::app {

// The marker of a running monitor: a lock on a file named after the title in
// the user's private folder (platform::InstanceFolder). The system frees the
// lock with the process, so a monitor that was killed or crashed never keeps
// the next one out, whatever its file holds.
class SingleInstance {
public:
    explicit SingleInstance(const QString& title);
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance() = default;   // releases the marker when this instance held it

    // False when another running monitor holds the marker; true when this
    // process may go on as the one monitor: it holds the marker, or the
    // marker cannot be had at all (Problem() says why), and a monitor that
    // never starts would be worse than the rare second one. Never waits.
    bool Acquire();
    // Why the marker could not be had; "" when it is held or not yet asked for.
    const QString& Problem() const { return problem_; }

    QString LockFilePath() const { return QString::fromStdString(lock_.Path()); }

    // Where the marker of `title` lives for the current user ("" when the
    // user has no private folder).
    static QString LockFilePathFor(const QString& title);

private:
    platform::InstanceLock lock_;
    QString problem_;
};

}   // namespace velmora::app
