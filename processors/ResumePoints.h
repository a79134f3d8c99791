#pragma once
// Where each processor's walk of a company goes on when the company's last
// pass yielded (it had worked its time, or read its bytes): after the last
// name that walk reached, not from the first name again. Otherwise a few
// hundred files that cost time at every pass (junk the back-off has not
// caught yet, results being read again) and sort first would use up every
// pass, and a real answer sorting after them would never be reached. A walk
// that comes to the end of its names starts from the first one at the next
// pass. Kept from one cycle to the next by the engine.
#include <cstddef>
#include <string>
#include <unordered_map>

namespace velmora {

class ResumePoints {
public:
    // The name the processor's walk of the company last reached in a pass
    // that yielded; "" when the walk starts from the first name.
    const std::string& After(const std::string& cnpj, const std::string& processor) const;
    // The walk reached `name`; a walk that yields goes on after it.
    void Reached(const std::string& cnpj, const std::string& processor, const std::string& name);
    // The walk came to the end of its names.
    void Finished(const std::string& cnpj, const std::string& processor);
    size_t Size() const { return points_.size(); }

private:
    // Bounded: one entry per company and processor at most while they walk;
    // past this many (the companies changed often) it starts afresh, every
    // walk from its first name.
    static constexpr size_t kMaxPoints = 4096;
    static std::string KeyOf(const std::string& cnpj, const std::string& processor) { return cnpj + '\0' + processor; }
    std::unordered_map<std::string, std::string> points_;
};

}   // namespace velmora
