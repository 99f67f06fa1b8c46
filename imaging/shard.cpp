/*
 * Assigns numbered items to shards, lists a shard's members, reads a shard from "I/N" text and
 * names its partial file. Membership is plain arithmetic: a number belongs when it equals index
 * plus a whole multiple of count.
 */
#include "imaging/shard.h"

#include <charconv>

namespace vek {

bool InShard(int number, TShard shard)
{
    // The range test runs first, so an invalid shard (count 0) never reaches the modulo. Example:
    // shard 2/3 and number 5 gives 5 >= 2 and (5 - 2) % 3 == 0, so it belongs.
    return shard.index >= 1 && shard.index <= shard.count && number >= shard.index
        && (number - shard.index) % shard.count == 0;
}

std::vector<int> ShardMembers(int total, TShard shard)
{
    std::vector<int> members;
    if (shard.count < 1 || shard.index < 1 || shard.index > shard.count)
        return members;
    // in 64 bits: index + k count may pass the largest int before it passes total
    for (long long n = shard.index; n <= total; n += shard.count)
        members.push_back(static_cast<int>(n));
    return members;
}

std::optional<TShard> ParseShard(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    auto number = [](std::string_view digits) -> std::optional<int> {
        // Only digits pass, so signs, spaces and "" fail; a value past int makes from_chars fail
        // too.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        int value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return value;
    };
    const auto index = number(text.substr(0, slash));
    const auto count = number(text.substr(slash + 1));
    // A count of 0 always fails here, since index is then 0 or larger than count.
    if (!index || !count || *index < 1 || *index > *count)
        return std::nullopt;
    return TShard {*index, *count};
}

std::string PartialFileName(TShard shard)
{
    return "partial-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count) + ".vkp";
}

} // namespace vek
