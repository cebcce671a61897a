#pragma once
// The players tied at the best count so far while one scan scores a period: their names, in the
// order the scan met them, for the records the period's best pickers get. A higher count forgets
// the names noted before it. Memory stays flat in the number of players: past a bound the names
// go to a spill file, a temporary file without a name in the pool's folder (so that nothing is
// ever left there, whatever becomes of the run), which starts again when the best rises.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "disk/unique_fd.hpp"

namespace qpool {

class TiedPickers {
 public:
  // The names held in memory, at most `most_names` of them and about `most_bytes` of their
  // bytes, before they are spilled to a file of `spill_dir`.
  TiedPickers(std::filesystem::path spill_dir, std::size_t most_names, std::size_t most_bytes);
  TiedPickers(const TiedPickers&) = delete;
  TiedPickers& operator=(const TiedPickers&) = delete;

  // Notes a player with `correct` right picks: kept when that is the best so far and above 0.
  // False when the spill file cannot be made or written (the names noted are then lost).
  bool note(int correct, std::string_view name);

  int best() const { return best_; }
  // The players at the best count.
  std::uint64_t count() const { return count_; }
  // True once names have gone to the spill file since the best last rose.
  bool spilled() const { return spilled_bytes_ != 0; }

  // Calls `visit(name)` for every player at the best, in the order noted. False when the spill
  // file cannot be read back.
  bool for_each(const std::function<void(std::string_view)>& visit) const;

 private:
  bool forget_all();
  bool spill();

  std::filesystem::path spill_dir_;
  std::size_t most_names_;
  std::size_t most_bytes_;
  int best_ = 0;
  std::uint64_t count_ = 0;
  // The names not spilled, each after its length in four bytes, as the spill file holds them.
  std::string held_;
  std::size_t held_names_ = 0;
  disk::UniqueFd spill_;
  std::uint64_t spilled_bytes_ = 0;
};

}  // namespace qpool
