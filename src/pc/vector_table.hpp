#pragma once
// The interrupt vector table: 256 handlers that can be read, replaced and chained. A hook saves the
// handler it replaces and calls it for the requests it does not take, as a DOS program would.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pc/regs.hpp"

namespace qpool::pc {

using Handler = std::function<void(Regs&)>;

class VectorTable {
 public:
  VectorTable();

  // The handler now on vector n (DOS get vector); an empty handler stands for an IRET.
  Handler get(std::uint8_t n) const;
  // Puts a handler on vector n (DOS set vector).
  void set(std::uint8_t n, Handler handler);
  // Runs the handler of vector n, as an INT n instruction does. Interrupts are called on every
  // port access and several times for every byte of output: no reference count is taken here,
  // the table keeps what it replaced while a call runs instead.
  void call(std::uint8_t n, Regs& regs) const {
    const Handler& handler = *table_[n];
    if (!handler) return;
    const Running running(*this);
    handler(regs);
  }

 private:
  struct Running {
    const VectorTable& table;
    explicit Running(const VectorTable& t) : table(t) { ++table.calls_running_; }
    ~Running() {
      if (--table.calls_running_ == 0 && !table.replaced_.empty()) table.replaced_.clear();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };

  std::array<std::unique_ptr<const Handler>, 256> table_;
  // A handler replaced while calls are running may be one of them (a hook that takes itself off
  // its vector): it is kept here until the outermost call returns.
  mutable int calls_running_ = 0;
  mutable std::vector<std::unique_ptr<const Handler>> replaced_;
};

}  // namespace qpool::pc
