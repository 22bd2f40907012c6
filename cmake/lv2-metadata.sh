#!/bin/sh
# Mends what the framework's generated dsp.ttl of an LV2 bundle says wrongly or leaves empty,
# after the framework's helper has written it:
# - the scale points of a choice carry normalised values (0, 0.5, 1) while the parameter is
#   declared, and set by hosts, on its plain range (0 to 2): they get the plain values;
# - the plug-in is also declared a doap:Project, the domain of the doap terms it carries;
# - empty maintainer homepage and mailbox (<>, which resolves to the file's own URL) go;
# - the licence is stated.
#
#   lv2-metadata.sh <bundle folder>
set -eu
ttl="$1/dsp.ttl"
[ -f "$ttl" ] || { echo "lv2-metadata: no $ttl" >&2; exit 1; }
awk '
function flush(   i, n, k, value) {
  n = 0
  for (i = 1; i <= count; ++i)
    if (lines[i] ~ /rdf:value/)
      ++n
  # Equally spaced points over a whole-numbered range of n values: min, min + 1, ...
  if (enumeration && n > 1 && maximum - minimum == n - 1 && minimum == int(minimum)) {
    k = 0
    for (i = 1; i <= count; ++i)
      if (lines[i] ~ /rdf:value/) {
        value = minimum + k++
        sub(/rdf:value [^ ;]+/, "rdf:value " value, lines[i])
      }
  }
  for (i = 1; i <= count; ++i)
    print lines[i]
  count = 0; enumeration = 0; minimum = ""; maximum = ""
}
/^[^ \t]/ { flush() }
/^\ta lv2:[A-Za-z]*Plugin ;$/ { sub(/ ;$/, " , doap:Project ;") }
/^\t*foaf:(homepage|mbox) <> ;$/ { next }
{
  lines[++count] = $0
  if ($0 ~ /lv2:portProperty lv2:enumeration/) enumeration = 1
  if ($0 ~ /lv2:minimum/) { v = $0; sub(/.*lv2:minimum[ \t]+/, "", v); sub(/[ \t;.]+$/, "", v); minimum = v + 0 }
  if ($0 ~ /lv2:maximum/) { v = $0; sub(/.*lv2:maximum[ \t]+/, "", v); sub(/[ \t;.]+$/, "", v); maximum = v + 0 }
  if ($0 ~ /^\tdoap:description /) print_license = 1
}
print_license {
  lines[++count] = "\tdoap:license <http://opensource.org/licenses/GPL-3.0> ;"
  print_license = 0
}
END { flush() }
' "$ttl" >"$ttl.tmp"
mv "$ttl.tmp" "$ttl"
