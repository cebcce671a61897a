#include "pc/vector_table.hpp"

namespace qpool::pc {

VectorTable::VectorTable() {
  for (auto& entry : table_) entry = std::make_shared<const Handler>();
}

Handler VectorTable::get(std::uint8_t n) const { return *table_[n]; }

void VectorTable::set(std::uint8_t n, Handler handler) {
  table_[n] = std::make_shared<const Handler>(std::move(handler));
}

void VectorTable::call(std::uint8_t n, Regs& regs) const {
  // Hold the handler while it runs: it may replace itself on the vector.
  const std::shared_ptr<const Handler> handler = table_[n];
  if (*handler) (*handler)(regs);
}

}  // namespace qpool::pc
