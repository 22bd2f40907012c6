// The manifest of a batch rendering: a CSV file with one line per output, read back and
// merged when a run resumes.
#pragma once

#include <map>
#include <string>

namespace norva::tools::render {

// One output as the manifest lists it; every field as the text written.
struct ManifestRow {
  std::string file;       // the MIDI file
  std::string output;     // the output, inside the output folder
  std::string length;     // seconds, "12.345000"
  std::string peak;       // dBFS of the written samples, "-3.21" ("-inf" for silence)
  std::string renderTime; // seconds of wall-clock time the rendering took
  std::string preset;     // the preset asked for, empty for none
  std::string settings;   // the other options that shape the sound and the file
  std::string version;    // the renderer's version
};

// The rows of a manifest by their output.
using Manifest = std::map<std::string, ManifestRow>;

// The manifest's first line.
const char* manifestHeader();

// The CSV text of `manifest` (header and rows sorted by output, fields quoted where needed).
std::string manifestText(const Manifest& manifest);

// Reads a manifest's text into `manifest` (replacing rows of the same output). Returns an
// empty string on success, else a one-line error; `manifest` is unchanged on failure.
std::string readManifest(const std::string& text, Manifest& manifest);

} // namespace norva::tools::render
