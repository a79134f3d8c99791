/*
 * Turns pending lines into rows, in order, prefixed with "ALARME: " or "Aviso: "; an empty list
 * gives the single kNoPendingText row.
 */
#include "app/common/PendingRows.h"

#include "app/common/Texts.h"

namespace velmora::app {

std::vector<std::string> PendingRows(const std::vector<UserInterface::PendingLine>& lines) {
    if (lines.empty()) return {kNoPendingText};
    std::vector<std::string> rows;
    for (const UserInterface::PendingLine& line : lines)
        rows.push_back((line.alarm ? "ALARME: " : "Aviso: ") + line.text);
    return rows;
}

}   // namespace velmora::app
