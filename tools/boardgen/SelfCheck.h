// Checks of the generator's numerical parts against known answers (run by `boardgen --check`).
#pragma once

namespace norva::boardgen {

// Runs every check, printing one line each; returns true when all pass.
bool runSelfChecks();

} // namespace norva::boardgen
