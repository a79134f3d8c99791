#pragma once
// The authorised MDF-e this workstation could not print: the printing tool
// is missing or would not start. The document must travel with the cargo,
// so each is kept (in a small file of the user's private state folder,
// beside the journal, so that a restart does not forget it) and printed
// again once the tool can be started: at most every kRetryInterval and at
// each start, for kPrintRetryWindow after its authorisation. Only this
// workstation's own failures are here: another workstation prints on its own
// tool and cannot see them.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

inline constexpr std::chrono::hours kPrintRetryWindow{24};
inline constexpr std::chrono::seconds kPrintRetryInterval{30};

struct UnprintedMdfe {
    int32_t id = 0;       // id_mdf
    std::string cnpj;     // the company folder it was authorised in
    std::string number;   // the MDF-e's number, as the key carries it
    std::chrono::system_clock::time_point authorised;
    std::string why;   // why it was not printed, the last time it was tried

    // "MDF-e <n> autorizado e não impresso nesta estação: <why>"
    std::string Text() const;
};

class PrintQueue {
public:
    using Clock = std::chrono::steady_clock;

    // Reads what an earlier run left in `folder` (the private state folder;
    // "" keeps the queue in memory only). A file that cannot be read, or
    // lines that do not parse, are passed over: the worst is a document not
    // printed again, which the journal of that run told already.
    void Load(const std::string& folder);

    // Not printed; replaces an earlier entry of the same record and keeps its
    // time of authorisation.
    void Add(UnprintedMdfe mdfe);
    void Printed(int32_t id);
    // Drops what is older than kPrintRetryWindow; returns what was dropped.
    std::vector<UnprintedMdfe> Expire(std::chrono::system_clock::time_point now);

    // True when the entries are to be tried again now: at the first look of
    // a run, then every kPrintRetryInterval. Marks the try.
    bool Due(Clock::time_point now);

    const std::vector<UnprintedMdfe>& Items() const { return items_; }

private:
    void Save() const;

    std::string file_;   // "" while in memory only
    std::vector<UnprintedMdfe> items_;
    std::optional<Clock::time_point> tried_;
};

}   // namespace velmora
