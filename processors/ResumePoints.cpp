/*
 * Keeps one resume name per company and processor, keyed by CNPJ, a NUL byte and processor name,
 * so ("1","2x") and ("12","x") stay apart; a missing key yields a shared empty string.
 */
#include "processors/ResumePoints.h"

namespace velmora {

const std::string& ResumePoints::After(const std::string& cnpj, const std::string& processor) const {
    static const std::string none;
    const auto it = points_.find(KeyOf(cnpj, processor));
    return it == points_.end() ? none : it->second;
}

void ResumePoints::Reached(const std::string& cnpj, const std::string& processor, const std::string& name) {
    std::string key = KeyOf(cnpj, processor);
    if (const auto it = points_.find(key); it != points_.end()) {
        it->second = name;
        return;
    }
    // Only a new key can trigger the clear; updating an existing one never drops the others.
    if (points_.size() >= kMaxPoints) points_.clear();
    points_.emplace(std::move(key), name);
}

void ResumePoints::Finished(const std::string& cnpj, const std::string& processor) {
    points_.erase(KeyOf(cnpj, processor));
}

}   // namespace velmora
