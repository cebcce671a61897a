#include "pc/vector_table.hpp"

namespace qpool::pc {

VectorTable::VectorTable() {
  for (auto& entry : table_) entry = std::make_unique<const Handler>();
}

Handler VectorTable::get(std::uint8_t n) const { return *table_[n]; }

void VectorTable::set(std::uint8_t n, Handler handler) {
  auto next = std::make_unique<const Handler>(std::move(handler));
  if (calls_running_ > 0) replaced_.push_back(std::move(table_[n]));
  table_[n] = std::move(next);
}

// Interrupts are called on every port access and every byte of output: no reference count is
// taken here, the table keeps what it replaced while a call runs instead.
void VectorTable::call(std::uint8_t n, Regs& regs) const {
  const Handler& handler = *table_[n];
  if (!handler) return;
  struct Running {
    const VectorTable& table;
    explicit Running(const VectorTable& t) : table(t) { ++table.calls_running_; }
    ~Running() {
      if (--table.calls_running_ == 0) table.replaced_.clear();
    }
  } running(*this);
  handler(regs);
}

}  // namespace qpool::pc
