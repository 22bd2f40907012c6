// Brings the piano processor into the state asked for on the command line: a saved state,
// a preset and single parameter values; and lists what can be asked for.
#pragma once

#include "piano/processor/PianoProcessor.h"

#include <string>
#include <utility>
#include <vector>

namespace norva::tools::render {

// Restores a saved state from `path`: a state chunk as the processor writes it, or the
// standalone app's settings file (its "filterState" value). Empty string on success, else
// a one-line error; the parameters are unchanged on failure.
std::string applyStateFile(piano::PianoProcessor& processor, const std::string& path);

// Loads the factory or user preset called `name` (exact name first, then ignoring case).
std::string applyPreset(piano::PianoProcessor& processor, const std::string& name);

// Sets parameters by id: a plain value within the parameter's range, a text as the app shows
// the value (read by the parameter's own conversion: "35 %", "2.00x", "-6 dB"), or for a
// choice or switch one of its texts (ignoring case). Every value is checked before any is
// applied.
std::string applyParameterValues(piano::PianoProcessor& processor,
                                 const std::vector<std::pair<std::string, std::string>>& values);

// Loads a Scala scale and an optional keyboard mapping (empty path: the default mapping) into
// the processor's state. Empty string on success, else a one-line error naming the file.
std::string applyScale(piano::PianoProcessor& processor, const std::string& scalePath,
                       const std::string& mappingPath);

// The preset list, one line per preset: name, category and whether it is a user preset.
std::string presetListing(piano::PianoProcessor& processor);

// The parameter list, one line per parameter: id, plain range (and as the app shows it) or
// choices, default, name.
std::string parameterListing(piano::PianoProcessor& processor);

} // namespace norva::tools::render
