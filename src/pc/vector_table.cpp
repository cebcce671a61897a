/*
 * Owns each vector's handler on the heap, so replacing one never moves another.
 */
#include "pc/vector_table.hpp"

namespace qpool::pc {

VectorTable::VectorTable() {
  // Empty handlers, not null pointers, let get() and call() dereference unchecked.
  for (auto& entry : table_) entry = std::make_unique<const Handler>();
}

Handler VectorTable::get(std::uint8_t n) const { return *table_[n]; }

void VectorTable::set(std::uint8_t n, Handler handler) {
  auto next = std::make_unique<const Handler>(std::move(handler));
  // Moving the pointer leaves a running handler at its address.
  if (calls_running_ > 0) replaced_.push_back(std::move(table_[n]));
  table_[n] = std::move(next);
}

}  // namespace qpool::pc
