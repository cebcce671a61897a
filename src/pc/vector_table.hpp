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
  // Runs the handler of vector n, as an INT n instruction does.
  void call(std::uint8_t n, Regs& regs) const;

 private:
  std::array<std::unique_ptr<const Handler>, 256> table_;
  // A handler replaced while calls are running may be one of them (a hook that takes itself off
  // its vector): it is kept here until the outermost call returns.
  mutable int calls_running_ = 0;
  mutable std::vector<std::unique_ptr<const Handler>> replaced_;
};

}  // namespace qpool::pc
