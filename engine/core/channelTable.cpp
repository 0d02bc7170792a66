/*
 * Turns a command's channel argument into a list to loop over; a number outside 0 to 32 gives an
 * empty list, so the loop does nothing.
 */
#include "engine/core/channelTable.h"

#include <string>

#include "engine/core/log.h"

namespace qh {

std::vector<int> addressedChannels(int channel, const char* op) {
    std::vector<int> out;
    if (channel == 0) {
        for (int ch = 1; ch <= Audio::kChannels; ++ch) out.push_back(ch);
    } else if (channel >= 1 && channel <= Audio::kChannels) {
        out.push_back(channel);
    } else {
        log(std::string(op) + " on channel " + std::to_string(channel) +
            " ignored: channels are 1 to 32");
    }
    return out;
}

}  // namespace qh
