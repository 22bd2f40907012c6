// The framework's VST3 and LV2 hosting, compiled for the test host alone. norva_juce is built
// without plug-in hosting; this file adds just the two hosting formats on top of it (the same
// sources the module would compile with JUCE_PLUGINHOST_VST3/LV2 on), so the app and the
// plug-ins carry no hosting code and JUCE is still compiled only once.
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_CORE_INCLUDE_OBJC_HELPERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#define JUCE_GRAPHICS_INCLUDE_COREGRAPHICS_HELPERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress

namespace juce {

// Runs a callback on the message thread and waits for it (as the module's own copy does).
template <typename Callback> void callOnMessageThread(Callback&& callback) {
  if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread()) {
    callback();
    return;
  }
  WaitableEvent completionEvent;
  MessageManager::callAsync([&callback, &completionEvent] {
    callback();
    completionEvent.signal();
  });
  completionEvent.wait();
}

} // namespace juce

// The formats need the flag caches first. From JUCE 8.0.11 these, and the halves of the two
// formats that need no editor, live in the module juce_audio_processors_headless.
#if __has_include(<juce_audio_processors_headless/utilities/juce_FlagCache.h>)
#include <juce_audio_processors_headless/utilities/juce_FlagCache.h>

#include <juce_audio_processors_headless/format_types/juce_LV2PluginFormatHeadless.cpp>
#include <juce_audio_processors_headless/format_types/juce_VST3PluginFormatHeadless.cpp>
#else
#include <juce_audio_processors/utilities/juce_FlagCache.h>
#endif

#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
