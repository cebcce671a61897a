#pragma once
// A plan of the disk's failures for the tests, laid over the seam of file_ops: the Nth operation
// (of one kind, or of any kind) fails with a chosen error, once or from then on, and every
// operation is counted, so that a clean run first tells how many steps a run has.
#include <cerrno>
#include <optional>
#include <vector>

#include "disk/file_ops.hpp"

namespace qpool::disk {

struct FaultPlan {
  std::optional<FileOp> kind;  // the operations counted; nothing: every operation
  int nth = 0;                 // which of them fails first, from 1; 0: none ever fails
  bool from_then_on = false;   // every later one of them fails too
  bool torn = false;           // a write that fails has put half of its bytes on the disk
  int error = EIO;
};

// Holds the seam while it lives: made, it counts and fails by its plan; gone, the seam is empty.
class PlannedFaults {
 public:
  explicit PlannedFaults(FaultPlan plan);
  ~PlannedFaults();
  PlannedFaults(const PlannedFaults&) = delete;
  PlannedFaults& operator=(const PlannedFaults&) = delete;

  // The operations of the plan's kind seen so far.
  int counted() const { return counted_; }
  // Every operation seen, in order, of any kind.
  const std::vector<FileOp>& seen() const { return seen_; }
  // The operations the plan failed, in order.
  const std::vector<FileOp>& failed() const { return failed_; }

 private:
  int on_operation(FileOp op);

  FaultPlan plan_;
  int counted_ = 0;
  std::vector<FileOp> seen_;
  std::vector<FileOp> failed_;
};

// The name of an operation, for the messages of the tests.
const char* file_op_name(FileOp op);

}  // namespace qpool::disk
