# Graphviz options for tools/architecture-graph.sh: the project's own libraries only.
set(GRAPHVIZ_GRAPH_NAME "norva")
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_MODULE_LIBS FALSE)
set(GRAPHVIZ_OBJECT_LIBS FALSE)
set(GRAPHVIZ_UNKNOWN_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
# Compiler settings, JUCE's module targets and the libraries of the tests and tools.
set(GRAPHVIZ_IGNORE_TARGETS "^norva_(arch|warnings|test_support|tool_common|plugin_hosting)$"
                            "^juce" "^pkgconfig_" "^NorvaCorvel" "^PkgConfig" "^boardgen$")
