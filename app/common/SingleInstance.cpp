#include "app/common/SingleInstance.h"

#include "platform/Paths.h"

namespace velmora::app {

namespace {

// The folder under the home when the session has no private runtime folder.
constexpr const char* kAppFolder = "velmoraMonitorMDFe";

// Keeps the marker's name a plain file name whatever the title holds.
std::string SafeFileName(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return text;
}

}   // namespace

SingleInstance::SingleInstance(const std::string& title, std::function<bool()> otherWindowFound)
    : lock_(LockFilePathFor(title)), otherWindowFound_(std::move(otherWindowFound)) {}

std::string SingleInstance::LockFilePathFor(const std::string& title) {
    const std::string folder = platform::InstanceFolder(kAppFolder);
    if (folder.empty()) return {};
    return platform::ToNative(folder + "/" + SafeFileName(title) + ".lock");
}

bool SingleInstance::Acquire() {
    // The window covers two starts of which the first already shows itself;
    // the marker also covers two starts in the same instant, before either
    // has a window.
    if (otherWindowFound_ && otherWindowFound_()) return false;
    try {
        if (!lock_.TryAcquire()) return false;
        problem_.clear();
        return true;
    } catch (const platform::InstanceLockUnavailable& e) {
        problem_ = e.Message();
        return true;
    }
}

}   // namespace velmora::app
