#include "app/SingleInstance.h"

namespace velmora::app {

namespace {

// The folder under the home when the session has no private runtime folder.
constexpr const char* kAppFolder = "velmoraMonitorMDFe";

// Keeps the marker's name a plain file name whatever the title holds.
QString SafeFileName(QString text) {
    for (QChar& c : text)
        if (c == u'/' || c == u'\\' || c == u'\0') c = u'_';
    return text;
}

}   // namespace

SingleInstance::SingleInstance(const QString& title) : lock_(LockFilePathFor(title).toStdString()) {}

QString SingleInstance::LockFilePathFor(const QString& title) {
    const std::string folder = platform::InstanceFolder(kAppFolder);
    if (folder.empty()) return {};
    return QString::fromStdString(folder) + "/" + SafeFileName(title) + ".lock";
}

bool SingleInstance::Acquire() {
    try {
        if (!lock_.TryAcquire()) return false;
        problem_.clear();
        return true;
    } catch (const platform::InstanceLockUnavailable& e) {
        problem_ = QString::fromStdString(e.Message());
        return true;
    }
}

}   // namespace velmora::app
