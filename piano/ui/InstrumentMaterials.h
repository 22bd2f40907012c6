// The colours of the instrument picture: case, wood, iron, strings, felt, keys and glows.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace norva::piano::ui::material {

inline const juce::Colour caseBlack{0xff0d0d10};    // case body, lid gradient end, key bed
inline const juce::Colour caseEdge{0xff2c2d33};     // case rim gradient start, name board
inline const juce::Colour lidGloss{0xff3a3c45};     // lid top surface
inline const juce::Colour lidUnderside{0xff3b2a1c}; // lid underside (wood)
inline const juce::Colour spruceLight{0xff9a7444};  // soundboard gradient start
inline const juce::Colour spruceDark{0xff6b4c28};   // soundboard gradient end
inline const juce::Colour bridgeWood{0xff4f3a22};   // bridge body
inline const juce::Colour bridgeTop{0xffa07c4a};    // bridge cap
inline const juce::Colour bronze{0xffa88648};       // iron frame, pedals, bolts
inline const juce::Colour bronzeLight{0xffffe2a0};  // frame highlights, frame glow, logo
inline const juce::Colour steel{0xffc4c8d2};        // plain strings
inline const juce::Colour copper{0xffc07a3e};       // wound strings
inline const juce::Colour felt{0xffe6dfcd};         // hammer felt marks
inline const juce::Colour damperFelt{0xff8a2f2f};   // damper felt, felt strip above the keys
inline const juce::Colour ivory{0xfff3efe4};        // white keys
inline const juce::Colour ebony{0xff17171b};        // black keys, damper heads
inline const juce::Colour struck{0xffffe3a6};       // glow of struck strings
inline const juce::Colour resonating{0xff7fb4ff};   // glow of resonating strings
inline const juce::Colour boardGlow{0xffff8f45};    // glow of the moving soundboard
inline const juce::Colour microphone{0xffe0a040};   // microphone bodies
inline const juce::Colour pressedKey{0xffffb84d};   // tint of held keys
inline const juce::Colour bridgePin{0xffd9d2c0};    // bridge pins
inline const juce::Colour tuningPin{0xffcfd3da};    // tuning pin heads
inline const juce::Colour frameHole{0xff20160c};    // the dark inside of a frame hole
inline const juce::Colour stereoBar{0xff3b3d44};    // the microphones' stereo bar
inline const juce::Colour keyBed{0xff050506};       // the key bed behind the keys

} // namespace norva::piano::ui::material
