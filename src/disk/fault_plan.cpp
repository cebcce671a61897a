/*
 * Decides for each disk operation reported to it whether it fails, answering with an error number,
 * or 0 for no failure.
 */
#include "disk/fault_plan.hpp"

namespace qpool::disk {

PlannedFaults::PlannedFaults(FaultPlan plan) : plan_(plan) {
  // The hook keeps this object's address, so the destructor must take it out.
  set_file_fault_for_test([this](FileOp op) { return on_operation(op); });
  set_torn_writes_for_test(plan.torn);
}

PlannedFaults::~PlannedFaults() {
  set_file_fault_for_test(nullptr);
  set_torn_writes_for_test(false);
}

int PlannedFaults::on_operation(FileOp op) {
  seen_.push_back(op);
  if (plan_.kind && *plan_.kind != op) return 0;
  ++counted_;
  // With nth 3 the third counted operation fails, and from_then_on adds the fourth onwards;
  // operations of another kind returned above, uncounted.
  const bool fails =
      plan_.nth > 0 && (plan_.from_then_on ? counted_ >= plan_.nth : counted_ == plan_.nth);
  if (!fails) return 0;
  failed_.push_back(op);
  return plan_.error;
}

const char* file_op_name(FileOp op) {
  switch (op) {
    case FileOp::OPEN:
      return "open";
    case FileOp::READ:
      return "read";
    case FileOp::WRITE:
      return "write";
    case FileOp::FSYNC:
      return "fsync";
    case FileOp::CLOSE:
      return "close";
    case FileOp::TRUNCATE:
      return "truncate";
    case FileOp::RENAME:
      return "rename";
    case FileOp::SYNC_DIR:
      return "directory sync";
  }
  return "?";
}

}  // namespace qpool::disk
