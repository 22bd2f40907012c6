#!/usr/bin/env bash
# The processor's library defines no symbol of the piano's window: the window (piano/ui) is a
# library of its own above the processor, which sees the processor only through PianoControl.
# Usage: processor-without-ui.sh PATH/libnorva_processor.a
set -euo pipefail
library=$1
symbols=$(nm -C --defined-only "$library")
# A library without the processor's own code is the wrong file: nothing would be checked.
if ! grep -q 'norva::piano::PianoProcessor::processBlock' <<<"$symbols"; then
  echo "$library does not define the piano processor" >&2
  exit 2
fi
window='norva::piano::ui::|PianoEditor|InstrumentView|MidiPlayerPanel|TransposeControl|'
window+='CorvelLookAndFeel|describePianoPanel|PianoPlugin'
found=$(grep -E "$window" <<<"$symbols" || true)
if [[ -n $found ]]; then
  echo "$library defines $(wc -l <<<"$found") symbols of the piano's window, such as:" >&2
  head -n 20 <<<"$found" >&2
  exit 1
fi
echo "$library: no symbol of the piano's window"
