// norva-lv2-presets: writes the factory presets into a built LV2 bundle, each with its label,
// its category as a preset bank and the full state, in a file of its own; and takes out of
// the bundle's manifest the program-number presets the framework's helper wrote there.
//
//   norva-lv2-presets <bundle folder> <plug-in URI>
//
// A preset carries the plug-in's whole state chunk, as the plug-in stores it in a session, so
// a host that applies it sets every parameter, the preset's name included. One file a preset:
// hosts load a preset's file again when it is chosen, and blank nodes of several presets in
// one file could then run together.

#include "foundation/presets/PresetManager.h"
#include "piano/processor/PianoControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <map>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace {

// A name as a URI and file name part: lower case letters and digits, words joined by '-'.
juce::String slugOf(const juce::String& name) {
  juce::String slug;
  bool gap = false;
  for (auto c : name.toLowerCase()) {
    if (juce::CharacterFunctions::isLetterOrDigit(c) && c < 128) {
      if (gap && slug.isNotEmpty())
        slug << '-';
      slug << juce::String::charToString(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return slug.isEmpty() ? juce::String("preset") : slug;
}

// A Turtle string literal.
juce::String quoted(const juce::String& text) {
  return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

// The manifest without the framework's program-number presets: every block whose subject is
// <uri:presetN> goes (a block ends at its line that ends in " .").
juce::String withoutProgramPresets(const juce::String& manifest, const juce::String& uri) {
  juce::StringArray kept;
  bool skipping = false;
  for (const auto& line : juce::StringArray::fromLines(manifest)) {
    if (line.startsWith("<" + uri + ":preset") && line.trimEnd().endsWith(">") &&
        line.fromFirstOccurrenceOf(":preset", false, false)
            .upToFirstOccurrenceOf(">", false, false)
            .containsOnly("0123456789"))
      skipping = true;
    if (!skipping)
      kept.add(line);
    else if (line.trimEnd().endsWith(" ."))
      skipping = false;
  }
  while (kept.size() > 0 && kept[kept.size() - 1].trim().isEmpty())
    kept.remove(kept.size() - 1);
  return kept.joinIntoString("\n") + "\n";
}

bool write(const juce::File& file, const juce::String& text) {
  if (file.replaceWithText(text, false, false, "\n"))
    return true;
  std::fprintf(stderr, "norva-lv2-presets: cannot write %s\n", file.getFullPathName().toRawUTF8());
  return false;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: norva-lv2-presets <bundle folder> <plug-in URI>\n", stderr);
    return 2;
  }
  const juce::File bundle(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
  const juce::String uri(argv[2]);
  const auto manifestFile = bundle.getChildFile("manifest.ttl");
  if (!manifestFile.existsAsFile()) {
    std::fprintf(stderr, "norva-lv2-presets: no %s\n", manifestFile.getFullPathName().toRawUTF8());
    return 1;
  }

  juce::ScopedJuceInitialiser_GUI framework;
  std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
  auto* control = dynamic_cast<norva::piano::PianoControl*>(processor.get());
  if (control == nullptr) {
    std::fputs("norva-lv2-presets: the plug-in has no preset list\n", stderr);
    return 1;
  }
  auto& presets = control->getPresetManager();

  const auto folder = bundle.getChildFile("presets");
  folder.deleteRecursively();
  folder.createDirectory();
  const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
  juce::String declarations;
  std::map<juce::String, juce::String> banks; // category → bank URI
  for (int i = 0; i < static_cast<int>(presets.getPresets().size()); ++i) {
    const auto preset = presets.getPresets()[static_cast<size_t>(i)];
    if (!preset.isFactory)
      continue;
    if (!presets.load(i)) {
      std::fprintf(stderr, "norva-lv2-presets: cannot load %s\n", preset.name.toRawUTF8());
      return 1;
    }
    juce::MemoryBlock state;
    processor->getStateInformation(state);

    const auto slug = slugOf(preset.name);
    const auto presetUri = uri + ":preset:" + slug;
    const auto fileName = "presets/" + slug + ".ttl";
    juce::String bank;
    if (preset.category.isNotEmpty()) {
      bank = banks.emplace(preset.category, uri + ":bank:" + slugOf(preset.category)).first->second;
    }
    juce::String body = prefixes + "<" + presetUri + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" +
                        uri + "> ;\n\trdfs:label " + quoted(preset.name) + " ;\n";
    if (bank.isNotEmpty())
      body << "\tpset:bank <" << bank << "> ;\n";
    // The key and encoding under which the plug-in stores its chunk in a session.
    body << "\tstate:state [\n\t\t<" << uri << ":StateString> " << quoted(state.toBase64Encoding())
         << "\n\t] .\n";
    if (!write(folder.getChildFile(slug + ".ttl"), body))
      return 1;

    declarations << "\n<" << presetUri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri
                 << "> ;\n\trdfs:label " << quoted(preset.name) << " ;\n\trdfs:seeAlso <"
                 << fileName << "> .\n";
  }
  for (const auto& [category, bankUri] : banks)
    declarations << "\n<" << bankUri << ">\n\ta pset:Bank ;\n\trdfs:label " << quoted(category)
                 << " .\n";

  auto manifest = withoutProgramPresets(manifestFile.loadFileAsString(), uri);
  if (!manifest.contains("@prefix pset:"))
    manifest = "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n" + manifest;
  return write(manifestFile, manifest + declarations) ? 0 : 1;
}
