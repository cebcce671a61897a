/*
 * Loads the pool, turning to the results update first when READ_POOL_CFG returns true.
 */
#include "game/load_pool.hpp"

#include "game/screens.hpp"
#include "play/results_update.hpp"
#include "pool/pool_files.hpp"

namespace qpool {

void LOAD_POOL(Session& s) {
  if (READ_POOL_CFG(s)) {
    SHOW_VERSION(s);
    UPDATE_RESULTS(s);
  }
  IS_PLAYER_NEW(s);
}

}  // namespace qpool
