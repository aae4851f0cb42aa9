// Every test of this program runs with the hosts start-up installs.
#include "tests/display/support/display_hosts.h"

namespace {
const bool installed = kestrova::test::install_display_hosts();
}
