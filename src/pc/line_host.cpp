/*
 * Settles a call's path by the first rule that matches, so the order of the tests is their
 * precedence.
 */
#include "pc/line_host.hpp"

namespace qpool::pc {

LineChoice choose_by_drop_file(const LineRequest& request) {
  using Path = LineChoice::Path;
  if (request.local_speed) return {.path = Path::LOCAL};
  switch (request.option) {
    case LineRequest::Option::FOSSIL:
      return {.path = Path::FOSSIL, .fossil_port = request.fossil_port};
    case LineRequest::Option::UART:
      return {.path = Path::UART, .uart = request.uart};
    case LineRequest::Option::INVALID:
      return {.path = Path::BAD_OPTION};
    case LineRequest::Option::NONE:
      break;
  }
  if (request.names_handle) {
    // The handle's value plays no part: comm_type 2 with comm_handle -1 still gives FOSSIL port 0.
    return request.comm_type == 0 ? LineChoice{.path = Path::LOCAL}
                                  : LineChoice{.path = Path::FOSSIL, .fossil_port = 0};
  }
  return {.path = Path::COM};
}

}  // namespace qpool::pc
