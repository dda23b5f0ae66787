#pragma once

#include "host/HostedPlugin.h"
#include "support/KeyTimeline.h"

#include <cstdint>
#include <string>
#include <vector>

/** The built VEK.so, loaded once for the whole test program. */
const PluginLibrary& vekLibrary();

/** VEK's parameter ids in host order. */
const std::vector<std::string>& vekParameterIds();

using Chunk = std::vector<std::uint8_t>;

/** A state block around an XML text: "VC2!", the text's length, the text, a zero byte. */
Chunk makeStateBlock (const std::string& xmlText);

/** The XML text of a state block (the bytes between the header and the final zero byte). */
std::string stateText (const Chunk& chunk);

/** The value of an attribute of the first element with that attribute, entities decoded;
    empty when the attribute is missing. */
std::string attributeValue (const std::string& xmlText, const std::string& attribute);

/** The values of one attribute across all elements that carry it, in text order. */
std::vector<std::string> allAttributeValues (const std::string& xmlText, const std::string& attribute);

/** A text escaped for an XML attribute value in double quotes. */
std::string escapeAttribute (const std::string& text);

/** Parameter id to stored value text, read from the "PARAM" children of a state text. */
std::vector<std::pair<std::string, std::string>> storedParameters (const std::string& xmlText);

/** A state with a script: a fresh instance's state with the script and marker duration
    added to its "VEK" root. */
Chunk stateWithScript (const PluginLibrary& library, const std::string& script, int markerDurationIndex);

/** The host index of a parameter id; throws for an unknown id. */
int parameterIndex (const std::string& id);

/** The host's view of all parameters: getParameter for every index. */
std::vector<float> parameterValues (const HostedPlugin& plugin);

/** A complete short MIDI message: a status byte, as many data bytes as it needs, each below 0x80. */
bool isWellFormedMidi (const HostMidiEvent& event);

/** Controller or pitch-bend messages among the events. */
bool sendsController (const std::vector<HostMidiEvent>& events);

/** Passes a block's note messages to the timeline, at the block's start plus their offsets;
    a note-on of velocity 0 is a note-off. */
void followNotes (KeyTimeline& timeline, const std::vector<HostMidiEvent>& midi, double blockStart);
