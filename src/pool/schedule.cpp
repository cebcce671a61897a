// The schedule of a period: a title and up to 15 games, one file per period named "%d.DAT".
#include "pool/data/schedule_file.hpp"
#include "pool/pool_detail.hpp"

namespace qpool {

void TEAMLOAD(Session& s) {
  end_if_call_ended(s.door);
  const int period = s.config.current_period;
  s.schedule.PERIOD_STRING = schedule_file_name(period);
  // A file without even a title holds no schedule: the sysop is told which file.
  s.schedule =
      detail::read_or_file_error(s, read_schedule(s.dir, period), FileError::TEAMLOAD).schedule;
}

}  // namespace qpool
