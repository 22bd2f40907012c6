# Shared by the tests/fuzz/build-*.sh scripts (sourced, not run): builds a libFuzzer harness
# with address and undefined-behaviour sanitizers against the JUCE modules and project sources
# it names, compiled with the same instrumentation so the fuzzer is guided through the
# framework's parsers too, then fuzzes for a bounded time.
#
#   fuzz_build OUT "MODULES" "SOURCES" HARNESS...   compile into OUT, one binary per harness
#   fuzz_run OUT HARNESS SECONDS MAXLEN SEEDS       fuzz HARNESS, starting from SEEDS
#
# New interesting inputs land in OUT/corpus-HARNESS; copy small, distinct ones to the seed
# folder by hand (the unit tests replay them). Crash artefacts land in OUT.

juce=/usr/share/juce/modules

fuzz_build() { # out "modules" "sources" harness...
  local out=$1 modules=($2) sources=($3)
  shift 3
  mkdir -p "$out/obj"
  local flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
               -fno-sanitize-recover=undefined -I. -I"$juce" $(pkg-config --cflags freetype2 fontconfig)
               -DNDEBUG=1 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1
               -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_DISPLAY_SPLASH_SCREEN=0
               -DJUCE_MODAL_LOOPS_PERMITTED=0)
  local module source object
  for module in "${modules[@]}"; do
    flags+=("-DJUCE_MODULE_AVAILABLE_${module}=1")
  done
  compile() { # source object
    if [[ ! -f "$2" || "$1" -nt "$2" ]]; then
      clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$1" -o "$2"
    fi
  }
  local objects=()
  for module in "${modules[@]}"; do
    compile "$juce/$module/$module.cpp" "$out/obj/$module.o"
    objects+=("$out/obj/$module.o")
  done
  for source in "${sources[@]}"; do
    object="$out/obj/$(basename "${source%.cpp}").o"
    compile "$source" "$object"
    objects+=("$object")
  done
  local libs=($(pkg-config --libs freetype2 fontconfig libpng libjpeg) -lz -lpthread -ldl -lrt)
  local harness
  for harness in "$@"; do
    compile "tests/fuzz/${harness}_fuzz.cpp" "$out/obj/${harness}_fuzz.o"
    clang++ "${flags[@]}" -fsanitize=fuzzer "$out/obj/${harness}_fuzz.o" "${objects[@]}" \
      -o "$out/${harness}_fuzz" "${libs[@]}"
  done
}

fuzz_run() { # out harness seconds maxlen seeds
  local out=$1 harness=$2
  mkdir -p "$out/corpus-$harness"
  "$out/${harness}_fuzz" "$out/corpus-$harness" "$5" -max_total_time="$3" -max_len="$4" \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/" -print_final_stats=1
}
