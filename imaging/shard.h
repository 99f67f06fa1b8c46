#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// One shard of a run spread over several processes: shard `index` of
// `count` (1 <= index <= count) works on the specimens (or targets) numbered
// index, index + count, index + 2 count, ... (numbers from 1, in file order),
// so that every shard gets a like share however the study is ordered.
struct TShard {
    int index = 1;
    int count = 1;

    bool operator==(const TShard&) const = default;
};

// Whether specimen (or target) `number`, from 1, belongs to the shard.
bool InShard(int number, TShard shard);

// The numbers, from 1, of the shard's specimens (or targets) among `total`;
// empty when the shard has none (more shards than specimens).
std::vector<int> ShardMembers(int total, TShard shard);

// "I/N" with 1 <= I <= N (decimal digits only); nothing for other text.
std::optional<TShard> ParseShard(std::string_view text);

// "partial-I-of-N.vkp": the name of the shard's partial file.
std::string PartialFileName(TShard shard);

} // namespace vek
